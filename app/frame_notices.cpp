// What the speech calls read of parts of the main window that are built
// elsewhere. Notices take the interpreter's pitch (neutral before it
// exists). Until the editor's part exists there is no editor caret (so an
// editor character gets no click).
#include "app/my_frame.h"

namespace vontra {

int MyFrame::_current_pitch_period() const {
    return interpreter ? interpreter->pitch_period.load() : kNeutralPitchPeriod;
}

std::optional<long> MyFrame::_editor_insertion_point() const { return std::nullopt; }

}  // namespace vontra
