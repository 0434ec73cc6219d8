// The chord engine on a small table of its own: prefixes, modes, the control
// prefix, Space held with a chord, and the two ways a table can fail.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/braille_input_handler.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using testing::TempDir;

// F D S J K L are dots 1 to 6 and A is a second dot 1; the letter keys
// report the codes of their upper-case letters. The file's own UPPERCASE is
// replaced on loading; J is a prefix with an action of no meaning.
std::string fixture_table(bool with_numeric) {
    // F and A share dot 1, so both keys together make the chord 11, which gives w here. X has dot
    // 9, but no key code names X, so the loader has to accept it. The comma and the 7 have no
    // upper case, which is what the cases on upper case once rely on.
    std::string table = R"({
      "key_to_dot_map": {"F": "1", "D": "2", "S": "3", "J": "4", "K": "5", "L": "6", "A": "1", "X": "9"},
      "wx_key_map": {"70": "F", "68": "D", "83": "S", "74": "J", "75": "K", "76": "L", "65": "A"},
      "modes": {
        "LOWERCASE": {"1": "a", "12": "b", "11": "w", "16": "á", "23": "ß", "2": ",", "3": "7"},
        "UPPERCASE": {"1": "Q", "2": "!"},)";
    // Left out on request, so that NUMERIC_LOCK can lead to a mode the table does not have.
    if (with_numeric) table += R"("NUMERIC": {"1": "1", "12": "2"},)";
    // OTHER closes the modes without a comma, so the JSON stays valid with or without NUMERIC.
    // Dots 12 are the letter b alone but NUMERIC_LOCK with Space, and dot 5 is LOWERCASE alone but
    // UPPERCASE_LOCK with Space, so a case can tell which form was taken.
    table += R"("OTHER": {"1": "@"}
      },
      "prefixes": {"6": "UPPERCASE_ONCE", "56": "UPPERCASE_LOCK", "3456": "NUMERIC_LOCK", "5": "LOWERCASE",
                   "45": "CTRL_ONCE", "4": "NO_SUCH_ACTION", "SPACE+12": "NUMERIC_LOCK", "SPACE+5": "UPPERCASE_LOCK"}
    })";
    return table;
}

