/*
 * Runs command lines one at a time on the loop's thread and passes the prompt and the quitting to
 * the GUI thread as posted tasks. After the start-up steps it takes a line, runs it, has the next
 * prompt prepared where one is due, and lets the GUI catch up before it takes another. The
 * `stopping` flag is shared with stop(): the waits look at it every 50 ms or are woken, and once
 * it is set nothing more is posted.
 */
#include "console/command_loop.h"

#include <algorithm>

#include "basic/errors.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

struct CommandLoop::Impl {
    Dependencies deps;
    Timings timings;
    std::atomic<bool> stopping{false};
    EventPtr stop_event = make_event();
    std::atomic<bool> alive{false};
    EventPtr done = make_event();

    InteractiveState& state() { return *deps.state; }

    void post(Task task) {
        if (deps.post_to_gui && !stopping) deps.post_to_gui(std::move(task));
    }
    void post_prompt(bool announce_ready) {
        // The task holds a copy of the callback and no pointer to the loop, so it can still run
        // after the loop has gone.
        post([prompt = deps.prepare_prompt, announce_ready] {
            if (prompt) prompt(announce_ready);
        });
    }

    // Waits for `event` at most `limit`, or until the loop is asked to end.
    bool wait_event(Event& event, Clock::duration limit) {
        // The deadline is fixed once and waited for in slices, so that a stop is noticed within
        // about 50 ms: a limit of 120 ms becomes 50, 50 and 20. False means either the time-out or
        // a stop.
        const auto deadline = deps.clock->now() + limit;
        while (!stopping) {
            const auto slice = std::min(deadline, deps.clock->now() + std::chrono::milliseconds(50));
            if (deps.clock->wait_until(&event, slice)) return true;
            if (deps.clock->now() >= deadline) return false;
        }
        return false;
    }
    bool wait_event_forever(Event& event) {
        while (!stopping) {
            if (event.wait_for(std::chrono::milliseconds(50))) return true;
        }
        return false;
    }

    void startup() {
        if (deps.startup_done_event && !wait_event_forever(*deps.startup_done_event)) return;
        // The pause waits on the stop event, so that stop() cuts it short.
        deps.clock->wait_until(stop_event.get(), deps.clock->now() + timings.startup_pause);
        if (stopping) return;
        const std::string action = deps.startup_action ? deps.startup_action() : std::string("conversational");
        state().suppress_startup_ready = false;
        // After a restart by the installer, or when the start action is the menu or the catalog,
        // the name and "Ready" are left out; the prompt is prepared all the same.
        if (!deps.is_post_update_restart && action != "menu" && action != "catalog" && deps.display_output) {
            const std::string name = deps.app_name ? deps.app_name() : std::string();
            const bool nonblocking = deps.post_update_speech_guard && deps.post_update_speech_guard();
            deps.display_output(name + "\n" + _("Ready"), nonblocking);
        }
        post_prompt(false);
    }

    void speak_pre_announcement() {
        std::optional<std::string> pre = state()._conversational_pre_announce.load();
        // Cleared before it is looked at, so that a text is used for one command only, even when
        // there is no queue to speak it.
        state()._conversational_pre_announce = std::nullopt;
        if (!pre || pre->empty() || !deps.tts_queue) return;
        EventPtr spoken = make_event();
        deps.tts_queue->put(msg::SPEAK_BLOCKING{*pre, kNeutralPitchPeriod, spoken});
        wait_event(*spoken, timings.pre_announce_wait);
    }

