/*
 * Resolves the program's folder, on which get_app_path builds: an override that is set wins, else
 * the executable's folder counts.
 */
#include "lang/paths.h"

#include <mutex>
#include <system_error>

namespace vontra {
namespace {

std::mutex g_app_dir_mutex;
std::filesystem::path g_app_dir_override;

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the working directory stands in.
    if (ec || exe.empty()) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace

std::filesystem::path get_app_dir() {
    {
        std::lock_guard<std::mutex> lock(g_app_dir_mutex);
        if (!g_app_dir_override.empty()) return g_app_dir_override;
    }
    // Found once, on first need, so a later change of the working directory does not move it.
    static const std::filesystem::path dir = executable_dir();
    return dir;
}

std::filesystem::path get_app_path(std::string_view relative_path) { return get_app_dir() / relative_path; }

void set_app_dir(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(g_app_dir_mutex);
    g_app_dir_override = dir;
}

}  // namespace vontra
