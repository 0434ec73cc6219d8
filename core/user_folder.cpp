/*
 * Builds the data folder's path from the first usable environment variable, an empty one counting
 * as unset, and tries to create it on every call.
 */
#include "core/user_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vontra {

std::string get_base_config_dir() {
    fs::path base;
    if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata) {
        base = appdata;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME the result is relative, "./.config", and depends on the working directory.
        base = fs::path(home && *home ? home : ".") / ".config";
    }
    const fs::path folder = base / "Kelbin" / "VontraBasicInterpreter";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder.string();
}

}  // namespace vontra