    bool run_typed_line(const std::string& command) {
        InteractiveState& st = state();
        if (command.empty()) {
            post_prompt(true);
            return true;
        }
        const std::string cmd_upper = to_upper(strip_space(command));
        // GOTO and GOSUB count here only without a target, so "GOTO 100" is not among these words,
        // whereas RUN counts with or without an argument.
        const bool exact_run_word = cmd_upper == "RUN" || cmd_upper == "CONT" || cmd_upper == "GOTO" ||
                                    cmd_upper == "GOSUB" || starts_with(cmd_upper, "RUN ");
        const bool suppress_ready_announcement =
            cmd_upper == "CONT" || cmd_upper == "RUN" || starts_with(cmd_upper, "RUN ");

        // Waited for up to its limit, so that the announcement is heard before the command's own
        // output.
        speak_pre_announcement();

        try {
            if (deps.run_command) deps.run_command(command);
        } catch (const BasicShutdown&) {
            // Caught ahead of the general handlers, so that a shutdown is not shown as an error.
            // The quitting is left to the GUI thread, and false ends the loop.
            post([quit = deps.quit_app] {
                if (quit) quit();
            });
            return false;
        } catch (const std::exception& e) {
            show_error(error_message(e));
        } catch (...) {
            show_error("");
        }
        // Closing the window stops a command under way: nothing more of it
        // may touch the window.
        if (stopping) return false;
        // Reached after a failed command too; an error of the flush itself is shown and the prompt
        // still follows.
        try {
            if (deps.flush_lprint_buffer) deps.flush_lprint_buffer();
        } catch (const std::exception& e) {
            show_error(error_message(e));
        }

        // A run thread started by CONT or a typed GOTO/GOSUB may not have
        // marked the interpreter running yet; its start counts as running.
        const bool run_started = deps.take_run_thread_started && deps.take_run_thread_started();
        if ((deps.interpreter_running && deps.interpreter_running()) || run_started) {
            st.interpreter_is_running = true;
        } else if (!exact_run_word) {
            // After one of the exact run words the flag keeps its value even if nothing is running
            // yet; any other command, such as PRINT, clears it.
            st.interpreter_is_running = false;
        }
        if (cmd_upper == "CONT" && st.interpreter_is_running) return true;
        if (st.line_edit_mode) return true;
        // PRINT with nothing running gives true, so "Ready" is announced. "RUN 100" gives false,
        // and so does a "GOTO 100" that has started a run.
        post_prompt(!(suppress_ready_announcement || st.interpreter_is_running));
        return true;
    }

    // An error that escaped a command is shown and spoken: the user would
    // otherwise hear only the "Ready" that follows it.
    void show_error(const std::string& what) {
        if (deps.display_output) deps.display_output(_f("Error: %s", what), false);
    }

    void wait_for_gui() {
        if (!deps.post_to_gui) return;
        EventPtr reached = make_event();
        // The marker is posted behind the tasks already sent, so its event shows that they have
        // been handled, provided the GUI runs them in order. During a stop it is not posted, and
        // the wait below ends at once.
        post([reached] { reached->set(); });
        wait_event_forever(*reached);
    }

    void loop() {
        startup();
        // The prompt step of the start runs before the first command, so
        // that it cannot undo what that command sets up (INPUT's hold).
        wait_for_gui();
        InteractiveState& st = state();
        // While INPUT holds the line or a program runs, typed lines are not taken as commands.
        auto may_take = [&st] { return !st.inline_input_active && !st.interpreter_is_running; };
        while (!stopping) {
            std::optional<std::string> line = st.command_lines.wait_take(may_take, stopping);
            if (!line) break;
            if (!run_typed_line(*line)) break;
            wait_for_gui();
        }
    }
};

CommandLoop::CommandLoop(Dependencies deps, Timings timings) : impl_(std::make_shared<Impl>()) {
    impl_->deps = std::move(deps);
    impl_->timings = timings;
    // The loop uses the clock and the state without null checks, so missing ones are filled in
    // here.
    if (!impl_->deps.clock) impl_->deps.clock = Clock::system();
    if (!impl_->deps.state) impl_->deps.state = std::make_shared<InteractiveState>();
}

CommandLoop::~CommandLoop() { stop(); }

void CommandLoop::start() {
    if (thread_.joinable() || impl_->alive) return;
    // Set before the thread starts, so that is_alive() is true as soon as start() returns and a
    // second start() does nothing.
    impl_->alive = true;
    // The thread keeps its own share of the Impl, so its data stays valid if stop() has to detach
    // it.
    thread_ = std::thread([impl = impl_] {
        impl->loop();
        impl->alive = false;
        impl->done->set();
    });
}

void CommandLoop::stop(std::chrono::milliseconds limit) {
    // The flag is set before the wake-ups, so that a waiter they rouse already sees it.
    impl_->stopping = true;
    impl_->stop_event->set();
    impl_->deps.state->command_lines.wake();
    if (!thread_.joinable()) return;
    // A command that does not return within the limit must not hold up the caller, so its thread
    // is then left to end by itself.
    if (impl_->done->wait_for(limit)) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool CommandLoop::is_alive() const { return impl_->alive; }

void CommandLoop::conversational_loop() { impl_->loop(); }

}  // namespace vontra
