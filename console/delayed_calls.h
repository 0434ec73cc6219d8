// The one-shot delayed calls of a window: each runs once on the GUI thread
// after its delay, unless the object that armed it is gone by then. A
// window's component or a dialog owns one DelayedCalls as a member, so that
// nothing it arms can run after it has been destroyed. Every call is a
// timer of its own: a later call never cancels or moves an earlier one.
// It lives here, in the lowest folder that knows the toolkit, so that every
// window subsystem above can use it.
//
//     DelayedCalls later_;  // a member of the dialog
//     later_.call_later(150ms, [queue, text] { queue->put(msg::SPEAK_PURGE{text}); });
//
// The calls are the toolkit's one-shot timers, or, while a test has put a
// ManualClock in place (ScopedVirtualTime) when the object is made, actions
// of that clock: they run when the test advances it on the GUI thread.
// GUI thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include "platform/clock.h"

namespace vontra {

class DelayedCalls {
public:
    DelayedCalls();
    ~DelayedCalls();  // cancels every call that has not run
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Runs `work` once, `delay` from now. A work that throws is ignored.
    void call_later(std::chrono::milliseconds delay, std::function<void()> work);
    // Cancels every call that has not run yet.
    void cancel_all();
    // The calls armed and not yet run or cancelled.
    std::size_t pending() const;
    // The time the delays count in: the steady clock, or the test's virtual
    // time. A call armed `d` from now runs no earlier than now() + d.
    Clock::time_point now() const;

    // Tests: DelayedCalls made while one of these lives run in the virtual
    // time of `clock`.
    class ScopedVirtualTime {
    public:
        explicit ScopedVirtualTime(std::shared_ptr<ManualClock> clock);
        ~ScopedVirtualTime();
        ScopedVirtualTime(const ScopedVirtualTime&) = delete;
        ScopedVirtualTime& operator=(const ScopedVirtualTime&) = delete;

    private:
        std::shared_ptr<ManualClock> previous_;
    };

private:
    class Timer;
    struct Call;

    void forget_finished();

    std::shared_ptr<ManualClock> clock_;
    std::list<std::shared_ptr<Call>> calls_;
};

}  // namespace vontra
