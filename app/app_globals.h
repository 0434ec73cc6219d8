// Program-wide constants, fixed at start-up and never changed.
#pragma once

// _KAMENICKY_INDICATOR_BYTES lives beside the code page it belongs to.
#include "basic/kamenicky.h"

namespace vontra {

// The program's version: stored as `last_run_version`, shown in About,
// sent with `app_start` and compared by the update checks.
inline constexpr const char* APP_VERSION = "1.8";

}  // namespace vontra
