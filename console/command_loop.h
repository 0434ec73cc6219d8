// The command loop of the interactive mode: the body of a long-lived thread
// that greets the user once the start screen is over, then runs each typed
// line through the interpreter on its own thread, prints pending LPRINT
// output and restores the prompt.
//
// It is window-free: the window gives it the shared state, the interpreter's
// entry points and the GUI-thread steps it posts (the prompt, console
// writes, closing the application) as functions.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/interactive_state.h"
#include "core/messages.h"
#include "core/sync.h"
#include "platform/clock.h"

namespace vontra {

// How long the command loop waits: the pause after the start screen and
// the longest wait for a pre-announcement.
struct CommandLoopTimings {
    std::chrono::milliseconds startup_pause{500};
    std::chrono::milliseconds pre_announce_wait{4000};
};

class CommandLoop {
public:
    using Task = std::function<void()>;
    struct Dependencies {
        std::shared_ptr<InteractiveState> state;
        // Set when the start screen is over.
        EventPtr startup_done_event;
        std::shared_ptr<TtsQueue> tts_queue;
        // The start pause and the pre-announcement's wait (the system clock when empty).
        std::shared_ptr<Clock> clock;
        // Runs a task on the GUI thread later, in the order posted; drops it
        // once the window is gone.
        std::function<void(Task)> post_to_gui;

        // The interpreter on this thread. run_command may raise BasicShutdown.
        std::function<void(const std::string& command)> run_command;
        // The interpreter's own _is_running.
        std::function<bool()> interpreter_running;
        // Whether a run thread was started since the last call (CONT, a typed
        // GOTO or GOSUB); reading it forgets it.
        std::function<bool()> take_run_thread_started;

        // Shows and speaks a console text on this thread (the window's
        // _display_output): waits until it has been spoken unless `nonblocking`.
        std::function<void(const std::string& text, bool nonblocking)> display_output;
        // Prints pending LPRINT output (this thread).
        std::function<void()> flush_lprint_buffer;

        // GUI-thread steps that the loop posts.
        std::function<void(bool announce_ready)> prepare_prompt;  // _prepare_gui_for_conversational_input
        std::function<void()> quit_app;  // _quit_app_from_interpreter

        // Start-up: the setting startupaction (read when the loop starts),
        // the restart flag, the post-update guard and the display name.
        std::function<std::string()> startup_action;
        bool is_post_update_restart = false;
        std::function<bool()> post_update_speech_guard;
        std::function<std::string()> app_name;
    };

    using Timings = CommandLoopTimings;

    explicit CommandLoop(Dependencies deps, Timings timings = {});
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // Starts the loop's thread.
    void start();
    // Asks the loop to end and wakes it; waits at most `limit` for the
    // thread. A thread still inside a command then is left to end on its own:
    // it holds only shared objects and checks the request after every wait.
    void stop(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
    bool is_alive() const;

    // The thread body: the start, then one pass for each typed line.
    void conversational_loop();

private:
    // The loop's data and steps; the thread keeps it alive by itself.
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::thread thread_;
};

}  // namespace vontra
