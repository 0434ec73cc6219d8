/*
 * Asks the first-start question and carries out its answer. QuestionScope takes the window, the
 * flags, the Ctrl monitor and the speech critical section for as long as the box is up, and its
 * destructor returns them on every way out. ask_first_run_question speaks and shows the box inside
 * that scope; only after it has ended does it store the settings and post the next step to the GUI
 * thread. The flags it sets belong to the caller and are reached through pointers, so a null
 * pointer just leaves that step out.
 */
#include "app/first_run_question.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/window.h>

#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "speech/ctrl_monitor.h"
#include "speech/speech_worker.h"

namespace vontra {

namespace {

// Gives back, in this order, what the question took: the monitor, the
// critical section, the window, then the two flags. Each step runs even when
// one before it fails.
struct QuestionScope {
    // Held by reference: the dependencies must outlive the scope.
    const FirstRunQuestionDependencies& deps;
    bool old_guard = false;
    std::optional<CtrlMonitor> monitor;
    std::optional<AccessibleMessageDialog> box;
    std::optional<TtsCriticalSection> critical;

    explicit QuestionScope(const FirstRunQuestionDependencies& d) : deps(d) {
        if (deps.first_run_dialog_active) *deps.first_run_dialog_active = true;
        if (deps.window) deps.window->Disable();
        // exchange sets the guard and keeps its earlier value in one step, so a guard that was
        // already true is still true after the question.
        if (deps.post_update_speech_guard) old_guard = deps.post_update_speech_guard->exchange(true);
    }
    // Resetting an empty optional does nothing, so this also serves when the question failed
    // before the later members were filled. Errors are swallowed because one leaving a destructor
    // would end the program.
    ~QuestionScope() {
        monitor.reset();
        try {
            box.reset();
        } catch (...) {
        }
        try {
            critical.reset();
        } catch (...) {
        }
        try {
            if (deps.window) deps.window->Enable();
        } catch (...) {
        }
        if (deps.first_run_dialog_active) *deps.first_run_dialog_active = false;
        if (deps.post_update_speech_guard) *deps.post_update_speech_guard = old_guard;
    }
};

void focus_yes(wxWindow& box) {
    // The cast gives null when the box has no such button; the focus then stays where it was.
    if (auto* yes = dynamic_cast<wxButton*>(box.FindWindow(wxID_YES))) {
        yes->SetDefault();
        yes->SetFocus();
    }
}

// Errors are swallowed here so that a failed cut cannot keep the answer from being carried out.
void cut(const FirstRunQuestionDependencies& deps) {
    try {
        if (deps.tts_interrupt_event) deps.tts_interrupt_event->set();
        if (deps.tts_queue) deps.tts_queue->put(msg::INTERRUPT{});
    } catch (...) {
    }
}

void post(const FirstRunQuestionDependencies& deps, std::function<void()> work) {
    if (deps.post_to_gui && work) deps.post_to_gui(std::move(work));
}

}  // namespace

std::string first_run_title() { return _("First start"); }

std::string first_run_question_text() {
    return _("Welcome to Vontra Basic Interpreter!\n\nDo you want to use this application primarily for playing "
             "games?\n\nIf you answer Yes, the Game profile will be activated and the Program Catalog will open "
             "automatically.\nIf you answer No, you will start in the classic programming environment.\n\nYou can "
             "change this choice at any time in the Settings window.");
}

std::string first_run_key_hint() { return _("Press Y for Yes or N for No."); }

std::string first_run_spoken_text() {
    return first_run_title() + ": " + first_run_question_text() + " " + first_run_key_hint();
}

void ask_first_run_question(const FirstRunQuestionDependencies& deps) {
    // Only wxID_YES counts as Yes below; whatever else the box returns is treated like No.
    int answer = wxID_NO;
    {
        QuestionScope scope(deps);
        AccessibleMessageDialog& box =
            scope.box.emplace(deps.window, first_run_question_text(), first_run_title(),
                              wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP,
                              SpeechChannels{deps.tts_queue, deps.tts_interrupt_event});
        // Capturing the box by reference is sound because the handler is bound to that same box
        // and goes with it. Skip lets the toolkit handle the event too.
        box.Bind(wxEVT_SHOW, [&box](wxShowEvent& event) {
            if (event.IsShown()) focus_yes(box);
            event.Skip();
        });
        try {
            if (deps.tts_queue) deps.tts_queue->put(msg::INTERRUPT{});
        } catch (...) {
        }
        // The monitor starts before the announcement, so a press of Ctrl can already cut the
        // question while it is being spoken.
        scope.monitor.emplace(deps.tts_queue, deps.tts_interrupt_event, deps.keys ? deps.keys : key_state());
        if (deps.tts_queue)
            announce_and_wait(*deps.tts_queue, first_run_spoken_text(), deps.speech_wait, *spoken_box_clock());
        // Entered after the question has been handed to the speech queue and just before the box
        // is shown.
        if (deps.speech_worker) scope.critical.emplace(*deps.speech_worker);
        answer = deps.show_box ? deps.show_box(box) : box.ShowModal();
    }
    // The rest of the question would hold back what the answer leads to.
    cut(deps);

    if (answer == wxID_YES) {
        deps.settings->set("startupaction", "catalog");
        deps.settings->set("run_after_open_from_catalog", true);
        deps.settings->set("suppress_load_errors_after_loading", true);
        deps.settings->set("announce_running_on_start", false);
        deps.settings->set("after_run_action", "startup_screen");
        if (deps.save_settings) deps.save_settings();
        if (deps.apply_settings) deps.apply_settings();
    }
    // A copy, not a reference: the posted calls run after this function has returned, when `deps`
    // may be gone.
    const std::function<void()> then =
        answer == wxID_YES ? deps.open_program_database : deps.reset_to_conversational_mode;
    std::optional<PendingUpdate> pending = deps.take_pending_update ? deps.take_pending_update() : std::nullopt;
    if (pending && deps.show_new_version_dialog) {
        post(deps, [offer = deps.show_new_version_dialog, update = *pending, then, poster = deps.post_to_gui,
                    window = deps.window] {
            offer(update);
            // An accepted offer has the window closed for the installer.
            if (poster && then)
                poster([window, then] {
                    // Checked in a second posted call, after the offer has returned. With Yes and
                    // a waiting update the order is offer, then catalog; if the offer led to the
                    // window being closed, the catalog step is dropped rather than run on a dying
                    // window.
                    const bool closing =
                        window && (window->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(window));
                    if (!closing) then();
                });
        });
    } else {
        post(deps, then);
    }
}

}  // namespace vontra
