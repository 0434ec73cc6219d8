// Program runs of the main window: the RUN start on the GUI thread, the
// CONT and jump starts on the command loop's thread, the run threads, the
// running-state reports and the end of a run, interrupt, pause, resume and
// "Clear memory", and the interpreter's callbacks that belong to runs.
#include <wx/textctrl.h>

#include <algorithm>
#include <thread>

#include "app/my_frame.h"
#include "basic/errors.h"
#include "basic/memory_map.h"
#include "console/run_rules.h"
#include "lang/lang.h"
#include "platform/clock.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

// Emulated memory cell that a program sets to silence the arrow keys' click.
constexpr int ARROW_CLICK_CELL = 51257;

bool is_blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// A daemon waiter: once the final speech has been spoken (at most `limit`),
// hands `follow_up` to the GUI thread. It holds only shared objects, and the
// poster drops the follow-up once the window is gone.
void after_speech(EventPtr spoken, std::chrono::milliseconds limit, PostToGui post, std::function<void()> follow_up) {
    std::thread([spoken, limit, post, follow_up] {
        spoken->wait_for(limit);
        post(follow_up);
    }).detach();
}

}  // namespace

// ---- Starts ----

void MyFrame::run_program(std::optional<long long> start_line) {
    if (virtual_screen_active) {
        _play_invalid_key_sound(*sound_queue);
        return;
    }
    if (interpreter_is_running) {
        wxCommandEvent none;
        on_interrupt_program(none);
        return;
    }
    const std::string editor_text = editor ? editor->GetValue().utf8_string() : std::string();
    if (is_blank(editor_text)) {
        notify(_("Program is empty.") + "\n");
        post_to_gui([this] { _prepare_gui_for_conversational_input(); });
        return;
    }
    if (settings.get_bool("announce_running_on_start", true)) {
        post_to_gui([this] { append_message(_("Running") + "\n"); });
        announce_and_wait(*tts_queue, _("Running"), std::chrono::milliseconds(500), *Clock::system());
    }
    _mode_before_run = active_mode.load();
    memory_map->poke(ARROW_CLICK_CELL, 0);
    interpreter_is_running = true;
    post_to_gui([this] { update_menu_state(); });
    _lock_window_for_run();
    if (inline_input_active) {
        // INPUT or line editing waits for a line: it is given up, and the
        // input line is free for the new run's own INPUT.
        conversational_input_aborted = true;
        line_edit_mode = false;
        input_event->set();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        inline_input_active = false;
    }
    SetFocus();

    std::optional<RunLines> lines =
        lines_to_run(editor_text, _interpreter_last_loaded_text, interpreter->program_lines_snapshot());
    if (!lines) {
        interpreter_is_running = false;
        post_to_gui([this] { update_menu_state(); });
        _enable_run_controls();
        notify(_("Nothing to run: No numbered lines found in the editor."));
        return;
    }
    if (lines->parsed_afresh) _interpreter_last_loaded_text = editor_text;

    try {
        interpreter->reset();
        interpreter->load_program(lines->lines);
    } catch (const std::exception& e) {
        // A program too large for the emulated memory: no run starts, and
        // the end-of-run handling gives the window back.
        _end_run_that_did_not_start(_f("ERROR: %s", error_message(e)));
        return;
    }

    if (start_line) {
        const std::optional<long long> position = position_of_line(interpreter->program_lines_snapshot(), *start_line);
        if (!position) {
            _end_run_that_did_not_start(_f("ERROR: Line %s does not exist.", *start_line));
            return;
        }
        interpreter->current_line_idx = *position;
    } else {
        interpreter->current_line_idx = 0;
    }

    post_to_gui([this] {
        if (output_text) output_text->Clear();
    });
    _reset_run_keyboard_state();
    program_is_paused_by_user = false;
    pause_event->set();
    interpreter->is_running = true;
    interpreter_is_running = true;
    _start_run_thread([this] { interpreter->_run_execution_loop(); });
}

void MyFrame::_trigger_run_from_thread(std::optional<long long> start_line) {
    post_to_gui([this, start_line] { run_program(start_line); });
}

