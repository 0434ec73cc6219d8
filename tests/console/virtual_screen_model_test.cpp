// The review screen without a window: the copy of the console, where each
// placement and move puts the cursor, and what it makes heard.
#include "console/virtual_screen_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/console_screen.h"

namespace vontra {
namespace {

using Kind = ReviewCue::Kind;
using Model = VirtualScreenModel;

// Only the space and the full stop have entries, so one map covers both outcomes: "." is spoken as
// "tečka", while "ť", which has no entry, is spoken as itself.
const PronunciationMap kMap{{" ", "mezera"}, {".", "tečka"}};

ReviewCue said(const std::string& text) { return ReviewCue::speak(text); }
const ReviewCue kEdge = ReviewCue::edge();
// A cue built with no arguments stands for nothing heard at all. It must stay distinct from kEdge,
// which a refused move gives.
const ReviewCue kSilence{};

// The count is cast to an unsigned type, so n must not be negative.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Builds a model with the given text and puts the cursor straight into its fields, with no range
// check here. That lets a test start at column 80, one past the last cell, or on row 30, below the
// grid. The text is converted to code points first, so "žluť" fills four cells and its last letter
// is at column 3.
Model screen_of(const std::string& console, int row, int col) {
    Model m;
    m.copy_console_text(utf32_of(console));
    m.virtual_cursor_row = row;
    m.virtual_cursor_col = col;
    return m;
}

// Each case names a start, one step, the cue it returns and where the cursor ends. Moving down
// from column 35 to a row of 10 characters gives column 10, just after its text, and moving back
// up stays at 10 because the wider column is not remembered. In "X Y Z" the words start at 0, 2
// and 4, so word left from 4 gives 2, then 0, then an edge. Word right with no word ahead goes to
// 79 first, and only the next one is an edge.
TEST(VirtualScreenModel, StepsPutTheCursorAndSayWhatIsThere) {
    // HELLO fills columns 0 to 4, the space is at 5 and WORLD fills 6 to 10, so End lands on 11
    // even when spaces follow.
    const std::string hello = "HELLO WORLD";
    // Exactly 80 characters, with a different last one, so that hearing "y" proves a step left
    // from column 80 reached column 79.
    const std::string full = repeat('x', 79) + "y";
    struct Case {
        const char* name;
        std::string console;
        int row, col;
        // Takes the model by reference, so the step moves the same cursor that is checked
        // afterwards. The wrapper lets calls with different arguments share one table.
        std::function<ReviewCue(Model&)> step;
        ReviewCue heard;
        int to_row, to_col;
    } cases[] = {
        // What is at the cursor.
        {"a blank row", "", 0, 0, [](Model& m) { return m.current_line(); }, said("Blank"), 0, 0},
        {"a blank cell of a blank row", "A\n", 1, 5, [](Model& m) { return m.current_char(kMap); }, said("Blank"), 1,
         5},
        {"a word anywhere on a blank row", "A\n", 1, 5, [](Model& m) { return m.current_word(); }, said("Blank"), 1, 5},
        {"the row is trimmed", "  PRINT 1   ", 0, 0, [](Model& m) { return m.current_line(); }, said("  PRINT 1"), 0,
         0},
        {"a character through the map", "A. B", 0, 1, [](Model& m) { return m.current_char(kMap); }, said("tečka"), 0,
         1},
        {"a space in a row with text", "A. B", 0, 2, [](Model& m) { return m.current_char(kMap); }, said("mezera"), 0,
         2},
        {"a character without an entry", "žluť", 0, 3, [](Model& m) { return m.current_char(kMap); }, said("ť"), 0, 3},
        {"the space after a word says the word", hello, 0, 5, [](Model& m) { return m.current_word(); }, said("HELLO"),
         0, 5},
        {"inside a word", hello, 0, 8, [](Model& m) { return m.current_word(); }, said("WORLD"), 0, 8},
        {"a space between spaces", "A   B", 0, 2, [](Model& m) { return m.current_word(); }, said("space"), 0, 2},
        {"the position counts from 1", hello, 3, 4, [](Model& m) { return m.cursor_position(); },
         said("line 4, column 5"), 3, 4},

        // A full last row: the cursor just after it, at column 80.
        {"column 80: its position", "A\n" + full, 1, 80, [](Model& m) { return m.cursor_position(); },
         said("line 2, column 81"), 1, 80},
        {"column 80: no character", "A\n" + full, 1, 80, [](Model& m) { return m.current_char(kMap); }, kSilence, 1,
         80},
        {"column 80: no word", "A\n" + full, 1, 80, [](Model& m) { return m.current_word(); }, kSilence, 1, 80},
        {"column 80: right clicks", "A\n" + full, 1, 80, [](Model& m) { return m.move_char(1, kMap); }, kEdge, 1, 80},
        {"column 80: left goes to 79", "A\n" + full, 1, 80, [](Model& m) { return m.move_char(-1, kMap); }, said("y"),
         1, 79},

        // Moves by character and row, and every edge.
        {"right", hello, 0, 0, [](Model& m) { return m.move_char(1, kMap); }, said("E"), 0, 1},
        {"left from column 0", hello, 0, 0, [](Model& m) { return m.move_char(-1, kMap); }, kEdge, 0, 0},
        {"right from column 79", hello, 0, 79, [](Model& m) { return m.move_char(1, kMap); }, kEdge, 0, 79},
        {"up from row 0", hello, 0, 3, [](Model& m) { return m.move_line(-1); }, kEdge, 0, 3},
        {"down from row 23", hello, 23, 3, [](Model& m) { return m.move_line(1); }, kEdge, 23, 3},
        {"down to a shorter row pulls the column back", repeat('a', 40) + "\n" + repeat('b', 10), 0, 35,
         [](Model& m) { return m.move_line(1); }, said(repeat('b', 10)), 1, 10},
        {"back up keeps the pulled column", repeat('a', 40) + "\n" + repeat('b', 10), 1, 10,
         [](Model& m) { return m.move_line(-1); }, said(repeat('a', 40)), 0, 10},
        {"down to a blank row", hello, 0, 8, [](Model& m) { return m.move_line(1); }, said("Blank"), 1, 0},

        // Moves by word.
        {"word left from Z lands on Y", "X Y Z", 0, 4, [](Model& m) { return m.move_word(-1); }, said("Y"), 0, 2},
        {"word left from Y lands on X", "X Y Z", 0, 2, [](Model& m) { return m.move_word(-1); }, said("X"), 0, 0},
        {"word left from X clicks", "X Y Z", 0, 0, [](Model& m) { return m.move_word(-1); }, kEdge, 0, 0},
        {"word left from inside WORLD lands on HELLO", hello, 0, 8, [](Model& m) { return m.move_word(-1); },
         said("HELLO"), 0, 0},
        {"word left from a long word's start", "ONE TWO THREE", 0, 8, [](Model& m) { return m.move_word(-1); },
         said("TWO"), 0, 4},
        {"word right lands on the next word's start", hello, 0, 1, [](Model& m) { return m.move_word(1); },
         said("WORLD"), 0, 6},
        {"word right after the last word goes to 79", hello, 0, 7, [](Model& m) { return m.move_word(1); },
         said("space"), 0, 79},
        {"word right from 79 clicks", hello, 0, 79, [](Model& m) { return m.move_word(1); }, kEdge, 0, 79},
        {"word right on a full row ends at 79", full, 0, 3, [](Model& m) { return m.move_word(1); }, said(full), 0, 79},
        {"word left from column 80", "A\nAB CD" + repeat('x', 75), 1, 80, [](Model& m) { return m.move_word(-1); },
         said("CD" + repeat('x', 75)), 1, 3},

        // Placements of Home and End.
        {"Home", hello, 0, 7, [](Model& m) { return m.home(kMap); }, said("H"), 0, 0},
        {"Home on a blank row", hello, 2, 7, [](Model& m) { return m.home(kMap); }, said("Blank"), 2, 0},
        {"Ctrl+Home", hello, 5, 7, [](Model& m) { return m.top(); }, said(hello), 0, 0},
        {"End", hello + "  ", 0, 2, [](Model& m) { return m.end(); }, said("end of line"), 0, 11},
        {"End on a full row", full, 0, 2, [](Model& m) { return m.end(); }, said("end of line"), 0, 80},
        {"End on a blank row", hello, 4, 2, [](Model& m) { return m.end(); }, said("end of line"), 4, 0},
        {"Ctrl+End", "A\nBC\n\n", 0, 0, [](Model& m) { return m.bottom(); }, said("BC"), 1, 2},
        {"Ctrl+End on a blank screen", "", 0, 5, [](Model& m) { return m.bottom(); }, said("Blank"), 23, 0},
    };
    for (auto& c : cases) {
        // A fresh model for each case keeps a cursor moved by one step from becoming the start of
        // the next.
        Model m = screen_of(c.console, c.row, c.col);
        // The step runs inside this check, so it has to come before the two cursor checks.
        EXPECT_EQ(c.step(m), c.heard) << c.name;
        EXPECT_EQ(m.virtual_cursor_row, c.to_row) << c.name;
        EXPECT_EQ(m.virtual_cursor_col, c.to_col) << c.name;
    }
}

TEST(VirtualScreenModel, TheCopyTakesTheFirst24LinesCutAt80AndLeavesTheCursor) {
    std::string console;
    for (int i = 0; i < 30; ++i) console += "line " + std::to_string(i) + (i == 2 ? repeat('-', 100) : "") + "\n";
    Model m = screen_of(console, 7, 3);
    EXPECT_EQ(m.virtual_cursor_row, 7);
    EXPECT_EQ(m.virtual_cursor_col, 3);
    EXPECT_EQ(m.trimmed_row(0), "line 0");
    EXPECT_EQ(m.trimmed_row(2), "line 2" + repeat('-', 74));
    EXPECT_EQ(m.trimmed_row(23), "line 23");
    ASSERT_EQ(m.virtual_screen.size(), 24u);
    // Rows are padded to the full width however short their line was; only the trimmed calls leave
    // the padding out.
    for (const auto& row : m.virtual_screen) EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(m.row_text(0).size(), 80u);

    // A copy of a shorter console blanks what the old one held.
    m.copy_console_text(utf32_of("žluť kůň"));
    EXPECT_EQ(m.trimmed_row(0), "žluť kůň");
    // The length counts characters, not bytes: this text is 8 characters but 12 bytes in UTF-8.
    EXPECT_EQ(m.trimmed_length(0), 8);
    // Row 2 held the long dashed line before, so a copy that only overwrote the cells it needed
    // would fail here.
    EXPECT_TRUE(m.is_blank_row(2));
}

// A row of spaces does not count as written, and trailing spaces do not move the column: "A,
// blank, B and two spaces" gives row 2, column 1. A full row gives column 80. With nothing written
// the cursor goes to 0, 0, whereas bottom() goes to row 23 on a blank screen.
TEST(VirtualScreenModel, EnteringPlacesTheCursorAfterTheLastWrittenRow) {
    struct Case {
        std::string console;
        int row, col;
    } cases[] = {
        {"", 0, 0},
        {"\n\n   \n", 0, 0},
        {"PRINT \"HELLO\"\nHELLO\nReady\n", 2, 5},
        {"A\n\nB  \n\n", 2, 1},
        {repeat('z', 80), 0, 80},
    };
    for (const auto& c : cases) {
        // Starting at 9, 9, which no case expects, shows that the placement really set both
        // values.
        Model m = screen_of(c.console, 9, 9);
        m.place_after_last_written();
        EXPECT_EQ(m.virtual_cursor_row, c.row) << c.console;
        EXPECT_EQ(m.virtual_cursor_col, c.col) << c.console;
    }
}

TEST(VirtualScreenModel, ACursorOutsideTheGridSpeaksBlankForTheRowAndNothingElse) {
    // The grid ends at row 23, so row 30 has no cells to read.
    Model m = screen_of("HELLO", 30, 2);
    EXPECT_EQ(m.current_line(), said("Blank"));
    EXPECT_EQ(m.current_char(kMap), kSilence);
    EXPECT_EQ(m.current_word(), kSilence);
    EXPECT_EQ(m.move_word(1), kEdge);
    // The refused move leaves the row as it was; it is not pulled back into the grid.
    EXPECT_EQ(m.virtual_cursor_row, 30);
}

}  // namespace
}  // namespace vontra
