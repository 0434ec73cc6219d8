// The console's text rules: a screen of at most 24 lines of at most 80
// characters, kept as one text whose lines are separated by line feeds.
// The functions here compute what a write does to that text; the window
// applies the result to its console control. Characters are code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vontra {

inline constexpr std::size_t CONSOLE_ROWS = 24;
inline constexpr std::size_t CONSOLE_COLUMNS = 80;

// What an append does: `appended` goes at the end of the old text; when the
// result holds more than 24 lines, `replacement` is the whole new text
// instead (its last 24 lines).
struct ConsoleAppend {
    std::u32string appended;
    std::optional<std::u32string> replacement;
};

// Where an appended text begins. Program output, the echo of a typed line
// and INPUT's prompt continue the last line; the system's own messages
// (errors, notices, "Ready") begin on a line of their own: when the last
// line is open (not empty, no line feed after it) a line feed goes first.
enum class ConsoleStart { CONTINUE_LINE, OWN_LINE };

// Appending `text`: each line-feed-separated piece longer than 80
// characters is cut into runs of 80 (the remainder last), the pieces are
// joined with line feeds and added without a separator, so text that does
// not begin with a line feed continues the last line (which is not
// re-wrapped), unless `begin` asks for a line of its own. Then only the
// last 24 lines are kept. An empty text changes nothing (appended empty,
// no replacement).
ConsoleAppend console_append(std::u32string_view current, std::u32string_view text,
                             ConsoleStart begin = ConsoleStart::CONTINUE_LINE);

// The whole text after `append` was applied to `current`.
std::u32string console_after_append(std::u32string_view current, std::u32string_view text,
                                    ConsoleStart begin = ConsoleStart::CONTINUE_LINE);

// Overwriting from (`row`, `col`): lines are added until the row exists,
// the row is padded with blanks to at least col + 1 characters, then each
// character replaces the one at the position and moves it right; a line
// feed, or reaching column 80, moves to column 0 of the next row (added when
// missing). Characters right of the written run stay. No 24-line trim.
std::u32string console_after_insert(std::u32string_view current, std::u32string_view text, std::size_t row,
                                    std::size_t col);

// UTF-8 <-> UTF-32 for the window and tests (invalid bytes become U+FFFD).
std::u32string utf32_of(std::string_view utf8);
std::string utf8_of_utf32(std::u32string_view text);

}  // namespace vontra
