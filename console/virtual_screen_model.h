// The review screen without a window: a still copy of the console as 24
// rows of 80 one-character cells with the review cursor over it, and what
// each step of the review makes heard. The window's VirtualScreen adds the
// entry and exit, the keys and the speaking; this part is plain data, so
// that the rules can be tried case by case.
//
// Cells hold one character (one code point as UTF-8) each; " " where the
// console put nothing. Columns count characters. The cursor row is 0 to 23
// and the column 0 to 79, or 80 after a placement at the end of a row whose
// last column is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/language_files.h"

namespace vontra {

// What one step of the review makes heard.
struct ReviewCue {
    enum class Kind {
        silence,     // nothing
        speech,      // `text`, cutting what sounds
        edge_click,  // click 16: the cursor is at an edge and stays
    };
    Kind kind = Kind::silence;
    std::string text;

    static ReviewCue speak(std::string text) { return {Kind::speech, std::move(text)}; }
    static ReviewCue edge() { return {Kind::edge_click, {}}; }
    bool operator==(const ReviewCue&) const = default;
};

class VirtualScreenModel {
public:
    static constexpr int kScreenRows = 24;
    static constexpr int kScreenColumns = 80;

    VirtualScreenModel();

    // Rebuilds the copy from the console's text: its first 24 lines, each
    // cut at 80 characters. The cursor does not move.
    void copy_console_text(std::u32string_view text);

    // The 80 cells of `row` joined; empty for a row outside the grid.
    std::string row_text(int row) const;
    // The row text without trailing white space.
    std::string trimmed_row(int row) const;
    // The column just after the row's last character that is not white
    // space: 0 for a blank row, 80 when column 79 is written.
    int trimmed_length(int row) const;
    bool is_blank_row(int row) const;
    // The lowest row that is not blank; none on a blank screen.
    std::optional<int> last_written_row() const;

    // Placements. Each sets the cursor and says what is heard.
    // Entering: just after the text of the last written row (row 0,
    // column 0 on a blank screen); nothing heard yet.
    void place_after_last_written();
    // Home: column 0 of the row; the character there.
    ReviewCue home(const PronunciationMap& pronunciation_map);
    // Ctrl+Home: row 0, column 0; the row.
    ReviewCue top();
    // End: just after the row's text; "end of line".
    ReviewCue end();
    // Ctrl+End: just after the text of the last written row (row 23,
    // column 0 on a blank screen); the row.
    ReviewCue bottom();

    // What is at the cursor.
    ReviewCue current_line() const;
    ReviewCue current_char(const PronunciationMap& pronunciation_map) const;
    ReviewCue current_word() const;
    // "line L, column C", both counted from 1.
    ReviewCue cursor_position() const;

    // Moves: by characters (the character reached), by rows (the column
    // pulled back to the new row's length, no column remembered; the row
    // reached) and to the next (delta > 0) or previous word (the word
    // reached). At an edge the cursor stays and the edge click is heard.
    ReviewCue move_char(int delta, const PronunciationMap& pronunciation_map);
    ReviewCue move_line(int delta);
    ReviewCue move_word(int delta);

    // kScreenRows rows of kScreenColumns one-character texts.
    std::vector<std::vector<std::string>> virtual_screen;
    int virtual_cursor_row = 0;
    int virtual_cursor_col = 0;

private:
    bool row_in_grid(int row) const { return row >= 0 && row < kScreenRows; }
    bool in_grid(int row, int col) const { return row_in_grid(row) && col >= 0 && col < kScreenColumns; }
    bool is_space_cell(int row, int col) const;
};

}  // namespace vontra
