#include "console/virtual_screen.h"

#include <wx/timer.h>

namespace vontra {

VirtualScreen::VirtualScreen(Dependencies deps)
    : virtual_screen(kScreenRows, std::vector<std::string>(kScreenColumns, " ")), deps_(std::move(deps)) {
    deps_.state->virtual_screen_active = false;
}

VirtualScreen::~VirtualScreen() = default;

// The review replaces these.
void VirtualScreen::sync_virtual_screen_from_output() {}
void VirtualScreen::_report_cursor_position() {}

}  // namespace vontra
