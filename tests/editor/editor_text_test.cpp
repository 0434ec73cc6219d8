// The window-free rules of the editor's text: the search of Find and the
// program lines of Go to line.
#include <gtest/gtest.h>

#include "core/codepoints.h"
#include "editor/editor_text.h"

namespace vontra {
namespace {

std::u32string chars(std::string_view utf8) {
    std::u32string out;
    for (std::size_t pos = 0; pos < utf8.size();) out += next_code_point(utf8, pos);
    return out;
}

// Lines start at 0, 13, 24 and 37; PRINT at 3, print at 27, PRINTER at 44.
const std::string PROGRAM = "10 PRINT \"A\"\n20 GOTO 40\n30 print \"B\"\n40 REM PRINTER";

TEST(EditorText, FindIgnoresCaseAndWrapsAroundOnce) {
    struct Case {
        std::string text, needle;
        long caret;
        bool forward, from_current;
        std::optional<long> found;
    };
    const long end = static_cast<long>(chars(PROGRAM).size());
    const Case cases[] = {
        {PROGRAM, "print", 0, true, true, 3},
        {PROGRAM, "print", 3, true, true, 3},      // the caret on a match
        {PROGRAM, "print", 3, true, false, 27},    // next: one after the caret
        {PROGRAM, "print", 44, true, false, 3},    // past the last: from the top
        {PROGRAM, "print", end, true, false, 3},   // the caret at the end
        {PROGRAM, "PRINT", 0, false, false, 44},   // previous from 0: the last
        {PROGRAM, "print", 8, false, false, 3},    // a match that ends at the caret
        {PROGRAM, "print", 7, false, false, 44},   // none ends before: the last
        {"10 PRINT", "print", 3, true, false, 3},  // the only match, under the caret
        {PROGRAM, "input", 5, true, false, std::nullopt},
        {PROGRAM, "", 5, true, true, std::nullopt},
        // Capitals folded one at a time keep every position: İ has a
        // lower-case form of two code points, and Czech accents.
        {"İİ 10 PRINT", "print", 0, true, true, 6},
        {"10 PRINT \"ŽLUŤOUČKÝ KŮŇ\"", "žluťoučký kůň", 0, true, true, 10},
        {"10 REM čeština\n20 REM ČEŠTINA", "ČEŠTINA", 8, true, false, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.needle + " at " + std::to_string(c.caret));
        EXPECT_EQ(find_in_text(chars(c.text), chars(c.needle), c.caret, c.forward, c.from_current), c.found);
    }
}

TEST(EditorText, TheProgramLinesAreTheLogicalLinesThatBeginWithANumber) {
    using Map = std::map<long long, long>;
    const std::pair<std::string, Map> cases[] = {
        {"10 A\n20 B\n30 C", {{10, 0}, {20, 5}, {30, 10}}},
        {"20 A\n20 B", {{20, 0}}},                     // the first of two kept
        {"10 A\n   20 B", {{10, 0}, {20, 5}}},         // before the blanks
        {"010 A\n10\n\t5 B", {{10, 0}, {5, 9}}},       // a number alone is a line
        {"10\tPRINT\n10PRINT\nREM 10\n\n  ", {}},       // run into a word, or no number
        {"123456789012345678901 X\n5 Y", {{5, 24}}},  // too long for a number
        {"١٠ ARABIC\n²0 X", {}},                      // digits 0-9 only
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(program_line_map(chars(text)), lines);
    }
}

TEST(EditorText, ALineNumberIsReadFromDigitsOfAnyLength) {
    const std::pair<std::string, std::optional<long long>> cases[] = {
        {"010", 10},
        {"0", 0},
        {"000", 0},
        {"999999999999999999", 999999999999999999LL},
        {"0000000000000000000000020", 20},
        {"1000000000000000000", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& [digits, number] : cases) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(line_number_of(chars(digits)), number);
    }
}

}  // namespace
}  // namespace vontra
