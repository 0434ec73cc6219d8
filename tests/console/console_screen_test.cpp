/*
 * Checks the functions that work out the console's text after output, as plain UTF-32 strings
 * without a window. Appending wraps new text at 80 columns and drops the oldest lines beyond 24,
 * while inserting overwrites at a row and column and leaves the height alone. Small helpers build
 * tall screens line by line. Results are compared as UTF-8, so that a failure prints readable
 * text.
 */
#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vontra {
namespace {

std::u32string rep(char32_t c, std::size_t n) { return std::u32string(n, c); }

std::u32string lines_of(const std::vector<std::u32string>& lines) {
    std::u32string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line feeds go only between lines, so an empty last element stands for a text that ends
        // in a line feed.
        if (i) out += U'\n';
        out += lines[i];
    }
    return out;
}

// The old text lines L0, L1, ... each "L" and its number.
std::vector<std::u32string> numbered(std::size_t n) {
    std::vector<std::u32string> lines;
    for (std::size_t i = 0; i < n; ++i) lines.push_back(U"L" + utf32_of(std::to_string(i)));
    return lines;
}

struct AppendCase {
    const char* name;
    std::u32string before;
    std::u32string text;
    std::u32string after;
};

TEST(ConsoleScreen, AppendWrapsAtEightyAndKeepsTheLastTwentyFourLines) {
    std::vector<std::u32string> full = numbered(23);
    full.push_back(U"");  // 23 text lines and a final line feed: 24 lines
    // Appending "new\n" fills the empty last line and opens another, which makes 25 lines, so L0
    // goes. L1 to L22, the new line and the empty one make 24 again.
    std::vector<std::u32string> trimmed(full.begin() + 1, full.end() - 1);
    trimmed.push_back(U"new");
    trimmed.push_back(U"");

    // Wrapping looks at the new text alone: 79 characters followed by "yz" stay one line of 81.
    // The line feed is put in only when more text follows, so 160 characters give two rows and no
    // empty third. The 2400 of the last case make 30 rows, of which 24 stay.
    const std::vector<AppendCase> cases = {
        {"two writes without line feed join", U"abc", U"def", U"abcdef"},
        {"empty text appends nothing", U"abc\n", U"", U"abc\n"},
        {"exactly 80 stays one line", U"", rep(U'a', 80), rep(U'a', 80)},
        {"81 gives 80 and 1", U"", rep(U'a', 81), rep(U'a', 80) + U"\na"},
        {"160 gives two lines, no empty third", U"", rep(U'a', 160), rep(U'a', 80) + U"\n" + rep(U'a', 80)},
        {"200 gives 80, 80, 40", U"", rep(U'b', 200),
         rep(U'b', 80) + U"\n" + rep(U'b', 80) + U"\n" + rep(U'b', 40)},
        {"each piece wraps on its own", U"", rep(U'a', 85) + U"\n" + rep(U'c', 3),
         rep(U'a', 80) + U"\naaaaa\nccc"},
        {"a continued line is not re-wrapped", rep(U'x', 79), U"yz", rep(U'x', 79) + U"yz"},
        {"wide characters count as one each", U"", rep(U'č', 81), rep(U'č', 80) + U"\nč"},
        {"full console keeps the last 22 old lines, the new one and the empty last line", lines_of(full),
         U"new\n", lines_of(trimmed)},
        {"a long text alone keeps its last 24 rows", U"", rep(U'z', 80 * 30),
         lines_of(std::vector<std::u32string>(24, rep(U'z', 80)))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of_utf32(console_after_append(c.before, c.text)), utf8_of_utf32(c.after)) << c.name;
    }
}

