// The host's local date and time, as the machine's clock, TIME$ and DATE$
// and the temperature sensor read it. Readers take a LocalClock so that
// tests can put them at a fixed moment.
#pragma once

#include <functional>

namespace vontra {

struct LocalDateTime {
    int year = 2000;      // e.g. 2024
    int month = 1;        // 1-12
    int day = 1;          // 1-31
    int hour = 0;         // 0-23
    int minute = 0;       // 0-59
    int second = 0;       // 0-59
    int microsecond = 0;  // 0-999999
    int weekday = 0;      // 0 = Monday ... 6 = Sunday
};

// A source of the local date and time; an empty one means the host's clock.
using LocalClock = std::function<LocalDateTime()>;

// The host's local date and time now.
LocalDateTime local_now();

// Reads `clock`, or the host's clock when it is empty.
inline LocalDateTime read_clock(const LocalClock& clock) { return clock ? clock() : local_now(); }

}  // namespace vontra
