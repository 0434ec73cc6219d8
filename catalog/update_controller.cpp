#include "catalog/update_controller.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <exception>
#include <thread>
#include <utility>

#include "catalog/installer_handover.h"
#include "catalog/versions.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/start_screen_dialog.h"
#include "lang/lang.h"
#include "platform/key_state.h"
#include "speech/ctrl_monitor.h"
#include "speech/speech_calls.h"

namespace vontra {

namespace {

using namespace std::chrono_literals;

// Runs `work` on a thread of its own while the GUI thread goes on handling
// events with `window` disabled: no input reaches the window meanwhile, but
// the desktop does not find it unresponsive.
void run_while_disabled(wxWindow* window, const std::function<void()>& work) {
    if (window) window->Disable();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        wxWakeUpIdle();
    });
    while (!done) {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (!loop || loop->DispatchTimeout(20) < 0) std::this_thread::sleep_for(5ms);
    }
    worker.join();
    if (window) window->Enable();
}

// Focuses the button `id` of `box` and makes it the default.
void focus_button(wxWindow& box, int id) {
    if (auto* button = dynamic_cast<wxButton*>(box.FindWindow(id))) {
        button->SetDefault();
        button->SetFocus();
    }
}

// Keeps `id` focused on show and on activation.
void keep_focus_on(wxDialog& box, int id) {
    box.Bind(wxEVT_SHOW, [&box, id](wxShowEvent& event) {
        if (event.IsShown()) focus_button(box, id);
        event.Skip();
    });
    box.Bind(wxEVT_ACTIVATE, [&box, id](wxActivateEvent& event) {
        if (event.GetActive()) focus_button(box, id);
        event.Skip();
    });
}

// Raises the box 100 ms after it was made and asks for the user's
// attention; never once the box (and with it this timer) is gone.
class Nudge : public wxTimer {
public:
    explicit Nudge(wxDialog& box) : box_(box) { StartOnce(100); }
    void Notify() override {
        if (!box_.IsShown()) return;
        box_.Raise();
        box_.RequestUserAttention();
    }

private:
    wxDialog& box_;
};

