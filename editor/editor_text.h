// The window-free rules of the program editor's text: what the word
// announcer reads at the caret, where Ctrl+Left and Ctrl+Right stop, the
// search of Find and the program lines of Go to line.
//
// Positions are characters (code points) of the editor's text; a line
// break is the one character '\n'.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vontra {

// What stands at the caret for the word announcer, read on the caret's
// line from its column.
struct EditorWord {
    enum class Kind {
        END,         // the end of the text
        LINE_BREAK,  // the line's end, a line follows
        SPACE,       // a blank, tab or carriage return
        RUN,         // letters and digits of any script, `text` the whole run from the caret
        SIGN,        // any other character, `text` that one character
    };
    Kind kind = Kind::END;
    std::u32string text;
};
// `line` is the caret's line without its line break, `column` the caret's
// place in it; `last_line` tells whether the text ends with this line.
EditorWord editor_word_at(std::u32string_view line, long column, bool last_line);

// The stops of the editor's word moves on one line (without its line
// break): where a run of letters and digits or a sign begins, as the word
// announcer reads them; blanks are passed over.
//
// The first stop after `column` (-1: the line's first stop), or the line's
// end (its length) when none follows.
long next_word_stop(std::u32string_view line, long column);
// The last stop before `column`; -1 when none comes before it.
long previous_word_stop(std::u32string_view line, long column);

// Where Find lands: the start of a match of `needle` in `text`, case
// ignored one character at a time (each folded by its simple lower-case
// form, so that a position of the folded text is the same position of
// `text`).
//
// Forward, the first match at or after the caret (`from_current`), or
// after it; backward, the last match that ends at or before the caret.
// Either wraps around once to the whole text. None: no match, or an empty
// needle.
std::optional<long> find_in_text(std::u32string_view text, std::u32string_view needle, long caret, bool forward,
                                 bool from_current);

// The program lines of `text`: each logical line (between line feeds)
// whose first word, after any leading white space and up to the first
// space, is made of the digits 0-9, gives its number and the position
// where the line begins (before the white space). The first of two lines
// with the same number is kept; a number too long for the map gives no
// line.
std::map<long long, long> program_line_map(std::u32string_view text);

// A line number typed as digits 0-9, leading zeros allowed; none when it
// is empty, holds anything else or is too long for the map.
std::optional<long long> line_number_of(std::u32string_view digits);

}  // namespace vontra
