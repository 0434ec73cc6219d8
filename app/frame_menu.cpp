// The menu bar of the main window.
#include <wx/menu.h>

#include "app/my_frame.h"

namespace vontra {

void MyFrame::init_menu() {
    ID_SETTINGS = wxWindow::NewControlId();
    ID_TOGGLE_WINDOW = wxWindow::NewControlId();
    Bind(wxEVT_MENU, &MyFrame::on_show_settings, this, ID_SETTINGS);
    Bind(wxEVT_MENU, &MyFrame::on_toggle_window, this, ID_TOGGLE_WINDOW);
}

}  // namespace vontra
