/*
 * Ends a modal start screen on request, but only while its own loop is the innermost one. A modal
 * hook keeps the stack of running dialogs; end_for_update records the wish and tries at once, and
 * each idle event tries again until the dialog is on top. A request made before ShowModal is kept
 * and takes effect once the loop idles.
 */
#include "dialogs/start_screen_dialog.h"

#include <wx/modalhook.h>

#include <algorithm>
#include <vector>

namespace vontra {

namespace {

// Every modal dialog of the program in the order in which their loops run,
// the innermost last: the toolkit calls the hook for each ShowModal.
class ModalDialogs : public wxModalDialogHook {
public:
    static ModalDialogs& get() {
        static ModalDialogs* dialogs = [] {
            auto* d = new ModalDialogs;
            d->Register();
            return d;
        }();
        return *dialogs;
    }
    bool innermost_is(const wxDialog* dialog) const { return !running_.empty() && running_.back() == dialog; }

protected:
    int Enter(wxDialog* dialog) override {
        running_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        const auto it = std::find(running_.rbegin(), running_.rend(), dialog);
        // A reverse iterator's base lies one element further on, so next(it).base() points at the
        // found entry: for A, B and a match on B it erases B.
        if (it != running_.rend()) running_.erase(std::next(it).base());
    }

private:
    std::vector<const wxDialog*> running_;
};

}  // namespace

int StartScreenDialog::ShowModal() {
    ModalDialogs::get();
    if (!idle_bound_) {
        Bind(wxEVT_IDLE, &StartScreenDialog::on_idle, this);
        idle_bound_ = true;
    }
    const int result = wxDialog::ShowModal();
    // A request still pending when the loop ended another way must not close the next showing.
    end_wanted_ = false;
    return result;
}

void StartScreenDialog::end_for_update() {
    _cancelled = true;
    end_wanted_ = true;
    try_to_end();
}

void StartScreenDialog::try_to_end() {
    if (!end_wanted_ || !IsModal() || !ModalDialogs::get().innermost_is(this)) return;
    end_wanted_ = false;
    EndModal(wxID_CANCEL);
}

void StartScreenDialog::on_idle(wxIdleEvent& event) {
    try_to_end();
    event.Skip();
}

}  // namespace vontra
