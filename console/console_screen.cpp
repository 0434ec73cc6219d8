/*
 * Computes console text without touching a control. An append is wrapped first and its lines
 * counted afterwards, so the line feeds that wrapping adds count towards the 24-line limit. An
 * overwrite splits the text into lines, edits them as a grid and joins them again. Both work on
 * UTF-32, where one element is one column; the two converters at the end translate from and to
 * UTF-8.
 */
#include "console/console_screen.h"

#include <algorithm>
#include <vector>

#include "core/codepoints.h"

namespace vontra {
namespace {

constexpr char32_t LINE_FEED = U'\n';

// Gives one line more than there are line feeds: "A\n" yields "A" and an empty line, and an empty
// text yields one empty line.
std::vector<std::u32string> split_lines(std::u32string_view text) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(LINE_FEED, start);
        if (end == std::u32string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u32string join_lines(const std::vector<std::u32string>& lines, std::size_t first = 0) {
    std::u32string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += LINE_FEED;
        out += lines[i];
    }
    return out;
}

}  // namespace

ConsoleAppend console_append(std::u32string_view current, std::u32string_view text, ConsoleStart begin) {
    ConsoleAppend result;
    if (text.empty()) return result;
    const bool last_line_open = !current.empty() && current.back() != LINE_FEED;
    if (begin == ConsoleStart::OWN_LINE && last_line_open && text.front() != LINE_FEED) result.appended += LINE_FEED;

    // Wrap each piece at 80 characters; the pieces keep their line feeds.
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(LINE_FEED, start);
        const bool last = end == std::u32string_view::npos;
        if (last) end = text.size();
        std::u32string_view piece = text.substr(start, end - start);
        // Strictly greater, so a piece of exactly 80 gets no extra line feed; 170 characters
        // become 80, 80 and 10.
        while (piece.size() > CONSOLE_COLUMNS) {
            result.appended += piece.substr(0, CONSOLE_COLUMNS);
            result.appended += LINE_FEED;
            piece.remove_prefix(CONSOLE_COLUMNS);
        }
        result.appended += piece;
        if (last) break;
        result.appended += LINE_FEED;
        start = end + 1;
    }

    // The empty line after a final line feed counts too: 24 lines that each end in a line feed
    // make 25, and the first is dropped.
    const std::size_t line_count = static_cast<std::size_t>(std::count(current.begin(), current.end(), LINE_FEED)) +
                                   static_cast<std::size_t>(std::count(result.appended.begin(),
                                                                       result.appended.end(), LINE_FEED)) +
                                   1;
    if (line_count > CONSOLE_ROWS) {
        std::u32string whole(current);
        whole += result.appended;
        // Keep what follows the line feed that ends line (count - 24).
        std::size_t to_drop = line_count - CONSOLE_ROWS;
        std::size_t cut = 0;
        while (to_drop > 0) {
            // The search can't fail, since the text has line_count - 1 line feeds and fewer are
            // skipped. With 26 lines, two are skipped and the cut lands at the start of the third.
            cut = whole.find(LINE_FEED, cut) + 1;
            --to_drop;
        }
        result.replacement = whole.substr(cut);
    }
    return result;
}

std::u32string console_after_append(std::u32string_view current, std::u32string_view text, ConsoleStart begin) {
    ConsoleAppend change = console_append(current, text, begin);
    if (change.replacement) return std::move(*change.replacement);
    std::u32string whole(current);
    whole += change.appended;
    return whole;
}

std::u32string console_after_insert(std::u32string_view current, std::u32string_view text, std::size_t row,
                                    std::size_t col) {
    // An empty console is no line at all here, not one empty line.
    std::vector<std::u32string> lines;
    if (!current.empty()) lines = split_lines(current);
    while (lines.size() <= row) lines.emplace_back();

    std::u32string* line = &lines[row];
    if (line->size() < col + 1) line->resize(col + 1, U' ');

    // Adding a row may move the vector's storage, so the line pointer is fetched again after each
    // step down.
    auto next_row = [&] {
        ++row;
        col = 0;
        if (lines.size() <= row) lines.emplace_back();
        line = &lines[row];
    };
    for (char32_t c : text) {
        if (c == LINE_FEED) {
            next_row();
            continue;
        }
        if (line->size() < col + 1) line->resize(col + 1, U' ');
        (*line)[col] = c;
        ++col;
        // The step down comes right after column 79 is filled, so 80 characters from column 0
        // leave an empty row below, and a line feed that follows moves down once more.
        if (col >= CONSOLE_COLUMNS) next_row();
    }
    return join_lines(lines);
}

std::u32string utf32_of(std::string_view utf8) {
    std::u32string out;
    // Enough room, as each code point takes at least one byte.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) out += next_code_point(utf8, pos);
    return out;
}

std::string utf8_of_utf32(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

}  // namespace vontra
