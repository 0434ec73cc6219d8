/*
 * Cuts console text into a fixed grid of one-character cells and works out where a review cursor
 * lands and what is heard there. The copy fills the grid once; after that the steps read it and
 * change nothing but the cursor. Row lengths and blankness are found by scanning the cells on each
 * call, so no stored length can go stale. Moves set the cursor first and then build their cue from
 * the new position, which is why the order inside them matters.
 */
#include "console/virtual_screen_model.h"

#include <algorithm>

#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// An empty cell counts as white space and must be answered first, because next_code_point reads
// the byte at its position without checking.
bool is_space_text(const std::string& cell) {
    if (cell.empty()) return true;
    std::size_t pos = 0;
    return is_space(next_code_point(cell, pos));
}

}  // namespace

// The grid has its full size from the start, so the readers can index it before the first copy.
VirtualScreenModel::VirtualScreenModel() : virtual_screen(kScreenRows, std::vector<std::string>(kScreenColumns, " ")) {}

void VirtualScreenModel::copy_console_text(std::u32string_view text) {
    // Refilling with blanks first keeps text of an earlier, longer copy from showing through.
    virtual_screen.assign(kScreenRows, std::vector<std::string>(kScreenColumns, " "));
    std::size_t start = 0;
    // With "AB\nC" row 0 takes 0 to 2 and row 1 takes 3 to 4; start is then 5, past the size of 4,
    // and the loop ends. The test also keeps substr from throwing on a start beyond the end.
    for (int row = 0; row < kScreenRows && start <= text.size(); ++row) {
        std::size_t stop = text.find(U'\n', start);
        if (stop == std::u32string_view::npos) stop = text.size();
        const std::u32string_view piece = text.substr(start, stop - start);
        const std::size_t columns = std::min<std::size_t>(piece.size(), kScreenColumns);
        for (std::size_t col = 0; col < columns; ++col) virtual_screen[row][col] = utf8_of(piece[col]);
        start = stop + 1;
    }
}

std::string VirtualScreenModel::row_text(int row) const {
    if (!row_in_grid(row)) return {};
    std::string text;
    for (const std::string& cell : virtual_screen[row]) text += cell;
    return text;
}

std::string VirtualScreenModel::trimmed_row(int row) const {
    if (!row_in_grid(row)) return {};
    std::string text;
    for (int col = 0; col < trimmed_length(row); ++col) text += virtual_screen[row][col];
    return text;
}

// Walks back from column 80, so blanks between words stay counted: a row holding "GO NOW" gives 6.
int VirtualScreenModel::trimmed_length(int row) const {
    if (!row_in_grid(row)) return 0;
    int length = kScreenColumns;
    while (length > 0 && is_space_cell(row, length - 1)) --length;
    return length;
}

bool VirtualScreenModel::is_blank_row(int row) const { return trimmed_length(row) == 0; }

std::optional<int> VirtualScreenModel::last_written_row() const {
    for (int row = kScreenRows - 1; row >= 0; --row)
        if (!is_blank_row(row)) return row;
    return std::nullopt;
}

// Outside the grid counts as white space, so that no scan leaves it.
bool VirtualScreenModel::is_space_cell(int row, int col) const {
    // The grid test has to come first; it keeps the index from being used when it is out of range.
    return !in_grid(row, col) || is_space_text(virtual_screen[row][col]);
}

void VirtualScreenModel::place_after_last_written() {
    const std::optional<int> row = last_written_row();
    virtual_cursor_row = row.value_or(0);
    virtual_cursor_col = row ? trimmed_length(*row) : 0;
}

ReviewCue VirtualScreenModel::home(const PronunciationMap& pronunciation_map) {
    virtual_cursor_col = 0;
    return current_char(pronunciation_map);
}

ReviewCue VirtualScreenModel::top() {
    virtual_cursor_row = 0;
    virtual_cursor_col = 0;
    return current_line();
}

ReviewCue VirtualScreenModel::end() {
    virtual_cursor_col = trimmed_length(virtual_cursor_row);
    return ReviewCue::speak(_("end of line"));
}

ReviewCue VirtualScreenModel::bottom() {
    const std::optional<int> row = last_written_row();
    // A blank screen leads to the bottom row here, whereas place_after_last_written falls back to
    // row 0.
    virtual_cursor_row = row.value_or(kScreenRows - 1);
    virtual_cursor_col = row ? trimmed_length(*row) : 0;
    return current_line();
}

