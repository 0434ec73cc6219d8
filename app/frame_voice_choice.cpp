// The start-up voice choice. The voice layer replaces this body with the
// real choice among the installed voices; until then the system's default
// voice is kept.
#include "app/my_frame.h"

namespace vontra {

std::optional<std::string> MyFrame::_pick_matching_voice_name(const std::string&) { return std::nullopt; }

}  // namespace vontra
