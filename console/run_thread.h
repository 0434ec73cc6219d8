// The thread of one program run (RUN, CONT, a typed GOTO or GOSUB). The
// window keeps the last one to learn whether a run is still under way; a
// run counts as over once it has reported its end, even while its thread is
// still returning, so that the end report can close the window.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/sync.h"

namespace vontra {

class RunThread {
public:
    RunThread() = default;
    ~RunThread();
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    // Starts `body` on a new thread. The thread of an earlier run has
    // reported its end by then; it is joined first.
    void start(std::function<void()> body);
    // True from start() until the run reported its end or its body returned.
    bool is_alive() const;
    // On a run's own thread: its end has been reported (the window may
    // close). Elsewhere it does nothing.
    static void mark_end_reported();
    // On a run's own thread: whether its end has been reported.
    static bool end_reported();
    // Waits at most `limit` for the body to return, then joins the thread;
    // a thread still inside its body after that is detached. True when it
    // was joined (or none ran).
    bool join_for(std::chrono::milliseconds limit);

private:
    struct Run {
        std::atomic<bool> body_done{false};
        std::atomic<bool> end_reported{false};
        EventPtr done = make_event();
    };
    // The run of the calling thread (none on other threads).
    static thread_local std::shared_ptr<Run> this_thread_run_;
    // Starts come from the GUI thread (RUN) and the command loop (CONT, a
    // typed GOTO or GOSUB); the close asks from the GUI thread.
    mutable std::mutex mutex_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace vontra
