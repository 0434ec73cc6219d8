// What the speech calls read of parts of the main window that are built
// elsewhere. Until those parts exist: notices keep the neutral pitch and
// there is no editor caret (so an editor character gets no click).
#include "app/my_frame.h"

namespace vontra {

int MyFrame::_current_pitch_period() const { return 56; }

std::optional<long> MyFrame::_editor_insertion_point() const { return std::nullopt; }

}  // namespace vontra
