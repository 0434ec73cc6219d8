// Methods of the main window whose own work is not built yet. Each keeps
// the window usable meanwhile; the work that builds one moves it into its
// own file and gives it its real body.
#include <wx/textctrl.h>

#include "app/my_frame.h"

namespace vontra {

// The console's positioned writing replaces this.
void MyFrame::insert_text_at_position(const std::string& text, int, int) { simple_append(text); }

// LPRINT printing replaces this; until then the buffer keeps its text.
void MyFrame::_flush_lprint_buffer() {}

// The mode switch replaces this.
void MyFrame::on_toggle_window(wxCommandEvent&) {}

// The settings dialog replaces this.
void MyFrame::on_show_settings(wxCommandEvent&) {}

// The close sequence with its save prompt replaces this.
void MyFrame::on_close(wxCloseEvent& event) { event.Skip(); }

}  // namespace vontra
