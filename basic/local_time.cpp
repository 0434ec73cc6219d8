/*
 * Takes the system clock once and splits that one reading into local calendar fields and
 * microseconds, so both describe the same moment.
 */
#include "basic/local_time.h"

#include <chrono>
#include <ctime>

namespace vontra {

LocalDateTime local_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    LocalDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
    // A clock set before 1970 gives a negative remainder: -1 becomes 999999.
    t.microsecond = static_cast<int>(micros < 0 ? micros + 1000000 : micros);
    t.weekday = (tm.tm_wday + 6) % 7;  // tm counts from Sunday
    return t;
}

}  // namespace vontra