ReviewCue VirtualScreenModel::current_line() const {
    const std::string text = trimmed_row(virtual_cursor_row);
    return ReviewCue::speak(text.empty() ? _("Blank") : text);
}

ReviewCue VirtualScreenModel::current_char(const PronunciationMap& pronunciation_map) const {
    const int row = virtual_cursor_row, col = virtual_cursor_col;
    // At column 80, just after a full row, there is no cell, and the default cue is silence.
    if (!in_grid(row, col)) return {};
    const std::string& cell = virtual_screen[row][col];
    // A blank inside a row that has text goes on to the map, so it can be told from an empty row.
    if (cell == " " && is_blank_row(row)) return ReviewCue::speak(_("Blank"));
    const auto entry = pronunciation_map.find(cell);
    return ReviewCue::speak(entry != pronunciation_map.end() ? entry->second : cell);
}

// Widens from the cursor in both directions up to white space. On the blank right after a word the
// left scan still takes that word: in "GO NOW" column 2 gives "GO". A blank with another blank
// before it yields no word and is spoken as such.
ReviewCue VirtualScreenModel::current_word() const {
    const int row = virtual_cursor_row, col = virtual_cursor_col;
    if (!in_grid(row, col)) return {};
    int start = col;
    while (start > 0 && !is_space_cell(row, start - 1)) --start;
    int end = col;
    while (end < kScreenColumns && !is_space_cell(row, end)) ++end;
    std::string word;
    for (int c = start; c < end; ++c) word += virtual_screen[row][c];
    word = std::string(strip_space(word));
    if (!word.empty()) return ReviewCue::speak(word);
    return ReviewCue::speak(is_blank_row(row) ? _("Blank") : _("space"));
}

ReviewCue VirtualScreenModel::cursor_position() const {
    return ReviewCue::speak(
        lang::format_message(_("line %(line)s, column %(col)s"),
                             lang::NamedArgs{{"line", virtual_cursor_row + 1}, {"col", virtual_cursor_col + 1}}));
}

// The limit is the grid, not the text, so the cursor may step through the blanks after a row's
// end. From column 80 a step of -1 reaches 79.
ReviewCue VirtualScreenModel::move_char(int delta, const PronunciationMap& pronunciation_map) {
    const int col = virtual_cursor_col + delta;
    if (col < 0 || col >= kScreenColumns) return ReviewCue::edge();
    virtual_cursor_col = col;
    return current_char(pronunciation_map);
}

ReviewCue VirtualScreenModel::move_line(int delta) {
    const int row = virtual_cursor_row + delta;
    if (!row_in_grid(row)) return ReviewCue::edge();
    virtual_cursor_row = row;
    // From column 30 to a row of length 12 the cursor goes to 12, and stays at 12 when it moves
    // back.
    virtual_cursor_col = std::min(virtual_cursor_col, trimmed_length(row));
    return current_line();
}

// In "GO NOW" a move right from column 0 stops at 2, then at 3, the start of "NOW". A move left
// from column 5 leaves "NOW" at 2, crosses to 1 and goes back to 0, so it reaches the previous
// word, not the start of the current one.
ReviewCue VirtualScreenModel::move_word(int delta) {
    const int row = virtual_cursor_row;
    if (!row_in_grid(row)) return ReviewCue::edge();
    const int step = delta > 0 ? 1 : -1;
    // The scans need this bound of their own: is_space_cell answers true outside the grid, so the
    // loop over white space would otherwise not stop there.
    auto inside = [](int col) { return col >= 0 && col < kScreenColumns; };
    int pos = virtual_cursor_col;
    // Out of the word under the cursor, then over the white space after it.
    while (inside(pos) && !is_space_cell(row, pos)) pos += step;
    while (inside(pos) && is_space_cell(row, pos)) pos += step;
    // Moving left the position is on the last character of the word
    // reached: back to its first.
    if (step < 0 && pos >= 0)
        while (pos > 0 && !is_space_cell(row, pos - 1)) --pos;
    // The scans can end at -1 or 80; clamping brings the column back into the grid before it is
    // compared and stored.
    const int target = std::clamp(pos, 0, kScreenColumns - 1);
    if (target == virtual_cursor_col) return ReviewCue::edge();
    virtual_cursor_col = target;
    return current_word();
}

}  // namespace vontra
