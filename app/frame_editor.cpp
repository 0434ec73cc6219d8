// The program editor and the program files (editor/): the window's
// forwards and the components' wiring.
#include "app/my_frame.h"
#include "editor/program_editor.h"
#include "editor/program_files.h"
#include "speech/speech_worker.h"

namespace vontra {

// Makes the program editor and then the program files. speech_calls_, typing_modes_ and
// program_runs_ are read here as raw pointers, so they must be made first and must live as long as
// the two components use them.
void MyFrame::make_editor_components() {
    ProgramEditor::Dependencies e;
    e.editor = editor;
    e.program_text = program_text;
    e.speech = speech_calls_.get();
    e.sound_queue = sound_queue;
    e.pronunciation_map = &pronunciation_map;
    e.tts_queue = tts_queue;
    e.typing = typing_modes_.get();
    // Asked for at each use, so the editor follows when the window's handler is replaced or
    // removed.
    e.braille_handler = [this] { return braille_handler.get(); };
    e.first_key_after_mode_change = first_key_after_mode_change;
    e.window = this;
    program_editor_ = std::make_unique<ProgramEditor>(std::move(e));

    ProgramFiles::Dependencies f;
    f.editor = editor;
    f.program_text = program_text;
    f.post_to_gui = gui_poster();
    f.interpreter = [this] { return interpreter.get(); };
    // The program files call the runs directly through this pointer, not through the window, so
    // make_program_runs has to come before.
    f.runs = program_runs_.get();
    f.speech = speech_calls_.get();
    f.window = this;
    f.input_field = input_field;
    f.state = interactive_state;
    f.tts_queue = tts_queue;
    f.tts_interrupt_event = tts_interrupt_event;
    f.sound_queue = sound_queue;
    // Read at each call, so a change of the folder in the window takes effect at the next use.
    f.programs_folder = [this] { return programs_folder; };
    f.get_active_mode = [this] { return active_mode.load(); };
    f.reset_to_conversational_mode = [this](bool speak_mode) { _reset_to_conversational_mode(speak_mode); };
    f.erase_output = [this] { _erase_output(); };
    f.display_output = [this](const std::string& text) {
        // Fresh options for each text: only own_line differs from the defaults, and nothing
        // carries over from one output to the next.
        DisplayOutputOptions options;
        options.own_line = true;
        _display_output(text, options);
    };
    f.show_error_dialog = [this](const std::string& message) { show_error_dialog(message); };
    f.announce_current_mode = [this] { _announce_current_mode(); };
    // Begin and end are separate callbacks that act on the speech worker, so each begin needs its
    // end; without a worker both do nothing.
    f.tts_begin_critical = [this] {
        if (tts_worker) tts_worker->_tts_begin_critical();
    };
    f.tts_end_critical = [this] {
        if (tts_worker) tts_worker->_tts_end_critical();
    };
    // Close() would send another close event, and on_close hands those to the program files; this
    // is a separate call for the point where the close is decided.
    f.close_window_now = [this] { _close_window_now(); };
    program_files_ = std::make_unique<ProgramFiles>(std::move(f));
}

// ---- The editor ----

void MyFrame::on_editor_key_down(wxKeyEvent& event) { program_editor_->on_editor_key_down(event); }

// The event is passed by reference, so it is the component that decides whether it is skipped and
// handled further.
void MyFrame::on_editor_char(wxKeyEvent& event) { program_editor_->on_editor_char(event); }

void MyFrame::on_editor_key_up(wxKeyEvent& event) { program_editor_->on_editor_key_up(event); }

// Text changes go to the program files, while the key events around this go to the program editor.
void MyFrame::on_editor_text(wxCommandEvent& event) { program_files_->on_editor_text(event); }

void MyFrame::_announce_editor_current_line() { program_editor_->_announce_editor_current_line(); }

void MyFrame::_announce_editor_char_at_cursor() { program_editor_->_announce_editor_char_at_cursor(); }

void MyFrame::_announce_editor_word_at_cursor() { program_editor_->_announce_editor_word_at_cursor(); }

void MyFrame::_handle_editor_selection_change() { program_editor_->_handle_editor_selection_change(); }

// The menu event is dropped here and in the commands below, so the component methods can also be
// called without one.
void MyFrame::on_cut(wxCommandEvent&) { program_editor_->on_cut(); }

void MyFrame::on_copy(wxCommandEvent&) { program_editor_->on_copy(); }

void MyFrame::on_paste(wxCommandEvent&) { program_editor_->on_paste(); }

void MyFrame::on_select_all(wxCommandEvent&) { program_editor_->on_select_all(); }

void MyFrame::on_block_start(wxCommandEvent&) { program_editor_->on_block_start(); }

void MyFrame::on_block_end(wxCommandEvent&) { program_editor_->on_block_end(); }

void MyFrame::on_read_selection(wxCommandEvent&) { program_editor_->on_read_selection(); }

void MyFrame::on_find_text(wxCommandEvent&) { program_editor_->on_find_text(); }

void MyFrame::on_find_next(wxCommandEvent&) { program_editor_->on_find_next(); }

void MyFrame::on_find_prev(wxCommandEvent&) { program_editor_->on_find_prev(); }

void MyFrame::on_goto_line(wxCommandEvent&) { program_editor_->on_goto_line(); }

// ---- The program files ----

void MyFrame::on_close(wxCloseEvent& event) { program_files_->on_close(event); }

// From here on the calls go to program_files_, which must have been made by
// make_editor_components.
void MyFrame::_trigger_load_file_dialog() { program_files_->_trigger_load_file_dialog(); }

void MyFrame::_handle_load_command(const std::string& filename) { program_files_->_handle_load_command(filename); }

void MyFrame::_sync_program_from_editor() { program_files_->_sync_program_from_editor(); }

// The catalog's loaders also arrive here, so a program loaded from the catalog is marked as saved
// by the same method as the window's own.
void MyFrame::_mark_editor_saved_state() { program_files_->_mark_editor_saved_state(); }

// Shared with the catalog's loaders: already parsed lines take one way into the interpreter,
// wherever they were read.
void MyFrame::_load_parsed_bas_into_interpreter(const std::vector<VontraBasicLine>& lines) {
    program_files_->_load_parsed_bas_into_interpreter(lines);
}

void MyFrame::_on_program_saved_from_command(const std::string& filename_path) {
    program_files_->_on_program_saved_from_command(filename_path);
}

void MyFrame::_clear_program_display() { program_files_->_clear_program_display(); }

void MyFrame::_update_editor_display() { program_files_->_update_editor_display(); }

// The parameter hides the window's member of the same name: what is passed on is the new text, not
// the shared text object.
void MyFrame::_update_editor_on_main_thread(const std::string& program_text) {
    program_files_->_update_editor_on_main_thread(program_text);
}

void MyFrame::load_file(wxCommandEvent&) { program_files_->load_file(); }

// The catalog's save_program callback calls the component directly and so skips this forward; a
// step added here would not run for it.
void MyFrame::on_save_program(wxCommandEvent&) { program_files_->on_save_program(); }

void MyFrame::on_save_program_as(wxCommandEvent&) { program_files_->on_save_program_as(); }

void MyFrame::on_load_file_template(wxCommandEvent&) { program_files_->on_load_file_template(); }

void MyFrame::on_save_file_template(wxCommandEvent&) { program_files_->on_save_file_template(); }

}  // namespace vontra
