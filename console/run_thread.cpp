/*
 * Runs one body at a time on its own thread and tracks its end in a shared Run record. The thread
 * holds its own reference to that record, so the record outlives a detach, and the static calls
 * find it through the thread-local pointer.
 */
#include "console/run_thread.h"

namespace vontra {

RunThread::~RunThread() { join_for(std::chrono::milliseconds(2000)); }

thread_local std::shared_ptr<RunThread::Run> RunThread::this_thread_run_;

void RunThread::start(std::function<void()> body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Assigning over a joinable std::thread would terminate the process.
    if (thread_.joinable()) thread_.join();
    auto run = std::make_shared<Run>();
    run_ = run;
    thread_ = std::thread([run, body = std::move(body)] {
        this_thread_run_ = run;
        try {
            body();
        } catch (...) {
            // The body reports its own failures; nothing may escape a thread.
        }
        // Set before the event, so a waiter woken by it already finds the body done.
        run->body_done = true;
        run->done->set();
        this_thread_run_.reset();
    });
}

bool RunThread::is_alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return run_ && !run_->body_done && !run_->end_reported;
}

void RunThread::mark_end_reported() {
    if (this_thread_run_) this_thread_run_->end_reported = true;
}

bool RunThread::end_reported() { return this_thread_run_ && this_thread_run_->end_reported; }

bool RunThread::join_for(std::chrono::milliseconds limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return true;
    if (run_->done->wait_for(limit)) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

}  // namespace vontra
