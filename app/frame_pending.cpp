// Methods of the main window whose own work is not built yet. Each keeps
// the window usable meanwhile; the work that builds one moves it into its
// own file and gives it its real body.
#include <wx/textctrl.h>

#include "app/lang/lang.h"
#include "app/my_frame.h"

namespace vontra {

// The virtual screen replaces these.
void MyFrame::sync_virtual_screen_from_output() {}
void MyFrame::_report_cursor_position() {}

// LPRINT printing replaces this; until then the buffer keeps its text.
void MyFrame::_flush_lprint_buffer() {}

// The menu bar's refresh replaces this.
void MyFrame::update_menu_state() {}

// The program text hand-over replaces this.
void MyFrame::_sync_program_from_editor() {}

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