void MyFrame::continue_program() {
    if (!interpreter->cont_is_possible) {
        DisplayOutputOptions message;
        message.own_line = true;
        _display_output(_("Can't continue."), message);
        if (active_mode.load() == "conversational") _display_output(_("Ready"), message);
        return;
    }
    _start_run_from_command_loop([this] { interpreter->resume_execution(); });
}

void MyFrame::_start_execution_from_current_pos() {
    _start_run_from_command_loop([this] { interpreter->_run_execution_loop(); });
}

void MyFrame::_start_run_from_command_loop(std::function<void()> body) {
    interpreter_is_running = true;
    post_to_gui([this] { update_menu_state(); });
    post_to_gui([this] { _lock_window_for_run(); });
    input_event->clear();
    input_result = std::nullopt;
    conversational_input_aborted = false;
    inline_input_active = false;
    line_edit_mode = false;
    post_to_gui([this] {
        if (input_field) input_field->Clear();
    });
    {
        std::lock_guard<std::mutex> lock(key_buffer_lock);
        last_key_pressed.clear();
    }
    // The held keys belong to the GUI thread's key handlers.
    post_to_gui([this] {
        pressed_arrows.clear();
        space_is_down = false;
    });
    post_to_gui([this] { SetFocus(); });
    program_is_paused_by_user = false;
    pause_event->set();
    _run_thread_started_by_command = true;
    _start_run_thread(std::move(body));
}

void MyFrame::_start_run_thread(std::function<void()> body) {
    interpreter_thread.start([this, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& e) {
            const std::string message = _f("Error: %s", error_message(e));
            post_to_gui([this, message] { append_message(message + "\n"); });
        }
        // A run that returned without reporting its end still ends, so the
        // window is given back.
        if (!RunThread::end_reported()) _set_interpreter_running_state(false, std::string("error"));
    });
}

void MyFrame::_lock_window_for_run() {
    if (input_field) input_field->Disable();
    if (editor) editor->Disable();
    if (output_text) output_text->Disable();
}

void MyFrame::_enable_run_controls() {
    if (input_field) input_field->Enable();
    if (editor) editor->Enable();
    if (output_text) output_text->Enable();
}

void MyFrame::_reset_run_keyboard_state() {
    {
        std::lock_guard<std::mutex> lock(key_buffer_lock);
        last_key_pressed.clear();
    }
    pressed_arrows.clear();
    space_is_down = false;
}

void MyFrame::_end_run_that_did_not_start(const std::string& message) {
    // As for a missing start line: shown, spoken (waited for at most 3 s),
    // then the end of a run that failed.
    interpreter_is_running = false;
    interpreter->is_running = false;
    post_to_gui([this, message] { append_message(message + "\n"); });
    announce_and_wait(*tts_queue, message, std::chrono::milliseconds(3000), *Clock::system());
    post_to_gui([this] { _set_interpreter_running_state_on_main_thread(false, std::string("error")); });
}

// ---- Running state and the end of a run ----

void MyFrame::_set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason) {
    if (!is_running) RunThread::mark_end_reported();
    post_to_gui([this, is_running, reason] { _set_interpreter_running_state_on_main_thread(is_running, reason); });
}

void MyFrame::_set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason) {
    if (!state) _flush_lprint_buffer();
    interpreter_is_running = state;
    if (close_after_stop) {
        close_after_stop = false;
        inline_input_active = false;
        _enable_run_controls();
        Close();
        return;
    }
    if (reason == "interrupted" && inline_input_active) {
        inline_input_active = false;
        input_event->set();
    }
    std::string interrupted;
    if (reason == "interrupted") {
        try {
            interrupted = interrupt_text(interpreter->current_line_idx, interpreter->program_lines_snapshot());
        } catch (...) {
            interrupted = _("Program interrupted by user.");
        }
    }
    AfterRunSettings after;
    after.after_run_action = settings.get_string("after_run_action", "startup_screen");
    after.set_conversational_after_run = settings.get_bool("set_conversational_after_run", true);
    after.startupaction = settings.get_string("startupaction", "conversational");
    const RunStatePlan plan = plan_running_state(reason, interrupted, after);

    active_mode = plan.conversational ? std::string("conversational") : _mode_before_run.load();
    if (!state) {
        // Nothing waits for a typed line once the run is over. (The start
        // report leaves the flag alone: the run's first INPUT may hold the
        // input line already; the starts gave up any older holder.)
        inline_input_active = false;
        line_edit_mode = false;
        conversational_input_aborted = false;
    }
    if (!plan.show.empty()) append_message(plan.show);
    if (!plan.speak.empty()) {
        if (plan.follow_up == RunStatePlan::FollowUp::NONE) {
            speak(plan.speak);
        } else {
            EventPtr spoken = make_event();
            tts_queue->put(msg::SPEAK_BLOCKING{plan.speak, kNeutralPitchPeriod, spoken});
            if (plan.follow_up == RunStatePlan::FollowUp::CLOSE) {
                // The window stays locked until it closes; should the close
                // not happen (the save prompt is cancelled), it is usable.
                after_speech(spoken, std::chrono::milliseconds(5000), gui_poster(), [this] {
                    _unlock_window_after_run();
                    Close();
                });
                return;
            }
            const std::string screen = plan.start_screen;
            after_speech(spoken, std::chrono::milliseconds(5000), gui_poster(), [this, screen] {
                if (screen == "menu") {
                    on_show_app_menu(nullptr);
                } else {
                    on_open_program_database(nullptr);
                }
            });
        }
    }
    if (!state) _unlock_window_after_run();
}

