/*
 * Turns server.json into the base address that the other addresses are built on. load_base_url
 * reads the file and keeps the result in one global guarded by a mutex; base_url hands out copies
 * and does the loading itself when nothing has been kept yet. The builders stack on each other,
 * from url through interpreter_url to programs_url, so a newly loaded base reaches them on their
 * next call.
 */
#include "platform/server_address.h"

#include <fstream>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/codepoints.h"
#include "lang/paths.h"

namespace vontra::server {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_base_url;

std::string_view trim_blank(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string read_base_url(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string(DEFAULT_BASE_URL);
    // With exceptions turned off, broken JSON gives a discarded value, which the is_object test
    // below turns into the default.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object() || !json.contains("base_url") || !json["base_url"].is_string()) {
        return std::string(DEFAULT_BASE_URL);
    }
    std::string_view base = json["base_url"].get_ref<const std::string&>();
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // A host is needed, and nothing that would change what the paths
    // appended to it mean.
    const bool usable = starts_with_ascii_nocase(base, "https://") && base.size() > 8 &&
                        base.find_first_of("?# \t\r\n\\") == std::string_view::npos;
    return usable ? std::string(base) : std::string(DEFAULT_BASE_URL);
}

void load_base_url() {
    std::string base = read_base_url(get_app_path("server.json"));
    // The file is read before the lock is taken, so other threads wait only for the move.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_base_url = std::move(base);
}

std::string base_url() {
    {
        // The lock must end with this block: load_base_url takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_base_url) return *g_base_url;
    }
    load_base_url();
    std::lock_guard<std::mutex> lock(g_mutex);
    return *g_base_url;
}

std::string url(std::string_view path) { return base_url() + std::string(path); }

std::string interpreter_url(std::string_view name) { return url("/vontra/interpreter/") + std::string(name); }

std::string programs_url() { return interpreter_url("programs/"); }

std::string resolve_program_address(std::string_view address) {
    address = trim_blank(address);
    if (starts_with_ascii_nocase(address, "http://") || starts_with_ascii_nocase(address, "https://")) {
        return std::string(address);
    }
    while (!address.empty() && address.front() == '/') address.remove_prefix(1);
    // programs_url already ends with "/", so "/games/a.txt" and "games/a.txt" give the same
    // address.
    return programs_url() + std::string(address);
}

}  // namespace vontra::server