TEST(ConsoleScreen, AMessageBeginsOnALineOfItsOwn) {
    std::vector<std::u32string> full = numbered(24);
    full.back() = U"A";  // 24 lines, the last one open
    // Two more lines (Ready and the empty one after it): the first two go.
    std::vector<std::u32string> trimmed(full.begin() + 2, full.end());
    // The 24 lines and these two make 26, so L0 and L1 are dropped.
    trimmed.push_back(U"Ready");
    trimmed.push_back(U"");

    // A line feed is put in front only if the console ends in an open line and the text does not
    // bring its own.
    const std::vector<AppendCase> cases = {
        {"after an open line", U"A", U"ERROR on line 10: Division by zero.\n",
         U"A\nERROR on line 10: Division by zero.\n"},
        {"after a closed line", U"A\n", U"Ready\n", U"A\nReady\n"},
        {"into an empty console", U"", U"Ready\n", U"Ready\n"},
        {"a text that begins with a line feed gets no second one", U"A", U"\nReady\n", U"A\nReady\n"},
        {"an empty text adds nothing", U"A", U"", U"A"},
        {"the added line counts for the trim", lines_of(full), U"Ready\n", lines_of(trimmed)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of_utf32(console_after_append(c.before, c.text, ConsoleStart::OWN_LINE)), utf8_of_utf32(c.after))
            << c.name;
    }
}

TEST(ConsoleScreen, AppendReplacesTheWholeTextOnlyWhenItTrims) {
    // As long as nothing is dropped, the result holds just the text to add, and no replacement is
    // given.
    ConsoleAppend small = console_append(U"abc", U"\ndef");
    EXPECT_EQ(small.appended, U"\ndef");
    EXPECT_FALSE(small.replacement.has_value());

    // The new line is the 25th, so L0 has to go. Adding text cannot express that, so the result
    // carries the whole new text.
    ConsoleAppend trim = console_append(lines_of(numbered(24)), U"\nlast");
    ASSERT_TRUE(trim.replacement.has_value());
    std::vector<std::u32string> expected = numbered(24);
    expected.erase(expected.begin());
    expected.push_back(U"last");
    EXPECT_EQ(*trim.replacement, lines_of(expected));
}

struct InsertCase {
    const char* name;
    std::u32string before;
    std::u32string text;
    std::size_t row, col;
    std::u32string after;
};

TEST(ConsoleScreen, InsertOverwritesFromTheCursorPosition) {
    // Rows and columns count from 0, and missing ones are filled with line feeds and blanks. From
    // column 75 five characters fit, up to column 79, and the rest goes to the next row. A run
    // that ends in the last column already opens that row, hence the final line feed. An empty
    // text still fills the cursor's own column: column 3 gives four blanks.
    const std::vector<InsertCase> cases = {
        {"two letters at row 2, column 5 of an empty console", U"", U"ab", 2, 5, U"\n\n     ab"},
        {"ten characters at column 75 wrap to the next row", U"", U"0123456789", 0, 75,
         rep(U' ', 75) + U"01234\n56789"},
        {"empty text at row 0, column 3 leaves four blanks", U"", U"", 0, 3, U"    "},
        {"characters right of the run stay", U"abcdefgh", U"XY", 0, 2, U"abXYefgh"},
        {"a line feed goes to column 0 of the next row", U"aaaa\nbbbb", U"X\nY", 0, 1, U"aXaa\nYbbb"},
        {"text beyond column 79 of a long line stays", rep(U'a', 90), U"Z", 0, 0, U"Z" + rep(U'a', 89)},
        {"the last column moves on to a new row", U"", U"abcde", 0, 75, rep(U' ', 75) + U"abcde\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of_utf32(console_after_insert(c.before, c.text, c.row, c.col)), utf8_of_utf32(c.after))
            << c.name;
    }
}

TEST(ConsoleScreen, InsertDoesNotTrimButTheNextAppendDoes) {
    // Row 30 needs 30 line feeds, which makes 31 lines, more than an append would leave.
    const std::u32string tall = console_after_insert(U"", U"x", 30, 0);
    EXPECT_EQ(std::count(tall.begin(), tall.end(), U'\n'), 30);  // 31 lines
    const std::u32string after = console_after_append(tall, U"!");
    // 24 lines have 23 line feeds between them. The "!" joins the open line of the "x", so the
    // trim alone changes the number of lines.
    EXPECT_EQ(std::count(after.begin(), after.end(), U'\n'), 23);
    EXPECT_EQ(after.substr(after.size() - 2), U"x!");
}

}  // namespace
}  // namespace vontra
