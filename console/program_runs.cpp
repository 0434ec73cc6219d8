#include "console/program_runs.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <thread>

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "console/console_output.h"
#include "console/field_focus.h"
#include "console/lprint_printer.h"
#include "console/run_rules.h"
#include "console/virtual_screen.h"
#include "lang/lang.h"
#include "lang/language_files.h"
#include "platform/clock.h"
#include "speech/cue_sounds.h"
#include "speech/program_output.h"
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

ProgramRuns::ProgramRuns(Dependencies deps) : deps_(std::move(deps)) {}

ProgramRuns::~ProgramRuns() = default;

// ---- Starts ----

void ProgramRuns::run_program(std::optional<long long> start_line) {
    InteractiveState& s = *deps_.state;
    if (s.virtual_screen_active) {
        _play_invalid_key_sound(*deps_.sound_queue);
        return;
    }
    if (s.interpreter_is_running) {
        on_interrupt_program();
        return;
    }
    const std::string editor_text = deps_.editor ? deps_.editor->GetValue().utf8_string() : std::string();
    if (is_blank(editor_text)) {
        deps_.speech->notify(_("Program is empty.") + "\n");
        deps_.post_to_gui([this] { _prepare_gui_for_conversational_input(); });
        return;
    }
    // A run: a job of its own that fails is heard again.
    if (deps_.printer) deps_.printer->new_print_period();
    if (deps_.settings->get_bool("announce_running_on_start", true)) {
        deps_.post_to_gui([this] { deps_.console->append_message(_("Running") + "\n"); });
        announce_and_wait(*deps_.tts_queue, _("Running"), std::chrono::milliseconds(500), *Clock::system());
    }
    _mode_before_run = deps_.get_active_mode();
    deps_.memory_map->poke(ARROW_CLICK_CELL, 0);
    s.interpreter_is_running = true;
    deps_.post_to_gui([this] { deps_.update_menu_state(); });
    _lock_window_for_run();
    if (s.inline_input_active) {
        // INPUT or line editing waits for a line: it is given up, and the
        // input line is free for the new run's own INPUT.
        s.conversational_input_aborted = true;
        s.line_edit_mode = false;
        s.input_event->set();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.inline_input_active = false;
    }
    if (deps_.window) deps_.window->SetFocus();

    std::optional<RunLines> lines =
        lines_to_run(editor_text, deps_.interpreter_last_loaded_text(), interpreter().program_lines_snapshot());
    if (!lines) {
        s.interpreter_is_running = false;
        deps_.post_to_gui([this] { deps_.update_menu_state(); });
        _enable_run_controls();
        deps_.speech->notify(_("Nothing to run: No numbered lines found in the editor."));
        return;
    }
    if (lines->parsed_afresh) deps_.set_interpreter_last_loaded_text(editor_text);

    try {
        interpreter().reset();
        interpreter().load_program(lines->lines);
    } catch (const std::exception& e) {
        // A program too large for the emulated memory: no run starts, and
        // the end-of-run handling gives the window back.
        _end_run_that_did_not_start(_f("ERROR: %s", error_message(e)));
        return;
    }

    if (start_line) {
        const std::optional<long long> position = position_of_line(interpreter().program_lines_snapshot(), *start_line);
        if (!position) {
            _end_run_that_did_not_start(_f("ERROR: Line %s does not exist.", *start_line));
            return;
        }
        interpreter().current_line_idx = *position;
    } else {
        interpreter().current_line_idx = 0;
    }

    deps_.post_to_gui([this] {
        if (deps_.output_text) deps_.output_text->Clear();
    });
    _reset_run_keyboard_state();
    program_is_paused_by_user = false;
    deps_.pause_event->set();
    interpreter().is_running = true;
    s.interpreter_is_running = true;
    _start_run_thread([this] { interpreter()._run_execution_loop(); });
}

void ProgramRuns::_trigger_run_from_thread(std::optional<long long> start_line) {
    deps_.post_to_gui([this, start_line] { run_program(start_line); });
}

