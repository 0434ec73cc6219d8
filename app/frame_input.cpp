// The keyboard, Braille and the input line (input/): the window's forwards
// and the components' wiring.
#include "app/my_frame.h"
#include "console/program_runs.h"
#include "console/virtual_screen.h"
#include "input/input_line.h"
#include "input/run_keyboard.h"
#include "input/typing_modes.h"

namespace vontra {

// Hands TypingModes what it needs from the window. The raw pointer from speech_calls_ is taken at
// this moment, so speech_calls_ has to be filled first. This method in turn has to run before
// make_run_keyboard and make_input_components, which copy typing_modes_.get().
void MyFrame::make_typing_modes() {
    TypingModes::Dependencies d;
    d.state = typing_state;
    d.interactive = interactive_state;
    d.speech = speech_calls_.get();
    d.tts_queue = tts_queue;
    d.sound_queue = sound_queue;
    // The address stays good across a language change, because reload_language_files assigns the
    // new names into this same member.
    d.pronunciation_map = &pronunciation_map;
    // Asked at each call, so the pitch follows the interpreter once it exists; before that
    // _current_pitch_period gives the neutral value.
    d.pitch_period = [this] { return _current_pitch_period(); };
    d.update_menu_state = [this] { update_menu_state(); };
    typing_modes_ = std::make_unique<TypingModes>(std::move(d));
}

// Runs between the other two builders: it needs typing_modes_ and virtual_screen_ already made,
// and make_input_components copies run_keyboard_.get().
void MyFrame::make_run_keyboard() {
    RunKeyboard::Dependencies d;
    d.typing = typing_modes_.get();
    d.state = interactive_state;
    d.sound_queue = sound_queue;
    d.speech = speech_calls_.get();
    d.tts_interrupt_event = tts_interrupt_event;
    d.is_in_blocking_speak = [this] { return is_in_blocking_speak(); };
    d.is_sound_playing = [this] { return is_sound_playing(); };
    // program_runs_ is looked up when the question is asked, not here, so it has to exist by the
    // first call rather than by this line.
    d.program_is_paused_by_user = [this] { return program_runs_->program_is_paused_by_user.load(); };
    d.on_pause_program = [this] { on_pause_program(); };
    d.on_resume_program = [this] { on_resume_program(); };
    // A getter instead of a pointer: reload_language_files replaces the handler, and a stored
    // pointer would go on naming the old one.
    d.braille_handler = [this] { return braille_handler.get(); };
    d.virtual_screen = virtual_screen_.get();
    d.memory_map = memory_map;
    // The keyboard and the input line need each other. The line is built later, so the keyboard
    // reaches it through this callback, while the line gets a plain pointer to the keyboard. No
    // character may be sent this way before input_line_ is made.
    d.type_into_input_line = [this](char32_t ch) { input_line_->take_typed_ahead(ch); };
    run_keyboard_ = std::make_unique<RunKeyboard>(std::move(d));
}

void MyFrame::make_input_components() {
    InputLine::Dependencies d;
    d.state = interactive_state;
    d.sound_queue = sound_queue;
    d.post_to_gui = gui_poster();
    d.input_field = input_field;
    d.console = console_output_.get();
    d.typing = typing_modes_.get();
    d.speech = speech_calls_.get();
    d.pronunciation_map = &pronunciation_map;
    d.virtual_screen = virtual_screen_.get();
    d.memory_map = memory_map;
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    d.is_in_blocking_speak = [this] { return is_in_blocking_speak(); };
    d.braille_handler = [this] { return braille_handler.get(); };
    d.keyboard = run_keyboard_.get();
    d.prepare_prompt = [this] { _prepare_gui_for_conversational_input(); };
    input_line_ = std::make_unique<InputLine>(std::move(d));
}

// This forward and those below use their component without a null check, so the three builders
// must have run before the first key or command arrives.
void MyFrame::on_set_echo_mode(const std::string& mode) { typing_modes_->on_set_echo_mode(mode); }

void MyFrame::on_set_keyboard_type(const std::string& mode) { typing_modes_->on_set_keyboard_type(mode); }

void MyFrame::toggle_braille_keyboard() { typing_modes_->toggle_braille_keyboard(); }

void MyFrame::toggle_key_echo() { typing_modes_->toggle_key_echo(); }

bool MyFrame::_is_braille_currently_active() const { return typing_modes_->_is_braille_currently_active(); }

void MyFrame::_process_char_echo(char32_t ch) { typing_modes_->_process_char_echo(ch); }

void MyFrame::_speak_character(char32_t ch) { typing_modes_->_speak_character(ch); }

void MyFrame::_play_char_type_sound(char32_t ch) { typing_modes_->_play_char_type_sound(ch); }

void MyFrame::_update_word_buffer(char32_t ch) { typing_modes_->_update_word_buffer(ch); }

void MyFrame::_trigger_word_speak() { typing_modes_->_trigger_word_speak(); }

void MyFrame::_announce_word_input_field() { input_line_->_announce_word_input_field(); }

void MyFrame::_handle_input_field_selection_change() { input_line_->_handle_input_field_selection_change(); }

// The event goes on by reference and nothing here skips it, so whether the key also reaches the
// control is decided in the component.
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
