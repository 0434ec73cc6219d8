/*
 * Turns a clock reading into register values and simulates a temperature sensor whose state moves
 * on with each reading taken.
 */
#include "basic/ports.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "basic/random.h"

namespace vontra {

namespace ports {

RtcRegisters rtc_registers(const LocalDateTime& t) {
    // Microseconds become hundredths: 987654 gives 98.
    return {t.microsecond / 10000, t.hour, t.minute, t.second, t.month, t.day, t.year % 100, t.weekday};
}

}  // namespace ports

double round_to_tenth(double value) {
    if (!std::isfinite(value)) return value;
    // Formatting the exact binary value with one decimal rounds correctly;
    // reading the text back gives the double nearest to that decimal.
    char buffer[400];
    // The longest finite double needs 309 digits, a sign and one decimal, so 400 characters
    // suffice.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

VontraThermal::VontraThermal(LocalClock clock) : _current_temp_c(0.0), clock_(std::move(clock)) {
    // Done in the body because clock_ is initialized after _current_temp_c.
    _current_temp_c = _get_target_base();
}

double VontraThermal::_get_target_base() const {
    const int hour = read_clock(clock_).hour;
    const double step = std::numbers::pi / 12;
    // Peaks at 24.0 at 16:00 and bottoms at 19.0 at 4:00.
    return 21.5 + 2.5 * std::sin((hour - 10) * step);
}

void VontraThermal::_update_sensor() {
    const double target = _get_target_base();
    const double jitter = -0.05 + 0.1 * random_uniform();
    // Without jitter, 20.0 with target 24.0 becomes 20.2.
    _current_temp_c = _current_temp_c * 0.95 + (target + jitter) * 0.05;
}

double VontraThermal::get_tic() {
    _update_sensor();
    // The stored value stays unrounded, so small steps add up.
    return round_to_tenth(_current_temp_c);
}

double VontraThermal::get_tif() {
    _update_sensor();
    return round_to_tenth(_current_temp_c * 9 / 5 + 32);
}

}  // namespace vontra
