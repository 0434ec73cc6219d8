#include "console/delayed_calls.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <wx/timer.h>

namespace vontra {

namespace {

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<ManualClock>& virtual_clock() {
    static std::shared_ptr<ManualClock> clock;
    return clock;
}

}  // namespace

// A one-shot toolkit timer that hands its expiry to a function.
class DelayedCalls::Timer : public wxTimer {
public:
    explicit Timer(std::function<void()> on_expiry) : on_expiry_(std::move(on_expiry)) {}
    void Notify() override { on_expiry_(); }

private:
    std::function<void()> on_expiry_;
};

struct DelayedCalls::Call {
    std::function<void()> work;
    std::unique_ptr<Timer> timer;  // none under virtual time
    bool done = false;
};

DelayedCalls::DelayedCalls() {
    std::lock_guard<std::mutex> lock(clock_mutex());
    clock_ = virtual_clock();
}

DelayedCalls::~DelayedCalls() {
    for (auto& call : calls_)
        if (call->timer) call->timer->Stop();
}

void DelayedCalls::call_later(std::chrono::milliseconds delay, std::function<void()> work) {
    forget_finished();
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    // Runs the call once; it stays in the list (done) until the next
    // call_later, so that no timer is destroyed inside its own expiry.
    // The list holds the only owner: a call whose DelayedCalls is gone has
    // expired.
    auto run = [weak = std::weak_ptr<Call>(call)] {
        const auto c = weak.lock();
        if (!c || c->done) return;
        c->done = true;
        try {
            if (c->work) c->work();
        } catch (...) {
        }
    };
    if (clock_) {
        clock_->schedule(delay, std::move(run));
    } else {
        call->timer = std::make_unique<Timer>(std::move(run));
        call->timer->StartOnce(static_cast<int>(std::max<std::chrono::milliseconds::rep>(delay.count(), 1)));
    }
    calls_.push_back(std::move(call));
}

void DelayedCalls::cancel_all() {
    // Marked and stopped, not destroyed: one of them may be running now.
    for (auto& call : calls_) {
        call->done = true;
        if (call->timer) call->timer->Stop();
    }
}

std::size_t DelayedCalls::pending() const {
    std::size_t n = 0;
    for (const auto& call : calls_)
        if (!call->done) ++n;
    return n;
}

Clock::time_point DelayedCalls::now() const { return clock_ ? clock_->now() : std::chrono::steady_clock::now(); }

void DelayedCalls::forget_finished() {
    // A call that is running now was marked done before its work began; its
    // timer is kept for as long as the work runs.
    for (auto it = calls_.begin(); it != calls_.end();) {
        if ((*it)->done && !((*it)->timer && (*it)->timer->IsRunning()) && it->use_count() == 1)
            it = calls_.erase(it);
        else
            ++it;
    }
}

DelayedCalls::ScopedVirtualTime::ScopedVirtualTime(std::shared_ptr<ManualClock> clock) {
    std::lock_guard<std::mutex> lock(clock_mutex());
    previous_ = std::exchange(virtual_clock(), std::move(clock));
}

DelayedCalls::ScopedVirtualTime::~ScopedVirtualTime() {
    std::lock_guard<std::mutex> lock(clock_mutex());
    virtual_clock() = std::move(previous_);
}

}  // namespace vontra
