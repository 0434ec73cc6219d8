// Notices and error boxes of the main window. Until the console and the
// speech calls are built, both write their text to standard error so that
// nothing reported is lost.
#include <iostream>

#include "app/lang/lang.h"
#include "app/my_frame.h"

namespace vontra {

void MyFrame::notify(const std::string& message) { std::cerr << message << std::endl; }

void MyFrame::show_error_dialog(const std::string& message, std::optional<std::string> title) {
    std::cerr << (title ? *title : _("Error")) << ": " << message << std::endl;
}

}  // namespace vontra