void ProgramRuns::continue_program() {
    if (!interpreter().cont_is_possible) {
        DisplayOutputOptions message;
        message.own_line = true;
        deps_.output->_display_output(_("Can't continue."), message);
        if (deps_.get_active_mode() == "conversational") deps_.output->_display_output(_("Ready"), message);
        return;
    }
    _start_run_from_command_loop([this] { interpreter().resume_execution(); });
}

void ProgramRuns::_start_execution_from_current_pos() {
    _start_run_from_command_loop([this] { interpreter()._run_execution_loop(); });
}

void ProgramRuns::_start_run_from_command_loop(std::function<void()> body) {
    InteractiveState& s = *deps_.state;
    s.interpreter_is_running = true;
    deps_.post_to_gui([this] { deps_.update_menu_state(); });
    deps_.post_to_gui([this] { _lock_window_for_run(); });
    s.input_event->clear();
    s.input_result = std::nullopt;
    s.conversational_input_aborted = false;
    s.inline_input_active = false;
    s.line_edit_mode = false;
    deps_.clear_pending_key();
    // The held keys belong to the GUI thread's key handlers.
    deps_.post_to_gui([this] { deps_.reset_held_arrows(); });
    deps_.post_to_gui([this] {
        if (deps_.window) deps_.window->SetFocus();
    });
    program_is_paused_by_user = false;
    deps_.pause_event->set();
    _run_thread_started_by_command = true;
    _start_run_thread(std::move(body));
}

void ProgramRuns::_start_run_thread(std::function<void()> body) {
    interpreter_thread.start([this, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& e) {
            const std::string message = _f("Error: %s", error_message(e));
            deps_.post_to_gui([this, message] { deps_.console->append_message(message + "\n"); });
        }
        // A run that returned without reporting its end still ends, so the
        // window is given back.
        if (!RunThread::end_reported()) _set_interpreter_running_state(false, std::string("error"));
    });
}

void ProgramRuns::_lock_window_for_run() {
    // What the input line held before the run is given up: the run's
    // INPUT begins on an empty line. (A key typed after the run's start
    // goes to the key sink, not here.)
    if (deps_.input_field) deps_.input_field->Clear();
    run_locked_window_ = true;
    if (deps_.input_field) deps_.input_field->Disable();
    if (deps_.editor) deps_.editor->Disable();
    if (deps_.output_text) deps_.output_text->Disable();
}

void ProgramRuns::_enable_run_controls() {
    run_locked_window_ = false;
    if (deps_.input_field) deps_.input_field->Enable();
    if (deps_.editor) deps_.editor->Enable();
    if (deps_.output_text) deps_.output_text->Enable();
}

void ProgramRuns::_reset_run_keyboard_state() {
    deps_.clear_pending_key();
    deps_.reset_held_arrows();
}

void ProgramRuns::_end_run_that_did_not_start(const std::string& message) {
    // As for a missing start line: shown, spoken (waited for at most 3 s),
    // then the end of a run that failed.
    deps_.state->interpreter_is_running = false;
    interpreter().is_running = false;
    deps_.post_to_gui([this, message] { deps_.console->append_message(message + "\n"); });
    announce_and_wait(*deps_.tts_queue, message, std::chrono::milliseconds(3000), *Clock::system());
    deps_.post_to_gui([this] { _set_interpreter_running_state_on_main_thread(false, std::string("error")); });
}

// ---- Running state and the end of a run ----

void ProgramRuns::_set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason) {
    if (!is_running) RunThread::mark_end_reported();
    deps_.post_to_gui(
        [this, is_running, reason] { _set_interpreter_running_state_on_main_thread(is_running, reason); });
}