// A handler of the fixture table that counts its prefix clicks.
struct Fixture {
    // The table must be on disk before the handler is made, because the handler loads it in its
    // constructor. A load that fails in the reported way ends up in `notices` instead of throwing.
    explicit Fixture(bool with_numeric = true) {
        dir.write("braille.json", fixture_table(with_numeric));
        handler = std::make_unique<BrailleInputHandler>(dir.path() / "braille.json", sounds,
                                                        [this](const std::string& n) { notices.push_back(n); });
    }
    // Empties the queue while counting, so a second call counts only what was queued since the
    // first. Anything other than a plain click with number 0 fails the test, yet is still counted.
    int clicks() {
        int n = 0;
        while (auto message = sounds->get_nowait()) {
            const auto* click = std::get_if<msg::CLICK>(&*message);
            EXPECT_TRUE(click && click->number == 0 && !click->pitch_period && !click->event);
            ++n;
        }
        return n;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // handler goes before the notices its callback writes to and before the folder its table came
    // from.
    TempDir dir;
    std::shared_ptr<SoundQueue> sounds = std::make_shared<SoundQueue>();
    std::vector<std::string> notices;
    std::unique_ptr<BrailleInputHandler> handler;
};

// The key codes of the letters of `keys` (a letter key's code is its
// upper-case letter).
std::set<int> codes(const std::string& keys) {
    // A set drops the order in which the keys were written, so "FD" and "DF" give the same codes,
    // 68 and 70. The handler has to put the dots in order itself.
    std::set<int> set;
    for (const char c : keys) set.insert(c);
    return set;
}

TEST(BrailleInputHandler, DerivesUpperCaseFromLowerCaseInPlaceOfTheFilesOwn) {
    Fixture f;
    ASSERT_EQ(f.notices, std::vector<std::string>{});
    // The whole map is compared, so the file's own Q and ! must be gone, and the comma and the 7
    // must not have been copied over. The ß has no single upper-case character and is expected
    // unchanged, unlike the punctuation, which is dropped.
    const BrailleInputHandler::ChordMap upper = {{"1", "A"}, {"12", "B"}, {"11", "W"}, {"16", "Á"}, {"23", "ß"}};
    EXPECT_EQ(f.handler->modes().at("UPPERCASE"), upper);
    EXPECT_EQ(f.handler->modes().at("OTHER").at("1"), "@");
    EXPECT_EQ(f.handler->wx_key_map().at(65), "A");
    EXPECT_TRUE(f.handler->is_braille_key(70));
    // 81 is the code of Q, which wx_key_map does not list.
    EXPECT_FALSE(f.handler->is_braille_key(81));
}

TEST(BrailleInputHandler, ChordsTypeByThePrefixState) {
    // A step is a chord (its keys, "~" first when Space is held with it) or
    // "reset"; `typed` has the result of each chord, "-" for none.
    struct Case {
        // `steps` and `typed` differ in length when a case has a reset, since a reset adds no
        // result. The members from `state` on describe the handler after the last step only.
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> typed;
        const char* state;       // afterwards
        const char* temp_state;  // nullptr: none
        bool ctrl_once;
        bool space_consumed;
        int clicks;
        bool numeric = true;  // the table has NUMERIC
    };
    // As an example, take L, S, L, D, F. L is dot 6, upper case once, and clicks; S is dot 3,
    // whose 7 has no upper case, so nothing is typed but the prefix is used up. The second L and D
    // go the same way with the comma, and F then types a plain a. That makes two clicks and no
    // temporary state left.
    const Case cases[] = {
        {"dots sorted whatever the key codes", {"FD", "DF", "F"}, {"b", "b", "a"}, "LOWERCASE", nullptr, false, false,
         0},
        {"a code outside the map adds no dot", {"QF", "Q", "QL"}, {"a", "-", "-"}, "LOWERCASE", "UPPERCASE", false,
         false, 1},
        {"two keys of one dot both count", {"AF", "A"}, {"w", "a"}, "LOWERCASE", nullptr, false, false, 0},
        {"upper case once, then a digit or punctuation", {"L", "S", "L", "D", "F"}, {"-", "-", "-", "-", "a"},
         "LOWERCASE", nullptr, false, false, 2},
        {"upper case once, accented letters too", {"L", "F", "F", "L", "FL"}, {"-", "A", "a", "-", "Á"}, "LOWERCASE",
         nullptr, false, false, 2},
        {"upper case once survives a reset", {"L", "reset", "F"}, {"-", "A"}, "LOWERCASE", nullptr, false, false, 1},
        {"upper case locked until a reset", {"KL", "F", "DF", "reset", "F"}, {"-", "A", "B", "a"}, "LOWERCASE",
         nullptr, false, false, 1},
        {"numbers locked; a chord it lacks keeps them", {"SJKL", "F", "FL", "DF"}, {"-", "1", "-", "2"}, "NUMERIC",
         nullptr, false, false, 1},
        {"the lower-case prefix ends the numbers", {"SJKL", "K", "F"}, {"-", "-", "a"}, "LOWERCASE", nullptr, false,
         false, 2},
        {"no NUMERIC: nothing until a reset", {"SJKL", "F", "DF", "reset", "F"}, {"-", "-", "-", "a"}, "LOWERCASE",
         nullptr, false, false, 1, false},
        {"control on a", {"JK", "F", "F"}, {"-", "\x01", "a"}, "LOWERCASE", nullptr, false, false, 1},
        {"control with upper case once", {"JK", "L", "F"}, {"-", "-", "\x01"}, "LOWERCASE", nullptr, false, false, 2},
        {"control kept over a missing chord", {"JK", "FS", "DF"}, {"-", "-", "\x02"}, "LOWERCASE", nullptr, false,
         false, 1},
        {"control dropped by an accented letter", {"JK", "FL", "F"}, {"-", "á", "a"}, "LOWERCASE", nullptr, false,
         false, 1},
        {"control dropped by punctuation", {"JK", "D", "F"}, {"-", ",", "a"}, "LOWERCASE", nullptr, false, false, 1},
        {"control dropped by a reset", {"JK", "reset", "F"}, {"-", "a"}, "LOWERCASE", nullptr, false, false, 1},
        {"the lower-case prefix clears everything", {"KL", "L", "JK", "K"}, {"-", "-", "-", "-"}, "LOWERCASE", nullptr,
         false, false, 4},
        {"a reset keeps a pending upper case once", {"KL", "L", "JK", "reset"}, {"-", "-", "-"}, "LOWERCASE",
         "UPPERCASE", false, false, 3},
        {"an unknown action clicks and changes nothing", {"L", "J", "F"}, {"-", "-", "A"}, "LOWERCASE", nullptr,
         false, false, 2},
        {"a Space form needs Space", {"DF"}, {"b"}, "LOWERCASE", nullptr, false, false, 0},
        {"a Space form uses the Space up", {"~DF"}, {"-"}, "NUMERIC", nullptr, false, true, 1},
        {"a Space form before the plain prefix", {"~K"}, {"-"}, "UPPERCASE", nullptr, false, true, 1},
        {"every chord rewrites the used-up Space", {"~DF", "~F"}, {"-", "1"}, "NUMERIC", nullptr, false, false, 1},
        {"also a chord without a Braille key", {"~DF", "~Q"}, {"-", "-"}, "NUMERIC", nullptr, false, false, 1},
        {"Space without a Space form: the plain chord", {"~L", "~F"}, {"-", "A"}, "LOWERCASE", nullptr, false, false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each case, so no lock, pending prefix or queued click carries over
        // from the case before.
        Fixture f(c.numeric);
        std::vector<std::string> typed;
        for (const std::string& step : c.steps) {
            if (step == "reset") {
                // Shows what outlasts a reset: a lock and a pending control do not, but a pending
                // upper case once does.
                f.handler->reset_prefix_state();
                continue;
            }
            // The mark is cut off before the codes are made, or its own character would be sent as
            // one more key.
            const bool space = step[0] == '~';
            // The fixture table has no "-" among its characters, so this mark can only mean that
            // the chord typed nothing.
            typed.push_back(f.handler->process_chord(codes(space ? step.substr(1) : step), space).value_or("-"));
        }
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(f.handler->state, c.state);
        // A null pointer must not reach the string constructor, so it is turned into an empty
        // optional first.
        EXPECT_EQ(f.handler->temp_state, c.temp_state ? std::optional<std::string>(c.temp_state) : std::nullopt);
        EXPECT_EQ(f.handler->ctrl_once, c.ctrl_once);
        // This tells of the last chord alone: after ~DF it is true, but ~F after it sets it back
        // to false, because dot 1 has no Space form.
        EXPECT_EQ(f.handler->space_consumed, c.space_consumed);
        EXPECT_EQ(f.clicks(), c.clicks);
    }
}

TEST(BrailleInputHandler, ATableThatCannotBeUsedIsReportedOrThrown) {
    const std::string good = fixture_table(true);
    // Renames a member instead of cutting it out, which keeps the JSON valid. Only the first match
    // is changed: for LOWERCASE that is the mode, not the prefix action of the same name further
    // on. The added 2 covers the two quotes.
    auto without = [&](const std::string& member) {
        std::string table = good;
        const auto at = table.find("\"" + member + "\"");
        table.replace(at, member.size() + 2, "\"unused\"");
        return table;
    };
    // Changes the first match only, and `from` must occur in the table: otherwise find gives npos
    // and replace throws. The replacement may open new members, as with "prefixes": 5, "x": {,
    // where the old object moves under x so that the braces still match.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string table = good;
        table.replace(table.find(from), from.size(), to);
        return table;
    };
    // At most one of `reported` and `thrown` is set. With both null the table has to load.
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file; "/": a folder
        const char* reported;                // the reason of the notice; nullptr: none
        const char* thrown;                  // part of the error thrown; nullptr: none
    };
    // A file that is absent, is not JSON, lacks a part or has a dot out of range is reported and
    // leaves an empty handler. A folder, bytes that are not UTF-8 or a value of the wrong kind
    // makes the constructor throw. The code 99999999999 is all digits but does not fit a 32-bit
    // int.
    const Case cases[] = {
        {"no file", std::nullopt, "No such file or directory", nullptr},
        {"not JSON", "key_to_dot_map = 1", "syntax error", nullptr},
        {"empty", "", "syntax error", nullptr},
        {"no key_to_dot_map", without("key_to_dot_map"), "the table has no member 'key_to_dot_map'", nullptr},
        {"no wx_key_map", without("wx_key_map"), "the table has no member 'wx_key_map'", nullptr},
        {"no modes", without("modes"), "the table has no member 'modes'", nullptr},
        {"no prefixes", without("prefixes"), "the table has no member 'prefixes'", nullptr},
        {"no LOWERCASE", without("LOWERCASE"), "the table has no mode 'LOWERCASE'", nullptr},
        {"a key without a dot", with(R"("65": "A")", R"("65": "B")"),
         "wx_key_map names the key 'B', which key_to_dot_map lacks", nullptr},
        {"a dot of two digits", with(R"("A": "1")", R"("A": "12")"),
         "the dot of the key 'A' is not one digit from 1 to 6", nullptr},
        {"a dot 7", with(R"("A": "1")", R"("A": "7")"), "the dot of the key 'A' is not one digit from 1 to 6", nullptr},
        {"a dot 0", with(R"("A": "1")", R"("A": "0")"), "the dot of the key 'A' is not one digit from 1 to 6", nullptr},
        {"a key that no code names may have any dot", good, nullptr, nullptr},
        {"a folder", "/", nullptr, "Is a directory"},
        {"not UTF-8", with("á", "\xE1"), nullptr, "not valid UTF-8"},
        {"an array", "[]", nullptr, "not a JSON object"},
        {"a member of another form", with(R"("prefixes": {)", R"("prefixes": 5, "x": {)"), nullptr,
         "the member 'prefixes' is not an object"},
        {"a mode of another form", with(R"("OTHER": {"1": "@"})", R"("OTHER": ["@"])"), nullptr,
         "the member 'modes/OTHER' is not an object"},
        {"a character of another form", with(R"("1": "a")", R"("1": 1)"), nullptr,
         "the value of '1' in 'modes/LOWERCASE' is not a text"},
        {"a dot of another form", with(R"("A": "1")", R"("A": 1)"), nullptr,
         "the value of 'A' in 'key_to_dot_map' is not a text"},
        {"a key code that is no number", with(R"("65": "A")", R"("6x": "A")"), nullptr,
         "the key code '6x' of wx_key_map is not a decimal integer"},
        {"a key code too large", with(R"("65": "A")", R"("99999999999": "A")"), nullptr, "not a decimal integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.path() / "braille.json";
        // An optional without a value is unequal to any text, so the case without a file passes
        // both branches and the path stays absent.
        if (c.content == "/") {
            std::filesystem::create_directory(path);
        } else if (c.content) {
            dir.write("braille.json", *c.content);
        }
        std::vector<std::string> notices;
        std::unique_ptr<BrailleInputHandler> handler;
        try {
            handler = std::make_unique<BrailleInputHandler>(path, std::make_shared<SoundQueue>(),
                                                            [&](const std::string& n) { notices.push_back(n); });
            // Reached only when the constructor returned, so a case that expects an error fails
            // here.
            EXPECT_EQ(c.thrown, nullptr);
        } catch (const std::runtime_error& e) {
            // Must be an ASSERT, as the next line searches for this text and cannot take a null
            // pointer.
            ASSERT_NE(c.thrown, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.thrown), std::string::npos) << e.what();
            // A failure goes one way only: what is thrown is not also given as a notice.
            EXPECT_EQ(notices, std::vector<std::string>{});
            // No handler was made, so the checks below would use a null pointer.
            continue;
        }
        if (!c.reported) {
            EXPECT_EQ(notices, std::vector<std::string>{});
            EXPECT_TRUE(handler->is_braille_key(70));
            continue;
        }
        // An ASSERT, because notices[0] is read below.
        ASSERT_EQ(notices.size(), 1u);
        const std::string lead = "ERROR: Failed to load or process the Braille table file: ";
        EXPECT_EQ(notices[0].substr(0, lead.size()), lead);
        // The search starts after the fixed lead, so words of the lead cannot pass for the reason.
        EXPECT_NE(notices[0].find(c.reported, lead.size()), std::string::npos) << notices[0];
        // Nothing of a refused table may stay, even when the fault was found in its last part.
        EXPECT_TRUE(handler->key_to_dot_map().empty() && handler->wx_key_map().empty() && handler->modes().empty() &&
                    handler->prefixes().empty());
        EXPECT_FALSE(handler->is_braille_key(70));
        // The handler must still be usable: with empty maps, F is no Braille key and its chord
        // gives no text.
        EXPECT_EQ(handler->process_chord(codes("F")), std::nullopt);
    }
}

}  // namespace
}  // namespace vontra
