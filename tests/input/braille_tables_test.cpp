// The Braille tables shipped beside the program, loaded with the window's own
// loader and checked for what typing in chords relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "input/braille_input_handler.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The characters of UTF-8 text, one string each.
std::vector<std::string> utf8_chars(const std::string& text) {
    // Takes valid UTF-8 and reads the length of each character from its first byte: á is the bytes
    // C3 A1, and C3 lies below E0, so two bytes are taken. The loop steps by that length, never
    // into the middle of a character.
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

// A chord string: the dots 1 to 6, each at most once, in ascending order.
bool is_chord(const std::string& s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Each digit must be greater than the one before, which rules out wrong order and repeats
        // at once: 12 passes, 21 and 11 do not.
        if (s[i] < '1' || s[i] > '6' || (i > 0 && s[i] <= s[i - 1])) return false;
    }
    return true;
}

// Keys that occur twice in one object: the parser keeps only the last, so a
// repeated chord would lose a character without a word.
std::vector<std::string> repeated_keys(const std::string& text) {
    // One set of keys for each object still open, the innermost last. The same chord in two modes
    // is therefore no repeat, while twice in one mode is.
    std::vector<std::set<std::string>> open;
    std::vector<std::string> repeated;
    // Only the callback's findings matter, so the parsed value is dropped. The callback sees each
    // key as it is read, before a later one can replace it. Text that is not JSON makes parse
    // throw.
    [[maybe_unused]] const json whole = json::parse(text, [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) open.emplace_back();
        if (event == json::parse_event_t::object_end) open.pop_back();
        // A key comes only inside an object, so `open` has a last set here. The insert reports
        // false when the key was there already.
        if (event == json::parse_event_t::key && !open.back().insert(parsed.get<std::string>()).second) {
            repeated.push_back(parsed.get<std::string>());
        }
        return true;
    });
    return repeated;
}

}  // namespace

