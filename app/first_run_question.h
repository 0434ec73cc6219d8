// The first-start question: at the very first start (no settings file
// existed) a spoken Yes/No box asks whether the program will be used
// mainly for playing games. Yes stores the game set-up and opens the
// catalog; No leaves the programming set-up and goes to the interactive
// mode. An update found meanwhile waits for the answer and is offered
// first.
//
//     ask_first_run_question(frame->first_run_question_dependencies());
//
// While the question is spoken and shown the main window is disabled,
// `_first_run_dialog_active` and `_post_update_speech_guard` are set, a
// Ctrl monitor cuts the speech at each new press of Ctrl, and the speech
// critical section keeps other messages from cutting it. Every way out
// gives all of that back, also when the box cannot be shown (the error
// then goes on to the caller). GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/mode_controller.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "core/sync.h"

class wxWindow;

namespace vontra {

class AccessibleMessageDialog;
class KeyState;
class SpeechWorker;

struct FirstRunQuestionDependencies {
    // The owner of the box, disabled while it is up.
    wxWindow* window = nullptr;
    SettingsAccess* settings = nullptr;
    std::function<void()> save_settings;
    std::function<void()> apply_settings;
    std::shared_ptr<TtsQueue> tts_queue;
    EventPtr tts_interrupt_event;
    // The worker whose critical section guards the box; null: none.
    SpeechWorker* speech_worker = nullptr;
    // Where the monitor reads Ctrl (the process-wide source by default).
    std::shared_ptr<KeyState> keys;
    std::atomic<bool>* first_run_dialog_active = nullptr;
    std::atomic<bool>* post_update_speech_guard = nullptr;
    // Takes the update that waits to be offered (none when none waits).
    std::function<std::optional<PendingUpdate>()> take_pending_update;
    std::function<void(const PendingUpdate&)> show_new_version_dialog;
    std::function<void()> open_program_database;
    std::function<void()> reset_to_conversational_mode;
    PostToGui post_to_gui;
    // Runs the box; empty: ShowModal (tests put a failing one here).
    std::function<int(AccessibleMessageDialog&)> show_box;
    // How long the box waits for its spoken text.
    std::chrono::milliseconds speech_wait{2000};
};

// The texts of the question.
std::string first_run_title();
std::string first_run_question_text();
std::string first_run_key_hint();
// What is spoken: the title, ": ", the question, a blank and the key hint.
std::string first_run_spoken_text();

void ask_first_run_question(const FirstRunQuestionDependencies& deps);

}  // namespace vontra
