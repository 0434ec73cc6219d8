/*
 * Two time sources behind one interface: one really blocks the thread, the other moves a stored
 * time to the deadline at once. In virtual time a wait goes through run_due(), which runs
 * scheduled actions on the waiting thread, so an action may set the very event being waited for.
 */
#include "platform/clock.h"

#include <thread>

namespace vontra {

namespace {

class SystemClock : public Clock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }

    bool wait_until(Event* event, time_point deadline) override {
        if (!event) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        auto left = deadline - std::chrono::steady_clock::now();
        // A deadline already past does not block, yet an event set by then still counts.
        if (left <= duration::zero()) return event->is_set();
        return event->wait_for(left);
    }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::time_point ManualClock::now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

bool ManualClock::run_due(time_point until, Event* event) {
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (event && event->is_set()) return true;
            auto it = actions_.begin();
            if (it == actions_.end() || it->first > until) {
                // Time never runs backwards, even for a deadline already behind it.
                if (until > now_) now_ = until;
                return false;
            }
            if (it->first > now_) now_ = it->first;
            // Taken out of the map before it runs, so an action that itself waits on this clock is
            // not started twice.
            action = std::move(it->second);
            actions_.erase(it);
        }
        action();  // outside the lock: an action may read or schedule
    }
}

bool ManualClock::wait_until(Event* event, time_point deadline) { return run_due(deadline, event); }

void ManualClock::advance(duration d) { run_due(now() + d, nullptr); }

void ManualClock::schedule(duration after, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    actions_.emplace(now_ + after, std::move(action));
}

}  // namespace vontra
