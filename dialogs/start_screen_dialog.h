// The base of the dialogs that can be the start screen (the application
// menu, the catalog): the start-up update check ends such a dialog so that
// its offer comes first.
//
//     if (auto* screen = dynamic_cast<StartScreenDialog*>(frame->_startup_modal_dlg))
//         screen->end_for_update();
//
// end_for_update marks the dialog `_cancelled` (its pending announcements
// and those of the windows it opened say nothing more) and ends its modal
// loop with wxID_CANCEL, but only from that loop: with wxGTK, ending a
// modal dialog while another modal window runs over it hides the dialog,
// but its ShowModal never returns, even once the inner window has closed.
// While another modal dialog runs over it the end waits, and the dialog ends
// itself at its first idle time once none does. GUI thread.
#pragma once

#include <wx/dialog.h>

#include <atomic>

class wxIdleEvent;

namespace vontra {

class StartScreenDialog : public wxDialog {
public:
    using wxDialog::wxDialog;

    int ShowModal() override;
    // Ends the dialog for an update offer (see above).
    void end_for_update();

    // Set once an update has taken the dialog's place; read by the
    // dialogs' own loading threads too.
    std::atomic<bool> _cancelled{false};

private:
    void try_to_end();
    void on_idle(wxIdleEvent& event);

    bool end_wanted_ = false;
    bool idle_bound_ = false;
};

}  // namespace vontra
