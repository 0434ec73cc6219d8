// Program output of the main window: the interpreter's output_callback and
// the console lines of the command loop go through _display_output.
#include "app/my_frame.h"

namespace vontra {

void MyFrame::_display_output(const std::string& text, const DisplayOutputOptions& options) {
    program_output_->_display_output(text, options);
}

void MyFrame::_speak_one_segment(const std::string& text_seg, int pitch) {
    program_output_->_speak_one_segment(text_seg, pitch);
}

int MyFrame::_execute_scs_command(char cmd, const std::string& param, int pitch) {
    return program_output_->_execute_scs_command(cmd, param, pitch);
}

}  // namespace vontra
