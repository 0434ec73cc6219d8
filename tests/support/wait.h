// The tests' one bounded wait: until a condition holds or a generous limit
// has passed. The limit only bounds a wait that fails, so that a slow or
// busy machine passes too; a test never waits without one, and never
// sleeps for a guessed time instead of waiting for what it checks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vontra::testing {

// How long a wait may last before it counts as failed.
inline constexpr std::chrono::milliseconds kWaitLimit{10'000};

// Runs `between` (when given; else sleeps a millisecond) and then looks at
// `done`, until `done()` holds or `limit` has passed; true when it holds.
// `between` is how a waiting test lets others work: the toolkit's event
// pump for window tests (support/gui_app.h: pump_until).
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit,
                       const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (between) between();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!between) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vontra::testing
