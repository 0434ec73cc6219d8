// The program's version: stored as `last_run_version`, shown in About,
// sent with `app_start` and compared by the update checks.
#pragma once

namespace vontra {

inline constexpr const char* APP_VERSION = "1.8";

}  // namespace vontra