void ProgramRuns::_set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason) {
    InteractiveState& s = *deps_.state;
    if (!state) deps_.printer->_flush_lprint_buffer();
    s.interpreter_is_running = state;
    if (close_after_stop) {
        close_after_stop = false;
        s.inline_input_active = false;
        _enable_run_controls();
        deps_.close_window();
        return;
    }
    if (reason == "interrupted" && s.inline_input_active) {
        s.inline_input_active = false;
        s.input_event->set();
    }
    std::string interrupted;
    if (reason == "interrupted") {
        try {
            interrupted = interrupt_text(interpreter().current_line_idx, interpreter().program_lines_snapshot());
        } catch (...) {
            interrupted = _("Program interrupted by user.");
        }
    }
    AfterRunSettings after;
    after.after_run_action = deps_.settings->get_string("after_run_action", "startup_screen");
    after.set_conversational_after_run = deps_.settings->get_bool("set_conversational_after_run", true);
    after.startupaction = deps_.settings->get_string("startupaction", "conversational");
    const RunStatePlan plan = plan_running_state(reason, interrupted, after);

    deps_.set_active_mode(plan.conversational ? std::string("conversational") : _mode_before_run.load());
    if (!state) {
        // Nothing waits for a typed line once the run is over. (The start
        // report leaves the flag alone: the run's first INPUT may hold the
        // input line already; the starts gave up any older holder.)
        s.inline_input_active = false;
        s.line_edit_mode = false;
        s.conversational_input_aborted = false;
    }
    if (!plan.show.empty()) deps_.console->append_message(plan.show);
    if (!plan.speak.empty()) {
        if (plan.follow_up == RunStatePlan::FollowUp::NONE) {
            deps_.speech->speak(plan.speak);
        } else {
            EventPtr spoken = make_event();
            deps_.tts_queue->put(msg::SPEAK_BLOCKING{plan.speak, kNeutralPitchPeriod, spoken});
            if (plan.follow_up == RunStatePlan::FollowUp::CLOSE) {
                // The window stays locked until it closes; should the close
                // not happen (the save prompt is cancelled), it is usable.
                after_speech(spoken, std::chrono::milliseconds(5000), deps_.post_to_gui, [this] {
                    _unlock_window_after_run();
                    deps_.close_window();
                });
                return;
            }
            const std::string screen = plan.start_screen;
            after_speech(spoken, std::chrono::milliseconds(5000), deps_.post_to_gui, [this, screen] {
                if (screen == "menu") {
                    deps_.show_app_menu();
                } else {
                    deps_.open_program_database();
                }
            });
        }
    }
    if (!state) _unlock_window_after_run();
}

void ProgramRuns::focus_field_of_active_mode() {
    if (deps_.get_active_mode() == "editor") {
        if (deps_.editor) deps_.editor->SetFocus();
    } else {
        focus_keeping_caret(deps_.input_field);
    }
}

void ProgramRuns::_unlock_window_after_run() {
    deps_.release_held_keys();
    const bool was_locked = run_locked_window_;
    _enable_run_controls();
    // An answer begun for an INPUT that the run's end abandoned is dropped.
    // A listing locks nothing: what the user typed meanwhile stays.
    if (was_locked && deps_.input_field) deps_.input_field->Clear();
    focus_field_of_active_mode();
    deps_.update_menu_state();
    // Lines typed ahead of the run may go now.
    deps_.state->command_lines.wake();
}

// ---- Interrupt, pause, resume, clear memory ----

void ProgramRuns::on_interrupt_program() {
    if (!deps_.state->interpreter_is_running && !interpreter()._is_running) return;
    interpreter().stop();
    deps_.pause_event->set();
    deps_.tts_interrupt_event->set();
    deps_.state->input_event->set();
    // An interrupted run is no longer paused.
    program_is_paused_by_user = false;
}

void ProgramRuns::on_pause_program() {
    if (!deps_.state->interpreter_is_running || program_is_paused_by_user) return;
    program_is_paused_by_user = true;
    deps_.pause_event->clear();
    deps_.speech->speak(_("Paused. Press any key to continue."));
    deps_.post_to_gui([this] { deps_.update_menu_state(); });
}