void MyFrame::_unlock_window_after_run() {
    _shift_is_down = false;
    _held_action_keys.clear();
    space_is_down = false;
    pressed_arrows.clear();
    active_braille_keys.clear();
    _enable_run_controls();
    if (input_field) input_field->Clear();
    if (active_mode.load() == "editor") {
        if (editor) editor->SetFocus();
    } else if (input_field) {
        input_field->SetFocus();
    }
    update_menu_state();
    // Lines typed ahead of the run may go now.
    interactive_state->command_lines.wake();
}

// ---- Interrupt, pause, resume, clear memory ----

void MyFrame::on_interrupt_program(wxCommandEvent&) {
    if (!interpreter_is_running && !interpreter->_is_running) return;
    interpreter->stop();
    pause_event->set();
    tts_interrupt_event->set();
    input_event->set();
    // An interrupted run is no longer paused.
    program_is_paused_by_user = false;
}

void MyFrame::on_pause_program() {
    if (!interpreter_is_running || program_is_paused_by_user) return;
    program_is_paused_by_user = true;
    pause_event->clear();
    speak(_("Paused. Press any key to continue."));
    post_to_gui([this] { update_menu_state(); });
}

void MyFrame::on_resume_program() {
    if (!interpreter_is_running || !program_is_paused_by_user) return;
    program_is_paused_by_user = false;
    pause_event->set();
    play_key_click(*sound_queue);
    post_to_gui([this] { update_menu_state(); });
}

void MyFrame::on_clear_memory(wxCommandEvent&) {
    memory_map->clear();
    const std::string text = _("RAM has been cleared.") + "\n";
    if (interpreter_is_running) {
        // The program goes on: no "Ready", no return to the prompt.
        notify(text, {}, AnnounceAfter::none);
    } else {
        notify(text, [this] { _reset_to_conversational_mode(); });
    }
}

bool MyFrame::_defer_close_while_running() {
    if (!interpreter_thread.is_alive()) return false;
    close_after_stop = true;
    interpreter->stop();
    pause_event->set();
    tts_interrupt_event->set();
    // A waiting INPUT gives up: woken without a line.
    if (inline_input_active) input_event->set();
    return true;
}

// ---- The interpreter's callbacks of runs ----

void MyFrame::_clear_program_display() {
    post_to_gui([this] {
        _editor_last_saved_text.clear();
        _editor_dirty = false;
        current_program_filename.reset();
        if (editor) editor->Clear();
    });
}

void MyFrame::_update_editor_display() {
    std::string text;
    for (const auto& [number, line] : interpreter->program_lines_snapshot()) {
        if (!text.empty()) text += "\n";
        text += line.to_text();
    }
    post_to_gui([this, text] { _update_editor_on_main_thread(text); });
}

void MyFrame::_update_editor_on_main_thread(const std::string& program_text) {
    if (!editor) return;
    const long caret = editor->GetInsertionPoint();
    editor->SetValue(wxString::FromUTF8(program_text));
    editor->SetInsertionPoint(std::min(caret, editor->GetLastPosition()));
}

}  // namespace vontra