TEST(BrailleTables, EachLanguageTypesItsAlphabetDigitsAndPrefixesWithDistinctChords) {
    struct Language {
        const char* code;
        const char* accented;  // the language's own letters beside a to z
    };
    const Language languages[] = {
        {"cs", "áčďéěíňóřšťúůýž"},
        {"sk", "áäčďéíĺľňóôŕšťúýž"},
        {"es", "áéíóúüñ"},
        {"en", ""},
    };
    // F, D, S, J, K and L are dots 1 to 6 (the key codes of their upper-case letters).
    const std::pair<int, const char*> dot_keys[] = {{70, "1"}, {68, "2"}, {83, "3"}, {74, "4"}, {75, "5"}, {76, "6"}};
    const std::set<std::string> actions = {"UPPERCASE_ONCE", "UPPERCASE_LOCK", "NUMERIC_LOCK", "LOWERCASE",
                                           "CTRL_ONCE"};
    // Matched by position with the digits below: a goes with 1, and j, the tenth, with 0.
    const std::string first_ten = "abcdefghij";
    const std::string digits = "1234567890";

    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.code);
        const fs::path path = fs::path(VONTRA_PROGRAM_DIR) / ("braille_" + std::string(lang.code) + ".json");
        // Checked on the raw text, because a repeat can no longer be seen in the loaded maps.
        EXPECT_EQ(repeated_keys(vontra::testing::read_whole_file(path)), std::vector<std::string>{});
        std::unique_ptr<vontra::BrailleInputHandler> handler;
        std::string refused;
        try {
            // No sound queue is given, although prefixes are typed further down, so this test also
            // needs the handler to work without one.
            handler = std::make_unique<vontra::BrailleInputHandler>(path, nullptr,
                                                                    [&](const std::string& n) { refused = n; });
        } catch (const std::exception& e) {
            // FAIL leaves the whole test, so the languages after this one are not checked.
            FAIL() << path << ": " << e.what();
        }
        // A refused table leaves the maps empty, and the lookups with at() below would throw.
        ASSERT_EQ(refused, "") << path;

        const auto& key_to_dot = handler->key_to_dot_map();
        const auto& wx_keys = handler->wx_key_map();
        for (const auto& [code, dot] : dot_keys) {
            const auto name = wx_keys.find(code);
            ASSERT_NE(name, wx_keys.end()) << "key code " << code;
            EXPECT_EQ(key_to_dot.at(name->second), dot) << "key code " << code;
        }
        // Goes over all named keys, also those that no key code uses, whose dots the loader does
        // not check.
        for (const auto& [name, dot] : key_to_dot) {
            EXPECT_TRUE(dot.size() == 1 && is_chord(dot)) << name;
        }

        const auto& modes = handler->modes();
        ASSERT_TRUE(modes.count("LOWERCASE") && modes.count("NUMERIC"));
        for (const auto& [mode, chords] : modes) {
            // New for each mode: a character may occur in several modes, but within one mode only
            // a single chord may give it.
            std::set<std::string> seen;
            for (const auto& [chord, text] : chords) {
                EXPECT_TRUE(is_chord(chord)) << mode << " " << chord;
                // Counted in characters, not bytes, since á is one character of two bytes.
                EXPECT_EQ(utf8_chars(text).size(), 1u) << mode << " " << chord << " gives '" << text << "'";
                EXPECT_TRUE(seen.insert(text).second) << mode << " gives '" << text << "' twice";
            }
        }
        const auto& lower = modes.at("LOWERCASE");
        std::set<std::string> lower_chars;
        for (const auto& [chord, text] : lower) lower_chars.insert(text);
        for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(lower_chars.count(std::string(1, c))) << "no " << c;
        for (const auto& c : utf8_chars(lang.accented)) EXPECT_TRUE(lower_chars.count(c)) << "no " << c;

        // The digits are the first ten letters in the numbers state.
        const auto& numeric = modes.at("NUMERIC");
        // The chord is looked up from the letter, so the check follows each table's own layout. If
        // a is on chord 1, NUMERIC must give 1 for chord 1. A letter that is missing leaves the
        // chord empty.
        for (std::size_t i = 0; i < digits.size(); ++i) {
            std::string chord;
            for (const auto& [c, text] : lower) {
                if (text == std::string(1, first_ten[i])) chord = c;
            }
            const auto digit = numeric.find(chord);
            EXPECT_TRUE(digit != numeric.end() && digit->second == std::string(1, digits[i]))
                << "chord of " << first_ten[i];
        }

        std::set<std::string> used_actions;
        std::map<std::string, std::string> chord_of_action;  // without Space
        for (const auto& [key, action] : handler->prefixes()) {
            // The lead "SPACE+" is six characters long, so "SPACE+12" leaves "12", which must be a
            // proper chord as well.
            const std::string chord = key.rfind("SPACE+", 0) == 0 ? key.substr(6) : key;
            EXPECT_TRUE(is_chord(chord)) << key;
            EXPECT_TRUE(actions.count(action)) << key << ": " << action;
            used_actions.insert(action);
            if (chord != key) continue;  // held with Space, it never meets a character chord
            // emplace keeps the first chord when an action has several; any one of them will do
            // for the typing below.
            chord_of_action.emplace(action, chord);
            for (const auto& [mode, chords] : modes) {
                // A plain prefix chord is taken as a prefix whatever the mode, so a character on
                // the same chord could not be typed in any of them.
                EXPECT_FALSE(chords.count(chord)) << "prefix " << key << " hides a character of " << mode;
            }
        }
        // Equal sets mean that every action can be reached in each language, if only with Space.
        EXPECT_EQ(used_actions, actions);

        // Typing with the table's own prefixes: F is dot 1, D dot 2.
        auto keys_of = [&](const std::string& chord) {
            std::set<int> keys;
            // The entries of `dot_keys` stand in dot order, so dot 1 is index 0: chord 12 gives
            // the codes 70 and 68.
            for (const char dot : chord) keys.insert(dot_keys[dot - '1'].first);
            return keys;
        };
        // Chords without a result add nothing to the text. The reset at the end is needed because
        // the handler is shared: without it the number lock would still hold when the control
        // prefix is tried.
        auto typed = [&](const std::vector<std::string>& chords) {
            std::string text;
            for (const auto& chord : chords) text += handler->process_chord(keys_of(chord)).value_or("");
            handler->reset_prefix_state();
            return text;
        };
        // An action that has only a Space form would give an empty chord here, and so no keys for
        // its prefix.
        const std::string capital = chord_of_action["UPPERCASE_ONCE"], number = chord_of_action["NUMERIC_LOCK"],
                          control = chord_of_action["CTRL_ONCE"];
        EXPECT_EQ(typed({"1"}), "a");
        EXPECT_EQ(typed({"12"}), "b");
        EXPECT_EQ(typed({capital, "1"}), "A");
        EXPECT_EQ(typed({number, "1"}), "1");
        // Control turns a letter into its place in the alphabet, so a gives the character with
        // code 1.
        EXPECT_EQ(typed({control, "1"}), "\x01");
    }
}