void ProgramRuns::on_resume_program() {
    if (!deps_.state->interpreter_is_running || !program_is_paused_by_user) return;
    program_is_paused_by_user = false;
    deps_.pause_event->set();
    play_key_click(*deps_.sound_queue);
    deps_.post_to_gui([this] { deps_.update_menu_state(); });
}

void ProgramRuns::on_clear_memory() {
    deps_.memory_map->clear();
    const std::string text = _("RAM has been cleared.") + "\n";
    if (deps_.state->interpreter_is_running) {
        // The program goes on: no "Ready", no return to the prompt.
        deps_.speech->notify(text, {}, AnnounceAfter::none);
    } else {
        deps_.speech->notify(text, [this] { _reset_to_conversational_mode(); });
    }
}

bool ProgramRuns::_defer_close_while_running() {
    if (!interpreter_thread.is_alive()) return false;
    close_after_stop = true;
    interpreter().stop();
    deps_.pause_event->set();
    deps_.tts_interrupt_event->set();
    // A waiting INPUT gives up: woken without a line.
    if (deps_.state->inline_input_active) deps_.state->input_event->set();
    return true;
}

// ---- The interactive prompt ----

void ProgramRuns::_prepare_gui_for_conversational_input(bool announce_ready) {
    InteractiveState& s = *deps_.state;
    if (s.suppress_startup_ready.exchange(false)) announce_ready = false;
    if (announce_ready) {
        deps_.console->append_message(_("Ready") + "\n");
        deps_.speech->speak(_("Ready"));
    }
    // The input line is not cleared here: Enter emptied it when it took
    // the last line, and what the user has typed since is kept. A user who
    // went to the editor meanwhile (F6 during the greeting or a command)
    // keeps typing there.
    if (!s.interpreter_is_running) focus_field_of_active_mode();
    // While a run is in progress the input line may be its INPUT's; the
    // end of the run gives it back.
    if (!s.interpreter_is_running) {
        s.inline_input_active = false;
        s.line_edit_mode = false;
    }
    s.command_lines.wake();
}

void ProgramRuns::_reset_to_conversational_mode(bool speak_mode) {
    deps_.set_active_mode(std::string("conversational"));
    deps_.update_menu_state();
    _prepare_gui_for_conversational_input();
    if (speak_mode) deps_.speech->speak(_("Interactive mode"));
}

void ProgramRuns::_prepare_gui_for_line_edit(const std::string& line_text) {
    deps_.speech->speak(line_text);
    deps_.post_to_gui([this, line_text] {
        wxTextCtrl* field = deps_.input_field;
        if (!field) return;
        // Focused first: GTK selects an entry's whole text when it takes
        // the focus. Then the line, followed by whatever the user typed
        // after EDIT's Enter, with the caret at the end and nothing selected.
        field->SetFocus();
        field->SetValue(wxString::FromUTF8(line_text) + field->GetValue());
        field->SetInsertionPointEnd();
    });
    deps_.state->inline_input_active = true;
    deps_.state->line_edit_mode = true;
}

void ProgramRuns::type_command_for_user(const std::string& command, const std::string& pre_announcement) {
    deps_.console->simple_append(command + "\n");
    deps_.state->_conversational_pre_announce = pre_announcement;
    deps_.state->command_lines.push(command);
}

void ProgramRuns::on_program_list() {
    if (deps_.state->virtual_screen_active) {
        deps_.virtual_screen->_report_cursor_position();
        return;
    }
    if (deps_.state->interpreter_is_running || deps_.get_active_mode() != "conversational") return;
    type_command_for_user("LIST", _("Listing"));
}

void ProgramRuns::on_program_cont() {
    if (deps_.state->interpreter_is_running || deps_.state->virtual_screen_active) return;
    type_command_for_user("CONT", _("Resuming"));
}

