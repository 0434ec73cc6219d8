/*
 * Chooses by language which display name and data file the program uses, and reads pronunciation
 * tables. get_language_file_path only builds and probes paths; load_pronunciation_table does the
 * reading and reports file and JSON failures in its result. The sort locale stands apart from
 * both: it is process-wide state, changed through setlocale.
 */
#include "lang/language_files.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "lang/json_error.h"
#include "lang/lang.h"
#include "lang/paths.h"

namespace vontra {

bool _CZECH_LOCALE_OK = false;

std::string get_app_name() {
    const std::string code = lang::get_language();
    if (code == "cs") return "Překladač Vontra Basicu";
    if (code == "es") return "Traductor Vontra Basic";
    if (code == "sk") return "Prekladač Vontra Basicu";
    return "Vontra Basic Interpreter";
}

std::filesystem::path get_language_file_path(std::string_view base_name, std::string_view lang,
                                             std::string_view extension) {
    auto path_for = [&](std::string_view code) {
        // For "braille", "sk" and "json" this builds "braille_sk.json".
        std::string name(base_name);
        name.append("_").append(code).append(".").append(extension);
        return get_app_path(name);
    };
    // With an error code, exists answers false for a path it cannot examine instead of throwing,
    // so the next choice is tried.
    std::error_code ec;
    const auto czech = path_for("cs");
    if (!lang::is_language_code(lang)) return czech;
    const auto own = path_for(lang);
    if (std::filesystem::exists(own, ec)) return own;
    if (std::filesystem::exists(czech, ec)) return czech;
    return own;
}

bool _init_czech_locale_for_sort() {
    static const char* const names[] = {
        "", "cs_CZ.UTF-8", "cs_CZ.utf8", "cs_CZ", "cs-CZ", "Czech_Czech Republic.1250", "Czech_Czechia.1250",
        "czech", "Czech",
    };
    // A refused name leaves the collation locale unchanged, so the loop can simply try the next.
    for (const char* name : names) {
        if (std::setlocale(LC_COLLATE, name) != nullptr) return true;
    }
    return false;
}

PronunciationTable load_pronunciation_table(const std::filesystem::path& path) {
    PronunciationTable table;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        table.error = std::strerror(errno);
        return table;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // Parsing throws before the map gets its first entry, so malformed text leaves it empty.
        const auto value = nlohmann::json::parse(text);
        if (!value.is_object()) {
            table.error = "the table is not a JSON object";
            return table;
        }
        for (const auto& [key, spoken] : value.items()) {
            if (spoken.is_string()) table.map.emplace(key, spoken.get<std::string>());
        }
    } catch (const nlohmann::json::exception& e) {
        table.error = json_error_text(e);
    }
    return table;
}

}  // namespace vontra
