// Methods of the main window whose own work is not built yet. Each keeps
// the window usable meanwhile: a command does nothing, a key goes on to the
// control, a start screen that does not exist yet ends at once. The work
// that builds one moves it out of this file into its own and gives it its
// real body.
#include <wx/textctrl.h>

#include "app/my_frame.h"
#include "lang/lang.h"

namespace vontra {

// ---- Console and program runs ----

// The virtual screen replaces these.
void MyFrame::sync_virtual_screen_from_output() {}
void MyFrame::_report_cursor_position() {}

// LPRINT printing replaces this; until then the buffer keeps its text.
void MyFrame::_flush_lprint_buffer() {}


// ---- Keyboard, Braille and the input line ----

// The keyboard ports replace this: no key is held meanwhile.
int MyFrame::_get_inp_keyboard_state(int) { return 0; }

void MyFrame::on_set_echo_mode(const std::string& mode) {
    key_echo_mode = mode;
    const char* name = mode == "voice" ? N_("Characters") : mode == "slova" ? N_("Words") : N_("Sounds");
    speak(_f("Echo %s", _(name)));
    update_menu_state();
}

void MyFrame::on_set_keyboard_type(const std::string& mode) {
    keyboard_mode = mode;
    const char* name = mode == "classic"     ? N_("Standard")
                       : mode == "braille"   ? N_("Braille")
                       : mode == "automatic" ? N_("Automatic")
                                             : N_("Unknown");
    announce(_f("%s keyboard", _(name)));
    update_menu_state();
}

// The key handlers replace these; meanwhile every key goes on to the control.
void MyFrame::on_char(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_key_down(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_key_up(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_input_field_char(wxKeyEvent& event) { event.Skip(); }
// Enter hands the typed line over meanwhile.
void MyFrame::on_input_field_key_down(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        _hand_over_input_line();
        return;
    }
    event.Skip();
}
void MyFrame::on_input_field_key_up(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

// ---- Program editor and program files ----

// The close sequence with its save prompt replaces this; meanwhile a close
// during a run waits for the run's end, and otherwise the window closes
// (the workers are joined as it is destroyed).
void MyFrame::on_close(wxCloseEvent& event) {
    if (event.CanVeto() && _defer_close_while_running()) {
        event.Veto();
        return;
    }
    event.Skip();
}
void MyFrame::on_editor_key_down(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_editor_char(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_editor_key_up(wxKeyEvent& event) { event.Skip(); }
void MyFrame::on_editor_text(wxCommandEvent& event) { event.Skip(); }
void MyFrame::_trigger_load_file_dialog() {}
void MyFrame::_handle_load_command(const std::string&) {}
void MyFrame::_sync_program_from_editor() {}

// The editor's spoken position replaces this; meanwhile the caret's line
// (as displayed) is spoken, "Blank" when it is empty.
void MyFrame::_announce_editor_current_line() {
    long column = 0, row = 0;
    const std::string line =
        editor->PositionToXY(editor->GetInsertionPoint(), &column, &row) ? editor->GetLineText(row).utf8_string() : "";
    speak(line.empty() ? _("Blank") : line);
}
void MyFrame::_on_program_saved_from_command(const std::string&) {}
void MyFrame::load_file(wxCommandEvent&) {}
void MyFrame::on_save_program(wxCommandEvent&) {}
void MyFrame::on_save_program_as(wxCommandEvent&) {}
void MyFrame::on_load_file_template(wxCommandEvent&) {}
void MyFrame::on_save_file_template(wxCommandEvent&) {}
void MyFrame::on_cut(wxCommandEvent&) {}
void MyFrame::on_copy(wxCommandEvent&) {}
void MyFrame::on_paste(wxCommandEvent&) {}
void MyFrame::on_select_all(wxCommandEvent&) {}
void MyFrame::on_block_start(wxCommandEvent&) {}
void MyFrame::on_block_end(wxCommandEvent&) {}
void MyFrame::on_read_selection(wxCommandEvent&) {}
void MyFrame::on_find_text(wxCommandEvent&) {}
void MyFrame::on_find_next(wxCommandEvent&) {}
void MyFrame::on_find_prev(wxCommandEvent&) {}
void MyFrame::on_goto_line(wxCommandEvent&) {}

// ---- Settings dialog ----
void MyFrame::on_show_settings(wxCommandEvent&) {}

// ---- Application menu and help browser ----

// The spoken application menu and help browser replace these.
void MyFrame::_run_application_menu_dialog() {}
void MyFrame::_run_help_topics_dialog() {}

// ---- First-start question ----
void MyFrame::_show_first_run_dialog() {}

// ---- Program catalog, updates and usage events ----

// The catalog replaces this; meanwhile a start screen "catalog" ends at once.
void MyFrame::on_open_program_database(wxCommandEvent*) { startup_done_event->set(); }
void MyFrame::on_check_update(wxCommandEvent&, bool) {}
void MyFrame::_silent_update_check() {}
void MyFrame::send_analytics(const std::string&, const std::string&) {}
// The update offer replaces this.
void MyFrame::_show_new_version_dialog(const std::string&, const std::string&) {}

// The spoken notice replaces this; meanwhile only what follows it is done:
// the flag is stored and the start action is taken.
void MyFrame::_show_post_update_dialog() {
    settings.set("first_run_after_update", false);
    _save_settings();
    const std::string action = settings.get_string("startupaction", "conversational");
    if (action == "menu") {
        post_to_gui([this] { on_show_app_menu(nullptr); });
    } else if (action == "catalog") {
        post_to_gui([this] { on_open_program_database(nullptr); });
    } else {
        post_to_gui([this] { _reset_to_conversational_mode(); });
    }
}

}  // namespace vontra