void ProgramRuns::on_program_dir() {
    if (deps_.state->interpreter_is_running || deps_.state->virtual_screen_active ||
        deps_.get_active_mode() != "conversational")
        return;
    type_command_for_user("DIR", _("Disk directory"));
}

// ---- The command loop ----

void ProgramRuns::_start_command_loop() {
    if (command_loop) return;
    CommandLoop::Dependencies d;
    d.state = deps_.state;
    d.startup_done_event = deps_.startup_done_event;
    d.tts_queue = deps_.tts_queue;
    d.post_to_gui = deps_.post_to_gui;
    d.run_command = [this](const std::string& command) {
        // A typed command: a job of its own that fails is heard again.
        if (deps_.printer) deps_.printer->new_print_period();
        // A program loader waits until the command is done with the interpreter.
        std::lock_guard<std::mutex> lock(deps_.state->interpreter_command_lock);
        interpreter().run_command(command);
    };
    d.interpreter_running = [this] { return interpreter()._is_running.load(); };
    d.take_run_thread_started = [this] { return _run_thread_started_by_command.exchange(false); };
    // The loop's own texts (the welcome, errors) are messages: each on a
    // line of its own.
    d.display_output = [output = deps_.output](const std::string& text, bool nonblocking) {
        DisplayOutputOptions options;
        options.nonblocking = nonblocking;
        options.own_line = true;
        output->_display_output(text, options);
    };
    d.flush_lprint_buffer = [printer = deps_.printer] { printer->_flush_lprint_buffer(); };
    d.prepare_prompt = [this](bool announce_ready) { _prepare_gui_for_conversational_input(announce_ready); };
    d.quit_app = deps_.quit_app;
    d.startup_action = [settings = deps_.settings] { return settings->get_string("startupaction", "conversational"); };
    d.is_post_update_restart = deps_.is_post_update_restart;
    d.post_update_speech_guard = deps_.post_update_speech_guard;
    d.app_name = [] { return get_app_name(); };
    command_loop = std::make_unique<CommandLoop>(std::move(d));
    command_loop->start();
}

void ProgramRuns::_stop_command_loop() {
    // The interpreter has been asked to stop: a command under way ends, and
    // so does a run, whose thread is joined before the workers go.
    // Speech or a sound that a command or the run waits for is cut.
    deps_.tts_interrupt_event->set();
    if (command_loop) command_loop->stop();
    interpreter_thread.join_for(std::chrono::milliseconds(2000));
}

// ---- INPUT ----

std::vector<std::string> ProgramRuns::_get_user_input(const std::optional<std::string>& initial_prompt,
                                                      const std::vector<InputVarInfo>& varinfolist) {
    std::call_once(user_input_made_, [this] {
        UserInputCollector::Dependencies d;
        d.state = deps_.state;
        d.tts_queue = deps_.tts_queue;
        d.interpreter_running = [this] {
            VontraInterpreter* interpreter = deps_.interpreter();
            return interpreter && interpreter->_is_running.load();
        };
        d.pitch_period = [this] {
            VontraInterpreter* interpreter = deps_.interpreter();
            return interpreter ? interpreter->pitch_period.load() : kNeutralPitchPeriod;
        };
        d.post_to_gui = deps_.post_to_gui;
        d.enable_input_field = [this](bool enable) {
            if (deps_.input_field) deps_.input_field->Enable(enable);
        };
        d.focus_input_field = [this] { focus_keeping_caret(deps_.input_field); };
        d.simple_append = [this](const std::string& text) { deps_.console->simple_append(text); };
        // "Please re-type": a message, on a line of its own.
        d.display_output = [output = deps_.output](const std::string& text, int pitch) {
            DisplayOutputOptions options;
            options.pitch = pitch;
            options.own_line = true;
            output->_display_output(text, options);
        };
        user_input_ = std::make_unique<UserInputCollector>(std::move(d));
    });
    return user_input_->_get_user_input(initial_prompt, varinfolist);
}

}  // namespace vontra
