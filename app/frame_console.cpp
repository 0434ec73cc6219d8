// The console, the virtual screen, LPRINT and the program runs (console/):
// the window's forwards and the components' wiring.
#include "app/my_frame.h"
#include "console/console_output.h"
#include "console/lprint_printer.h"
#include "console/program_runs.h"
#include "console/virtual_screen.h"
#include "input/run_keyboard.h"

namespace vontra {

// Makes the console output. It has to run before make_program_runs, which takes the raw pointer of
// what is made here.
void MyFrame::make_console_components() {
    ConsoleOutput::Dependencies d;
    d.gui_post = gui_post_;
    d.state = interactive_state;
    // Looked up at call time, so the console may be made before the virtual screen; the virtual
    // screen must exist by the first synchronisation.
    d.sync_virtual_screen_from_output = [this] { sync_virtual_screen_from_output(); };
    console_output_ = std::make_unique<ConsoleOutput>(std::move(d));
}

void MyFrame::make_virtual_screen() {
    VirtualScreen::Dependencies d;
    d.state = interactive_state;
    d.pause_event = pause_event;
    d.sound_queue = sound_queue;
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    // A raw pointer without ownership: speech_calls_ must be made before this and live as long as
    // the virtual screen uses it.
    d.speech = speech_calls_.get();
    // The address is passed, so changes to the window's map need no new virtual screen.
    d.pronunciation_map = &pronunciation_map;
    d.post_to_gui = gui_poster();
    virtual_screen_ = std::make_unique<VirtualScreen>(std::move(d));
}

// Makes the program runs from parts that must already exist: the console, the printer, the virtual
// screen, the speech calls and the program output are read once, as raw pointers, and one made
// later would not get in. make_editor_components in turn takes the pointer of program_runs_, so it
// has to come after this.
void MyFrame::make_program_runs() {
    ProgramRuns::Dependencies d;
    d.state = interactive_state;
    d.tts_queue = tts_queue;
    d.sound_queue = sound_queue;
    d.pause_event = pause_event;
    d.tts_interrupt_event = tts_interrupt_event;
    d.startup_done_event = startup_done_event;
    d.memory_map = memory_map;
    d.post_to_gui = gui_poster();
    // Fetched anew at each call, so an interpreter put in place of the old one is picked up; a
    // stored pointer would dangle.
    d.interpreter = [this] { return interpreter.get(); };
    d.settings = &settings;

    // The window given here is key_sink, while make_editor_components passes the frame itself.
    d.window = key_sink;
    d.editor = editor;
    d.output_text = output_text;
    d.input_field = input_field;

    d.console = console_output_.get();
    d.printer = lprint_printer_.get();
    d.virtual_screen = virtual_screen_.get();
    d.speech = speech_calls_.get();
    d.output = program_output_.get();

    // The mode is read and written through the window at each call, so the runs and the program
    // files, which use the same member, agree on it.
    d.get_active_mode = [this] { return active_mode.load(); };
    d.set_active_mode = [this](const std::string& mode) { active_mode = mode; };
    d.update_menu_state = [this] { update_menu_state(); };
    d.close_window = [this] { Close(); };
    d.quit_app = [this] { _quit_app_from_interpreter(); };
    d.show_app_menu = [this] { on_show_app_menu(nullptr); };
    d.open_program_database = [this] { on_open_program_database(nullptr); };
    d.is_post_update_restart = is_post_update_restart;
    // A reading function only: unlike the update controller, which gets the flag's address, the
    // program runs cannot change the guard through this.
    d.post_update_speech_guard = [this] { return _post_update_speech_guard.load(); };

    // Captures the text pointer instead of `this`. This getter and the setter below hold the same
    // object, so what the setter stores is what the getter next returns.
    d.interpreter_last_loaded_text = [text = program_text] { return text->_interpreter_last_loaded_text; };
    d.set_interpreter_last_loaded_text = [text = program_text](const std::string& loaded) {
        text->_interpreter_last_loaded_text = loaded;
    };

    // run_keyboard_ is looked up when called, so it may be made after the program runs, but before
    // a run first clears or releases keys.
    d.clear_pending_key = [this] { run_keyboard_->clear_pending_key(); };
    d.reset_held_arrows = [this] { run_keyboard_->reset_held_arrows(); };
    d.release_held_keys = [this] { run_keyboard_->release_held_keys(); };
    program_runs_ = std::make_unique<ProgramRuns>(std::move(d));
}

// ---- Console ----

void MyFrame::simple_append(const std::string& text, ConsoleStart start) {
    // The forwards from here on use their component without testing it, so none may be called
    // before the matching make function has run.
    console_output_->simple_append(text, start);
}

void MyFrame::insert_text_at_position(const std::string& text, int row, int col) {
    console_output_->insert_text_at_position(text, row, col);
}

void MyFrame::_erase_output() { console_output_->_erase_output(); }

// ---- Virtual screen and LPRINT ----

void MyFrame::_enter_virtual_screen() { virtual_screen_->_enter_virtual_screen(); }

void MyFrame::_exit_virtual_screen() { virtual_screen_->_exit_virtual_screen(); }

// The end of the console's way back: ConsoleOutput calls the window, and the window passes the
// call to the virtual screen, so neither component needs a pointer to the other for it.
void MyFrame::sync_virtual_screen_from_output() { virtual_screen_->sync_virtual_screen_from_output(); }

void MyFrame::_speak_current_line() { virtual_screen_->_speak_current_line(); }

void MyFrame::_speak_current_word() { virtual_screen_->_speak_current_word(); }

void MyFrame::_speak_current_char() { virtual_screen_->_speak_current_char(); }

void MyFrame::_report_cursor_position() { virtual_screen_->_report_cursor_position(); }

void MyFrame::_move_virtual_cursor_char(int delta) { virtual_screen_->_move_virtual_cursor_char(delta); }

void MyFrame::_move_virtual_cursor_line(int delta) { virtual_screen_->_move_virtual_cursor_line(delta); }

void MyFrame::_move_virtual_cursor_word(int delta) { virtual_screen_->_move_virtual_cursor_word(delta); }

// The printer is the same object that the program runs hold as `printer`, so text sent through the
// window and text from a run meet in one place.
void MyFrame::_append_lprint_output(const std::string& text, bool add_newline) {
    lprint_printer_->_append_lprint_output(text, add_newline);
}

void MyFrame::_flush_lprint_buffer() { lprint_printer_->_flush_lprint_buffer(); }

// ---- Interactive mode and the command loop ----

void MyFrame::_prepare_gui_for_conversational_input(bool announce_ready) {
    program_runs_->_prepare_gui_for_conversational_input(announce_ready);
}

void MyFrame::_reset_to_conversational_mode(bool speak_mode) {
    // The common way back to the interactive mode for the catalog, the updates, the program files
    // and the first-start question. Callers that give no argument get the default of speak_mode.
    program_runs_->_reset_to_conversational_mode(speak_mode);
}

void MyFrame::_prepare_gui_for_line_edit(const std::string& line_text) {
    program_runs_->_prepare_gui_for_line_edit(line_text);
}

void MyFrame::on_program_list(wxCommandEvent&) { program_runs_->on_program_list(); }

void MyFrame::on_program_cont(wxCommandEvent&) { program_runs_->on_program_cont(); }

void MyFrame::on_program_dir(wxCommandEvent&) { program_runs_->on_program_dir(); }

void MyFrame::_start_command_loop() { program_runs_->_start_command_loop(); }

void MyFrame::_stop_command_loop() { program_runs_->_stop_command_loop(); }

// ---- Program runs and INPUT ----

void MyFrame::run_program(std::optional<long long> start_line) { program_runs_->run_program(start_line); }

// The catalog's loaders come in here without a start line; the optional is passed on as it is.
void MyFrame::_trigger_run_from_thread(std::optional<long long> start_line) {
    program_runs_->_trigger_run_from_thread(start_line);
}

void MyFrame::continue_program() { program_runs_->continue_program(); }

void MyFrame::_start_execution_from_current_pos() { program_runs_->_start_execution_from_current_pos(); }

void MyFrame::_set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason) {
    program_runs_->_set_interpreter_running_state(is_running, reason);
}

void MyFrame::_set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason) {
    program_runs_->_set_interpreter_running_state_on_main_thread(state, reason);
}

// The catalog stops a running program through the same component method, so a menu command and a
// load from the catalog interrupt it alike.
void MyFrame::on_interrupt_program(wxCommandEvent&) { program_runs_->on_interrupt_program(); }

void MyFrame::on_pause_program() { program_runs_->on_pause_program(); }

void MyFrame::on_resume_program() { program_runs_->on_resume_program(); }

void MyFrame::on_clear_memory(wxCommandEvent&) { program_runs_->on_clear_memory(); }

// The result goes back to the caller unchanged; the decision is made wholly by the program runs,
// which also hold the close_window callback.
bool MyFrame::_defer_close_while_running() { return program_runs_->_defer_close_while_running(); }

// A missing prompt is passed on as nullopt and so stays distinct from an empty one.
std::vector<std::string> MyFrame::_get_user_input(const std::optional<std::string>& initial_prompt,
                                                  const std::vector<InputVarInfo>& varinfolist) {
    return program_runs_->_get_user_input(initial_prompt, varinfolist);
}

}  // namespace vontra
