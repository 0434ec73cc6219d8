// The state that the GUI thread, the command loop, INPUT and the run
// threads share about the input line and the run in progress. The main
// window owns it through a shared_ptr, so that a worker that outlives the
// window (a thread still blocked in a wait) only touches live objects.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/shared_value.h"
#include "core/sync.h"

namespace vontra {

// Lines typed in the interactive mode, waiting for the command loop in the
// order they were typed. A line typed while the loop is busy waits its turn
// here instead of being dropped.
class CommandLines {
public:
    // Any thread: adds a line and wakes the loop.
    void push(std::string line);
    // Any thread: wakes the loop so that it looks at its conditions again
    // (a run ended, the input line was given back).
    void wake();
    // The command loop: waits until a line is waiting and `may_take()` says
    // it can be run, then takes it. Empty when `stopping` became true.
    // `may_take` is looked at again on every wake-up and, while a line
    // waits, at least every `recheck`, since the flags it reads change on
    // other threads. With no line waiting it sleeps until push() or wake().
    std::optional<std::string> wait_take(const std::function<bool()>& may_take, const std::atomic<bool>& stopping,
                                         std::chrono::milliseconds recheck = std::chrono::milliseconds(100));
    // Drops every waiting line; returns how many there were.
    std::size_t clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> lines_;
};

struct InteractiveState {
    // A typed line, or a wake-up, has been handed over to whoever waits for
    // it in the input line (INPUT).
    EventPtr input_event = make_event();
    // The handed-over line; written before input_event is set.
    Shared<std::optional<std::string>> input_result;
    // Lines for the command loop.
    CommandLines command_lines;

    // The input line belongs to INPUT or to line editing.
    std::atomic<bool> inline_input_active{false};
    // An INPUT is under way, from its first prompt until it returns. Unlike
    // inline_input_active, which the virtual screen takes away while it is
    // open, this stays true while the INPUT waits.
    std::atomic<bool> input_in_progress{false};
    // The input line holds a program line prepared by EDIT.
    std::atomic<bool> line_edit_mode{false};
    // A program run or a listing is in progress.
    std::atomic<bool> interpreter_is_running{false};
    // The next wake-up of input_event carries no typed line.
    std::atomic<bool> conversational_input_aborted{false};
    // The next prompt step leaves out "Ready" once (start screen as start action).
    std::atomic<bool> suppress_startup_ready{false};
    // What a menu command wants spoken before the command it typed runs.
    Shared<std::optional<std::string>> _conversational_pre_announce;
    // The virtual screen (review mode) is open: it holds the run and the
    // input line, and the commands that would change the console wait.
    std::atomic<bool> virtual_screen_active{false};
    // Held by the command loop while a typed command runs in the
    // interpreter, and by a program loader while it resets and loads the
    // interpreter, so that neither changes it under the other. Never taken
    // on the GUI thread (a command may wait for it).
    std::mutex interpreter_command_lock;
};

}  // namespace vontra
