#include "console/run_thread.h"

namespace vontra {

RunThread::~RunThread() { join_for(std::chrono::milliseconds(2000)); }

void RunThread::start(std::function<void()> body) {
    if (thread_.joinable()) thread_.join();
    auto run = std::make_shared<Run>();
    run_ = run;
    EventPtr registered = make_event();
    thread_ = std::thread([run, registered, body = std::move(body)] {
        // The body may ask is_current_thread() at once: wait until the
        // thread's id has been noted.
        registered->wait();
        try {
            body();
        } catch (...) {
            // The body reports its own failures; nothing may escape a thread.
        }
        run->body_done = true;
        run->done->set();
    });
    run->id = thread_.get_id();
    registered->set();
}

bool RunThread::is_alive() const { return run_ && !run_->body_done && !run_->end_reported; }

bool RunThread::is_current_thread() const { return run_ && std::this_thread::get_id() == run_->id; }

void RunThread::mark_end_reported() {
    if (run_) run_->end_reported = true;
}

bool RunThread::join_for(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    if (run_->done->wait_for(limit)) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

}  // namespace vontra
