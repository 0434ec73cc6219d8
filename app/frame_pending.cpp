// Methods of the main window whose own work is not built yet. Each keeps
// the window usable meanwhile; the work that builds one moves it into its
// own file and gives it its real body.
#include <wx/textctrl.h>

#include "app/lang/lang.h"
#include "app/my_frame.h"

namespace vontra {

// The console's positioned writing replaces this.
void MyFrame::insert_text_at_position(const std::string& text, int, int) { simple_append(text); }

// LPRINT printing replaces this; until then the buffer keeps its text.
void MyFrame::_flush_lprint_buffer() {}

// The menu bar's refresh replaces this.
void MyFrame::update_menu_state() {}

// The program text hand-over replaces this.
void MyFrame::_sync_program_from_editor() {}

// The interactive prompt replaces this; meanwhile the input line is made
// ready for the next command.
void MyFrame::_prepare_gui_for_conversational_input(bool) {
    input_field->Clear();
    if (!interpreter_is_running) input_field->SetFocus();
    inline_input_active = false;
    line_edit_mode = false;
}

// The editor's spoken position replaces this; meanwhile the caret's line
// (as displayed) is spoken, "Blank" when it is empty.
void MyFrame::_announce_editor_current_line() {
    long column = 0, row = 0;
    const std::string line =
        editor->PositionToXY(editor->GetInsertionPoint(), &column, &row) ? editor->GetLineText(row).utf8_string() : "";
    speak(line.empty() ? _("Blank") : line);
}

// The spoken application menu replaces this.
void MyFrame::_run_application_menu_dialog() {}

// The spoken help browser replaces this.
void MyFrame::_run_help_topics_dialog() {}

// The update offer replaces this.
void MyFrame::_show_new_version_dialog(const std::string&, const std::string&) {}

// The settings dialog replaces this.
void MyFrame::on_show_settings(wxCommandEvent&) {}

// The close sequence with its save prompt replaces this.
void MyFrame::on_close(wxCloseEvent& event) { event.Skip(); }

}  // namespace vontra
