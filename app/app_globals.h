// Program-wide constants, fixed at start-up and never changed.
#pragma once

#include <array>
#include <cstdint>

namespace vontra {

// The program's version: stored as `last_run_version`, shown in About,
// sent with `app_start` and compared by the update checks.
inline constexpr const char* APP_VERSION = "1.8";

// Bytes that mark a fetched text as Kamenický (for the decoder of the
// text viewer).
inline constexpr std::array<std::uint8_t, 15> _KAMENICKY_INDICATOR_BYTES = {
    128, 133, 134, 136, 138, 143, 145, 146, 150, 155, 158, 159, 164, 166, 169,
};

}  // namespace vontra
