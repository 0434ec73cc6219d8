// The emulated machine's I/O port space: the port map with its live ports
// (the real-time clock, the Braille keyboard rows, the power strobe), and the
// simulated temperature sensor VontraThermal.
#pragma once

#include <array>

#include "basic/local_time.h"

namespace vontra {

namespace ports {

constexpr int PORT_COUNT = 65536;

constexpr int RTC_100TH = 0x90;     // hundredths; reading it takes the latch
constexpr int RTC_FIRST = 0x90;     // $90-$97: the clock registers
constexpr int RTC_LAST = 0x97;
constexpr int BKB_ROW0 = 0x89;      // Braille keyboard rows
constexpr int BKB_ROW1 = 0x8A;
constexpr int BKB_ROW2 = 0x8C;
constexpr int INPUT_BUFFER_FIRST = 0xA8;  // analogue inputs, CTS, ring: read 0
constexpr int INPUT_BUFFER_LAST = 0xAF;
constexpr int PWR_STB_FIRST = 0xB8;  // power strobe: switches the machine off
constexpr int PWR_STB_LAST = 0xBF;
constexpr int RTC_STATUS = 0x290;    // reads 0: no clock interrupts

// The clock registers $90-$97 from one reading, in port order: hundredths,
// hour, minute, second, month, day, year modulo 100, weekday (0 = Monday).
using RtcRegisters = std::array<int, 8>;
RtcRegisters rtc_registers(const LocalDateTime& t);

// A port number reduced to 0-65535 (the non-negative remainder: -1 is $FFFF).
inline int reduce_port(long long port) {
    long long r = port % PORT_COUNT;
    return static_cast<int>(r < 0 ? r + PORT_COUNT : r);
}
// A port value reduced to a byte (256 is 0, -1 is 255).
inline int reduce_byte(long long value) {
    long long r = value % 256;
    return static_cast<int>(r < 0 ? r + 256 : r);
}

inline bool is_power_strobe(int port) { return port >= PWR_STB_FIRST && port <= PWR_STB_LAST; }
inline bool is_keyboard_row(int port) { return port == BKB_ROW0 || port == BKB_ROW1 || port == BKB_ROW2; }

}  // namespace ports

// The machine's built-in temperature sensor, read by TIC and TIF. Its
// reading drifts toward a target that follows the hour of the day, with a
// small jitter drawn from the process-wide generator that RND uses.
class VontraThermal {
public:
    // Starts at the target of the current hour of `clock` (the host's clock
    // when empty).
    explicit VontraThermal(LocalClock clock = {});

    // One update, then the reading in degrees Celsius to one decimal.
    double get_tic();
    // One update, then the reading in degrees Fahrenheit to one decimal.
    double get_tif();

    // The target for the current hour: 21.5 + 2.5 sin((h - 10) pi/12).
    double _get_target_base() const;
    // Moves the reading 5 % of the way to the target plus jitter.
    void _update_sensor();

    double _current_temp_c;

private:
    LocalClock clock_;
};

// `value` rounded to the nearest multiple of 0.1, an exact tie going to the
// even last digit.
double round_to_tenth(double value);

}  // namespace vontra
