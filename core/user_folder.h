// The per-user data folder, where settings.json and ram.dat live.
#pragma once

#include <string>

namespace vontra {

// The per-user data folder, created (with its parents) when missing:
// $APPDATA/Kelbin/VontraBasicInterpreter when APPDATA is set, else
// $XDG_CONFIG_HOME (or ~/.config)/Kelbin/VontraBasicInterpreter.
// Failing to create it is not an error here; writing into it reports.
std::string get_base_config_dir();

}  // namespace vontra
