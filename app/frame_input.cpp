// The keyboard, Braille and the input line (input/): the window's forwards
// and the components' wiring.
#include "app/my_frame.h"
#include "input/input_line.h"
#include "input/run_keyboard.h"

namespace vontra {

void MyFrame::make_input_components() {
    InputLine::Dependencies d;
    d.state = interactive_state;
    d.sound_queue = sound_queue;
    d.post_to_gui = gui_poster();
    d.input_field = input_field;
    d.console = console_output_.get();
    input_line_ = std::make_unique<InputLine>(std::move(d));
}

void MyFrame::on_set_echo_mode(const std::string& mode) { typing_modes_->on_set_echo_mode(mode); }

void MyFrame::on_set_keyboard_type(const std::string& mode) { typing_modes_->on_set_keyboard_type(mode); }

void MyFrame::on_char(wxKeyEvent& event) { run_keyboard_->on_char(event); }

void MyFrame::on_key_down(wxKeyEvent& event) { run_keyboard_->on_key_down(event); }

void MyFrame::on_key_up(wxKeyEvent& event) { run_keyboard_->on_key_up(event); }

std::string MyFrame::_get_key_buffer() { return run_keyboard_->_get_key_buffer(); }

int MyFrame::_get_inp_keyboard_state(int port) { return run_keyboard_->_get_inp_keyboard_state(port); }

void MyFrame::on_input_field_char(wxKeyEvent& event) { input_line_->on_input_field_char(event); }

void MyFrame::on_input_field_key_down(wxKeyEvent& event) { input_line_->on_input_field_key_down(event); }

void MyFrame::on_input_field_key_up(wxKeyEvent& event) { input_line_->on_input_field_key_up(event); }

void MyFrame::on_input_field_text(wxCommandEvent& event) { input_line_->on_input_field_text(event); }

void MyFrame::_hand_over_input_line() { input_line_->_hand_over_input_line(); }

}  // namespace vontra
