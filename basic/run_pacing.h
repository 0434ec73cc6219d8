// Pacing of the run loop: chunks of CHUNK_SIZE steps, at most TARGET_IPS
// steps a second, without spinning a core.
//
// The pacer keeps an absolute deadline that moves on by one chunk period
// after every chunk. When the run is ahead of it by at least MIN_SLEEP the
// thread sleeps until the deadline; shorter leads are gathered over the next
// chunks into one sleep, so the thread wakes fewer than 250 times a second
// instead of eight thousand (every wake-up costs CPU time of its own). A
// sleep that wakes late is made up by the next chunks, which keeps the
// average rate exact even when a loaded machine wakes the thread a few
// milliseconds late; only a lag beyond MAX_CATCH_UP (a chunk that printed, a
// pause) is forgiven instead of made up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vontra {

class RunPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int CHUNK_SIZE = 5;
    static constexpr int TARGET_IPS = 40000;
    static constexpr double TARGET_SECONDS_PER_CHUNK = static_cast<double>(CHUNK_SIZE) / TARGET_IPS;
    static constexpr Clock::duration CHUNK_PERIOD =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1'000'000 * CHUNK_SIZE / TARGET_IPS));
    static constexpr Clock::duration MIN_SLEEP = std::chrono::milliseconds(4);
    static constexpr Clock::duration MAX_CATCH_UP = std::chrono::milliseconds(8);

    // The clock and the sleep; tests put a fake clock here. Empty members
    // mean the steady clock and std::this_thread::sleep_until.
    std::function<Clock::time_point()> now;
    std::function<void(Clock::time_point)> sleep_until;

    // False lifts the pacing (benchmarks compare the engine's raw speed).
    bool enabled = true;

    // At the start of a run.
    void begin() { deadline_ = read_clock(); }

    // After every chunk: waits out the chunk's share of time when ahead.
    void after_chunk() {
        if (!enabled) return;
        deadline_ += CHUNK_PERIOD;
        const Clock::time_point t = read_clock();
        if (t > deadline_ + MAX_CATCH_UP) {
            deadline_ = t;
        } else if (deadline_ - t >= MIN_SLEEP) {
            sleep();
        }
    }

    // At the end of a run: the lead that had not yet reached MIN_SLEEP is
    // waited out, so that a run takes at least its share of time.
    void finish() {
        if (enabled && read_clock() < deadline_) sleep();
    }

private:
    Clock::time_point read_clock() const { return now ? now() : Clock::now(); }
    void sleep() const {
        if (sleep_until)
            sleep_until(deadline_);
        else
            std::this_thread::sleep_until(deadline_);
    }

    Clock::time_point deadline_{};
};

}  // namespace vontra
