// The program's display name, the language data files beside the program
// (pronunciation and Braille tables, the Czech ones standing in for a
// language without its own) and the collation locale of sorted lists.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vontra {

// The program's display name for the current language.
std::string get_app_name();

// The data file "<base_name>_<lang>.<extension>" in the program's folder
// when it exists, else the Czech one when that exists, else the language's
// own path (on which the reader then fails and which its warning names).
// A code that is not two lower-case letters is an unknown language: its
// data files are the Czech ones, and it never becomes part of a path.
std::filesystem::path get_language_file_path(std::string_view base_name, std::string_view lang,
                                             std::string_view extension = "json");

// Sets the collation category (LC_COLLATE only: numbers never follow the
// locale) to the first name the system accepts, the user's default locale
// first, then the Czech names. True when one was accepted.
bool _init_czech_locale_for_sort();
// Whether _init_czech_locale_for_sort succeeded at start-up; the sorted
// lists use the collation when true, an accent-folded key otherwise.
extern bool _CZECH_LOCALE_OK;

// Character (or short text) to the text spoken in its place.
using PronunciationMap = std::unordered_map<std::string, std::string>;

struct PronunciationTable {
    PronunciationMap map;          // empty when the table could not be loaded
    std::optional<std::string> error;  // why it could not be loaded
};
// Reads a pronunciation table: UTF-8 text holding one JSON object from text
// to spoken text. A missing or unreadable file, malformed JSON or a value
// that is no object gives an empty map and the reason; members whose value
// is not a text are skipped.
PronunciationTable load_pronunciation_table(const std::filesystem::path& path);

}  // namespace vontra
