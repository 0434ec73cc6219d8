// The window-free rules of the program editor's text: what the word
// announcer reads at the caret.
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

}  // namespace vontra
