// The first-start question (app/first_run_question.h) with the window's
// state and steps.
#include "app/first_run_question.h"
#include "app/my_frame.h"

namespace vontra {

// Leaves keys, show_box and speech_wait at their defaults, so the question reads the process-wide
// key source, uses ShowModal and has a speech wait of 2000 ms.
FirstRunQuestionDependencies MyFrame::first_run_question_dependencies() {
    FirstRunQuestionDependencies d;
    d.window = this;
    d.settings = &settings;
    d.save_settings = [this] { _save_settings(); };
    d.apply_settings = [this] { _apply_settings(); };
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    // Null when there is no worker; the box then runs without a critical section.
    d.speech_worker = tts_worker.get();
    d.first_run_dialog_active = &_first_run_dialog_active;
    d.post_update_speech_guard = &_post_update_speech_guard;
    d.take_pending_update = [this] { return _take_pending_update(); };
    d.show_new_version_dialog = [this](const PendingUpdate& update) {
        _show_new_version_dialog(update.candidate_version, update.installer_url);
    };
    d.open_program_database = [this] { on_open_program_database(nullptr); };
    d.reset_to_conversational_mode = [this] { _reset_to_conversational_mode(); };
    d.post_to_gui = gui_poster();
    return d;
}

// The exchange empties the member as it reads it, so a waiting update is handed out once: a second
// call returns nothing until another is stored.
std::optional<PendingUpdate> MyFrame::_take_pending_update() {
    auto pending = std::exchange(_pending_update_args, std::nullopt);
    if (!pending) return std::nullopt;
    return PendingUpdate{pending->first, pending->second};
}

// The bundle is a temporary that lives until the question returns; the work posted from there
// keeps its own copies.
void MyFrame::_show_first_run_dialog() { ask_first_run_question(first_run_question_dependencies()); }

}  // namespace vontra
