/*
 * Handles start-up chores without a SettingsStore: setting the working directory, finding the
 * start language and spotting a command-line flag. read_start_language parses the settings file
 * itself and, when the JSON is broken, turns to language_member_of_broken_settings.
 * SettingsStore::load_file uses the same scan, so a language found there also reaches the fresh
 * settings.
 */
#include "app/startup.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "lang/lang.h"
#include "lang/paths.h"

namespace vontra {

void enter_program_folder() {
    std::error_code ignored;
    std::filesystem::current_path(get_app_dir(), ignored);
}

std::string read_start_language(const std::filesystem::path& settings_file) {
    // Only a regular file is read: a FIFO in its place would hold the start.
    const OwnedFileContent file = read_owned_file(settings_file.string());
    if (file.status != OwnedFileContent::Status::READ) return "cs";
    try {
        const auto value = nlohmann::json::parse(file.content);
        if (!value.is_object()) return "cs";
        const auto it = value.find("language");
        if (it == value.end()) return "cs";
        // A value that is not a string is returned as its JSON text, so 5 gives "5" rather than
        // "cs".
        return it->is_string() ? it->get<std::string>() : it->dump();
    } catch (const nlohmann::json::exception&) {
        return language_member_of_broken_settings(file.content).value_or("cs");
    }
}

std::optional<std::string> language_member_of_broken_settings(std::string_view text) {
    static constexpr std::string_view kKey = "\"language\"";
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // In {"language": "en", the key is at 1, the colon at 11 and the quotes at 13 and 16, which
    // gives en. A match that does not fit moves the search on.
    for (size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        size_t i = at + kKey.size();
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        const size_t end = text.find('"', i + 1);
        if (end == std::string_view::npos) continue;
        const std::string_view code = text.substr(i + 1, end - i - 1);
        if (lang::is_language_code(code)) return std::string(code);
    }
    return std::nullopt;
}

bool has_post_update_flag(const std::vector<std::string>& args) {
    // Index 0 is skipped because it conventionally holds the program's own name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--post-update-focus") return true;
    }
    return false;
}

}  // namespace vontra
