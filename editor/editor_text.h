// The window-free rules of the program editor's text: what the word
// announcer reads at the caret, and where Ctrl+Left and Ctrl+Right stop.
//
// Positions are characters (code points) of the editor's text; a line
// break is the one character '\n'.
#pragma once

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

}  // namespace vontra