// The critical section for as long as it lives.
class CriticalScope {
public:
    CriticalScope(const std::function<void()>& begin, std::function<void()> end) : end_(std::move(end)) {
        if (begin) begin();
    }
    ~CriticalScope() {
        try {
            if (end_) end_();
        } catch (...) {
        }
    }
    CriticalScope(const CriticalScope&) = delete;
    CriticalScope& operator=(const CriticalScope&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

UpdateController::UpdateController(Dependencies deps) : deps_(std::move(deps)) {}

UpdateController::~UpdateController() = default;

int UpdateController::show(AccessibleMessageDialog& box) {
    return deps_.show_box ? deps_.show_box(box) : box.ShowModal();
}

void UpdateController::cut_speech() {
    try {
        if (deps_.tts_interrupt_event) deps_.tts_interrupt_event->set();
        if (deps_.tts_queue) deps_.tts_queue->put(msg::INTERRUPT{});
    } catch (...) {
    }
}

void UpdateController::post(std::function<void()> work) {
    try {
        if (deps_.post_to_gui && work) deps_.post_to_gui(std::move(work));
    } catch (...) {
    }
}

void UpdateController::on_check_update(bool silent) {
    const std::string channel = deps_.settings ? deps_.settings->get_string("update_channel", "stable") : "stable";
    CandidateChoice choice;
    run_while_disabled(deps_.window, [&] {
        try {
            choice = choose_update_candidate(deps_.app_version, channel, &cancelled_);
        } catch (const std::exception& e) {
            choice = CandidateChoice{CandidateEnd::read_failed, e.what(), std::nullopt};
        }
    });
    if (cancelled_) return;
    const auto report = [&](const std::string& message) {
        if (!silent && deps_.show_error_dialog) deps_.show_error_dialog(message, _("Update"));
    };
    switch (choice.end) {
        case CandidateEnd::read_failed: report(_f("Unable to check for updates: %s", choice.error)); return;
        case CandidateEnd::invalid_stable: report(_("Invalid version number format on the server.")); return;
        case CandidateEnd::empty_key: report(_("Error comparing versions.")); return;
        case CandidateEnd::candidate:
            _show_new_version_dialog(choice.candidate->candidate_version, choice.candidate->installer_url);
            return;
        case CandidateEnd::no_candidate: break;
    }
    if (silent) return;
    const std::string message = _f("You are using the latest version %s.", deps_.app_version);
    if (deps_.tts_queue) {
        // Only while the text is spoken: the box has the keyboard afterwards.
        CtrlMonitor monitor(deps_.tts_queue, deps_.tts_interrupt_event, deps_.keys ? deps_.keys : key_state());
        announce_and_wait(*deps_.tts_queue, message + " " + _("Press Enter."), LATEST_SPEECH_WAIT, *spoken_box_clock());
    }
    {
        AccessibleMessageDialog box(deps_.window, message, _("Update"), wxOK | wxICON_INFORMATION,
                                    SpeechChannels{deps_.tts_queue, deps_.tts_interrupt_event});
        show(box);
    }
    post(deps_.reset_to_conversational_mode);
}

void UpdateController::_silent_update_check() {
    try {
        const std::string channel =
            deps_.settings ? deps_.settings->get_string("update_channel", "stable") : "stable";
        const CandidateChoice choice = choose_update_candidate(deps_.app_version, channel, &cancelled_);
        if (choice.end != CandidateEnd::candidate || cancelled_) return;
        post([this, found = *choice.candidate] {
            _on_startup_update_found(found.candidate_version, found.installer_url);
        });
    } catch (...) {
        // The silent check leaves no trace.
    }
}

void UpdateController::_on_startup_update_found(const std::string& candidate_version,
                                                const std::string& installer_url) {
    if (cancelled_ || !deps_.pending_update_args) return;
    *deps_.pending_update_args = std::make_pair(candidate_version, installer_url);
    // The question and the notice make the offer once they have closed.
    if ((deps_.first_run_dialog_active && *deps_.first_run_dialog_active) || notice_open_) return;
    if (deps_.startup_modal_dlg && *deps_.startup_modal_dlg) {
        wxDialog* dialog = std::exchange(*deps_.startup_modal_dlg, nullptr);
        if (deps_.startup_dialog_closed_for_update) *deps_.startup_dialog_closed_for_update = true;
        // Its opener takes the find when the dialog has ended.
        if (auto* screen = dynamic_cast<StartScreenDialog*>(dialog)) {
            screen->end_for_update();
        } else if (dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
        }
        return;
    }
    const auto pending = std::exchange(*deps_.pending_update_args, std::nullopt);
    _show_new_version_dialog(pending->first, pending->second);
}

void UpdateController::_show_new_version_dialog(const std::string& candidate_version,
                                                const std::string& installer_url) {
    try {
        if (deps_.tts_queue) deps_.tts_queue->put(msg::INTERRUPT{});
    } catch (...) {
    }
    std::this_thread::sleep_for(5ms);
    const std::string message = _f("A new version %s is available. Do you want to install it?", candidate_version);
    if (deps_.tts_queue) {
        // The GUI thread waits here: Ctrl is watched from a thread of its own.
        CtrlMonitor monitor(deps_.tts_queue, deps_.tts_interrupt_event, deps_.keys ? deps_.keys : key_state());
        announce_and_wait(*deps_.tts_queue, message + " " + _("Press Enter for Yes or Escape for No."),
                          OFFER_SPEECH_WAIT, *spoken_box_clock());
    }
    int answer = wxID_NO;
    {
        CriticalScope critical(deps_.begin_critical, deps_.end_critical);
        AccessibleMessageDialog box(deps_.window, message, _("Update"), wxYES_NO | wxCANCEL | wxICON_QUESTION,
                                    SpeechChannels{deps_.tts_queue, deps_.tts_interrupt_event});
        box.SetEscapeId(wxID_NO);
        box.set_enter_id(wxID_YES);
        keep_focus_on(box, wxID_YES);
        Nudge nudge(box);
        answer = show(box);
    }
    if (answer != wxID_YES) {
        // What is left of the offer would hold back the mode's announcement.
        cut_speech();
        post(deps_.reset_to_conversational_mode);
        return;
    }
    install(installer_url);
}

void UpdateController::install(const std::string& installer_url) {
    try {
        if (deps_.tts_queue) deps_.tts_queue->put(msg::INTERRUPT{});
    } catch (...) {
    }
    std::this_thread::sleep_for(5ms);
    if (deps_.tts_queue)
        announce_and_wait(*deps_.tts_queue, _("Installing, please wait."), INSTALLING_SPEECH_WAIT, *spoken_box_clock());

    InstallerDownload got;
    run_while_disabled(deps_.window, [&] {
        try {
            got = download_installer(installer_url, &cancelled_);
        } catch (const std::exception& e) {
            got.error = e.what();
        }
    });
    std::string error = got.error;
    bool started = false;
    if (got.path) {
        started = deps_.start_installer ? deps_.start_installer(got.path->string(), error)
                                        : start_installer(*got.path, error);
    }
    if (!started) {
        if (deps_.show_error_dialog)
            deps_.show_error_dialog(_f("Error downloading or launching the installer: %s", error), _("Update"));
        return;
    }
    installer_started_ = true;
    post(deps_.close_window);
}

void UpdateController::_show_post_update_dialog() {
    if (deps_.is_post_update_restart && deps_.bring_to_front) deps_.bring_to_front();
    const std::string message =
        _f("The application has been successfully updated to version %s.", deps_.app_version);
    // A find of the start-up check waits for the notice, which offers it
    // once its box has closed: an offer over the open notice could close the
    // window under the notice's modal loop, and its end of the critical
    // section would end the notice's too.
    notice_open_ = true;
    const bool old_guard = deps_.post_update_speech_guard && deps_.post_update_speech_guard->load();
    bool shown = false;
    try {
        AccessibleMessageDialog box(deps_.window, message, _("Update successful"),
                                    wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP,
                                    SpeechChannels{deps_.tts_queue, deps_.tts_interrupt_event});
        keep_focus_on(box, wxID_OK);
        Nudge nudge(box);
        struct DisabledWindow {
            wxWindow* window;
            explicit DisabledWindow(wxWindow* w) : window(w) {
                if (window) window->Disable();
            }
            ~DisabledWindow() {
                if (window) window->Enable();
            }
        } disabled(deps_.window);
        if (deps_.post_update_speech_guard) *deps_.post_update_speech_guard = true;
        try {
            if (deps_.tts_queue) deps_.tts_queue->put(msg::INTERRUPT{});
        } catch (...) {
        }
        if (deps_.tts_queue)
            announce_and_wait(*deps_.tts_queue, message + " " + _("Press Enter."), NOTICE_SPEECH_WAIT,
                              *spoken_box_clock());
        CriticalScope critical(deps_.begin_critical, deps_.end_critical);
        show(box);
        shown = true;
    } catch (...) {
        // The start screen still follows; the notice comes again at the
        // next start, since its flag stays set.
    }
    notice_open_ = false;
    cut_speech();
    if (shown && deps_.settings) {
        try {
            deps_.settings->set("first_run_after_update", false);
            if (deps_.save_settings) deps_.save_settings();
        } catch (...) {
        }
    }
    if (deps_.post_update_speech_guard) *deps_.post_update_speech_guard = old_guard;

    if (deps_.pending_update_args && *deps_.pending_update_args) {
        const auto pending = std::exchange(*deps_.pending_update_args, std::nullopt);
        _show_new_version_dialog(pending->first, pending->second);
        // The window closes for the installer: no start screen over it.
        if (installer_started_) return;
    }
    const std::string action =
        deps_.settings ? deps_.settings->get_string("startupaction", "conversational") : "conversational";
    if (action == "menu") {
        post(deps_.show_app_menu);
    } else if (action == "catalog") {
        post(deps_.open_program_database);
    } else {
        post(deps_.reset_to_conversational_mode);
    }
}

}  // namespace vontra
