/*
 * Reads a JSON Braille table into lookup maps at construction and then answers chords from those
 * maps. The load joins wx_key_map with key_to_dot_map into dot_of_key_, so that process_chord gets
 * from a key code to its dot in one step. The sorted dots form a lookup string, searched among the
 * prefixes first and then in the mode in force. A prefix chord types nothing: apply_prefix records
 * its effect in state, temp_state or ctrl_once, which later chords read.
 */
#include "input/braille_input_handler.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/codepoints.h"
#include "lang/json_error.h"
#include "lang/lang.h"

namespace vontra {
namespace {

using nlohmann::json;

constexpr std::string_view kSpacePrefix = "SPACE+";

// A table that cannot be used: reported through the handler's failure
// report, the handler staying empty. Every other fault of the file is a
// plain runtime_error that leaves the construction.
struct UnusableTable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string read_table_text(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw UnusableTable(std::strerror(ENOENT));
    // Tested before the open, because on some platforms a directory opens like a file and fails
    // only when it is read.
    if (std::filesystem::is_directory(status)) throw std::runtime_error(std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(std::strerror(errno));
    if (!is_valid_utf8(text)) throw std::runtime_error(_("The file is not valid UTF-8 text."));
    return text;
}

// `value` as an object whose values are all texts; `name` names it in the
// error.
template <typename Map>
Map texts_of(const json& value, const std::string& name) {
    if (!value.is_object()) throw std::runtime_error(_f("the member '%s' is not an object", name));
    Map map;
    for (const auto& [key, text] : value.items()) {
        if (!text.is_string()) throw std::runtime_error(_f("the value of '%s' in '%s' is not a text", key, name));
        map.emplace(key, text.template get<std::string>());
    }
    return map;
}

int key_code_of(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a minus sign but no plus sign, so one leading plus is stepped over:
    // "+65" gives 65. "65x" fails because the parse ends before `last`, and a number too large for
    // int fails through `ec`.
    if (first != last && *first == '+') ++first;
    int code = 0;
    const auto [end, ec] = std::from_chars(first, last, code);
    if (ec != std::errc() || end != last || first == last) {
        throw std::runtime_error(_f("the key code '%s' of wx_key_map is not a decimal integer", text));
    }
    return code;
}

// The upper-case mode: every alphabetic character of `lower` upper-cased by
// the simple mapping, so that it stays one character.
BrailleInputHandler::ChordMap upper_case_of(const BrailleInputHandler::ChordMap& lower) {
    BrailleInputHandler::ChordMap upper;
    for (const auto& [chord, character] : lower) {
        if (character.empty()) continue;
        std::size_t pos = 0;
        const char32_t cp = next_code_point(character, pos);
        // `pos` short of the end means more than one character. Such texts, and digits or
        // punctuation, get no entry, so their chords type nothing while UPPERCASE is in force.
        if (pos != character.size() || !is_letter(cp)) continue;
        upper.emplace(chord, utf8_of(to_upper(cp)));
    }
    return upper;
}

}  // namespace

BrailleInputHandler::BrailleInputHandler(const std::filesystem::path& table_path,
                                         std::shared_ptr<SoundQueue> sound_queue, FailureReport report)
    : sound_queue_(std::move(sound_queue)) {
    try {
        _load_table(table_path);
    } catch (const UnusableTable& e) {
        if (report) report(_f("ERROR: Failed to load or process the Braille table file: %s", e.what()));
        // _load_table fills the maps in place and can fail as late as its last loop, so what it
        // had stored is dropped here. InputLine::active_braille takes an empty wx_key_map as the
        // sign that ordinary keys should be used.
        key_to_dot_map_.clear();
        wx_key_map_.clear();
        modes_.clear();
        prefixes_.clear();
        dot_of_key_.clear();
    }
}

void BrailleInputHandler::_load_table(const std::filesystem::path& table_path) {
    const std::string text = read_table_text(table_path);
    json table;
    try {
        table = json::parse(text);
    } catch (const json::exception& e) {
        throw UnusableTable(json_error_text(e));
    }
    if (!table.is_object()) throw std::runtime_error(_("the table is not a JSON object"));
    // Checked before the first access, since operator[] on a non-const json object would add a
    // missing member as null instead of reporting it.
    for (const char* name : {"key_to_dot_map", "wx_key_map", "modes", "prefixes"}) {
        if (!table.contains(name)) throw UnusableTable(_f("the table has no member '%s'", name));
    }

    key_to_dot_map_ = texts_of<decltype(key_to_dot_map_)>(table["key_to_dot_map"], "key_to_dot_map");
    // Two spellings of one code meet in the same entry, and the later one in string order wins:
    // "+65" sorts before "65", so the name given for "65" stays.
    for (auto& [code, name] : texts_of<std::map<std::string, std::string>>(table["wx_key_map"], "wx_key_map")) {
        wx_key_map_[key_code_of(code)] = std::move(name);
    }
    const json& modes = table["modes"];
    if (!modes.is_object()) throw std::runtime_error(_f("the member '%s' is not an object", "modes"));
    for (const auto& [mode, chords] : modes.items()) {
        modes_.emplace(mode, texts_of<ChordMap>(chords, "modes/" + mode));
    }
    prefixes_ = texts_of<decltype(prefixes_)>(table["prefixes"], "prefixes");

    const auto lower = modes_.find("LOWERCASE");
    if (lower == modes_.end()) throw UnusableTable(_f("the table has no mode '%s'", "LOWERCASE"));
    // Assigned rather than emplaced, so a mode UPPERCASE in the file itself is replaced by the
    // derived one.
    modes_["UPPERCASE"] = upper_case_of(lower->second);

    // Only keys that wx_key_map names are checked; a key_to_dot_map entry that no key code refers
    // to may hold any text.
    for (const auto& [code, name] : wx_key_map_) {
        const auto dot = key_to_dot_map_.find(name);
        if (dot == key_to_dot_map_.end()) {
            throw UnusableTable(_f("wx_key_map names the key '%s', which key_to_dot_map lacks", name));
        }
        if (dot->second.size() != 1 || dot->second[0] < '1' || dot->second[0] > '6') {
            throw UnusableTable(_f("the dot of the key '%s' is not one digit from 1 to 6", name));
        }
        dot_of_key_[code] = dot->second[0];
    }
}

std::optional<std::string> BrailleInputHandler::process_chord(const std::set<int>& active_wx_keys, bool space_down) {
    space_consumed = false;

    // The set yields key codes in numeric order, which need not be dot order. Keys found as dots
    // 4, 1, 2 make "412", sorted to "124", the form in which the table's chords are looked up.
    std::string chord;
    for (const int code : active_wx_keys) {
        const auto dot = dot_of_key_.find(code);
        if (dot != dot_of_key_.end()) chord += dot->second;
    }
    if (chord.empty()) return std::nullopt;
    std::sort(chord.begin(), chord.end());

    auto prefix = prefixes_.end();
    if (space_down) {
        std::string with_space(kSpacePrefix);
        with_space += chord;
        prefix = prefixes_.find(with_space);
        space_consumed = prefix != prefixes_.end();
    }
    // With Space held, "SPACE+124" is tried before "124". When only the plain form matches, or
    // none, space_consumed stays false and the caller can still treat the Space as unused.
    if (prefix == prefixes_.end()) prefix = prefixes_.find(chord);
    if (prefix != prefixes_.end()) {
        if (sound_queue_) sound_queue_->put(msg::CLICK{0, std::nullopt, nullptr});
        apply_prefix(prefix->second);
        return std::nullopt;
    }

    std::string mode = state;
    // The one-character mode is spent here, before the lookup, so a chord that the mode lacks uses
    // it up too. ctrl_once is different: it is cleared only once a character has been found.
    if (temp_state) {
        mode = *temp_state;
        temp_state.reset();
    }
    const auto chords = modes_.find(mode);
    if (chords == modes_.end()) return std::nullopt;
    const auto found = chords->second.find(chord);
    if (found == chords->second.end()) return std::nullopt;

    std::string character = found->second;
    if (ctrl_once) {
        ctrl_once = false;
        // Setting bit 0x20 folds the letter to lower case, so both cases give the same control
        // character: 'C' (0x43) becomes 'c' (0x63), then 3. Any other character comes back
        // unchanged, with the control prefix spent all the same.
        if (character.size() == 1 && is_ascii_letter(character[0])) {
            const char letter = static_cast<char>(character[0] | 0x20);
            character[0] = static_cast<char>(letter - 'a' + 1);
        }
    }
    return character;
}

// Locking a mode leaves a pending temp_state alone, so that still decides the next chord;
// LOWERCASE is the one action that cancels all three. An action not listed here changes nothing,
// though process_chord has clicked for it.
void BrailleInputHandler::apply_prefix(const std::string& action) {
    if (action == "UPPERCASE_ONCE") {
        temp_state = "UPPERCASE";
    } else if (action == "UPPERCASE_LOCK") {
        state = "UPPERCASE";
    } else if (action == "NUMERIC_LOCK") {
        state = "NUMERIC";
    } else if (action == "LOWERCASE") {
        state = "LOWERCASE";
        temp_state.reset();
        ctrl_once = false;
    } else if (action == "CTRL_ONCE") {
        ctrl_once = true;
    }
}

void BrailleInputHandler::reset_prefix_state() {
    // The two locked modes are named one by one, so any other mode name that a caller puts into
    // the public `state` is kept.
    if (state == "NUMERIC" || state == "UPPERCASE") state = "LOWERCASE";
    ctrl_once = false;
}

}  // namespace vontra
