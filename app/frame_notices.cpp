// What the speech calls read of parts of the main window that are built
// elsewhere. Until those parts exist: notices keep the neutral pitch, there
// is no editor caret (so an editor character gets no click), and console
// text is appended to the console as it is (to standard error before the
// console exists), so that nothing reported is lost.
#include <iostream>

#include <wx/textctrl.h>

#include "app/my_frame.h"

namespace vontra {

int MyFrame::_current_pitch_period() const { return 56; }

std::optional<long> MyFrame::_editor_insertion_point() const { return std::nullopt; }

void MyFrame::simple_append(const std::string& text) {
    if (output_text) {
        output_text->AppendText(wxString::FromUTF8(text));
    } else {
        std::cerr << text << std::endl;
    }
}

}  // namespace vontra
