// The time source of the audio layer and the sound worker. Waits go through
// the clock so that tests can run them in virtual time: ManualClock jumps to
// a wait's deadline at once and runs the actions scheduled on the way.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/sync.h"

namespace vontra {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual time_point now() = 0;
    // Waits until `deadline`, or until `event` (when given) is set. True when
    // the event is set, false when the deadline came first.
    virtual bool wait_until(Event* event, time_point deadline) = 0;

    // The steady clock of the process, shared by everyone who needs real time.
    static std::shared_ptr<Clock> system();
};

// Virtual time for tests: now() only moves when a wait moves it.
class ManualClock : public Clock {
public:
    time_point now() override;
    bool wait_until(Event* event, time_point deadline) override;

    // Moves the time forward by `d`, running the actions due on the way.
    void advance(duration d);
    // Runs `action` once the virtual time reaches now() + `after`.
    void schedule(duration after, std::function<void()> action);

private:
    // Runs every action due by `until` in time order; stops early (returning
    // true) when `event` becomes set, with the time at that action.
    bool run_due(time_point until, Event* event);

    std::mutex mutex_;
    time_point now_{};
    std::multimap<time_point, std::function<void()>> actions_;
};

}  // namespace vontra
