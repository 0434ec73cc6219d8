// The help topics are Markdown files; the spoken text viewer shows them as
// plain text. These two functions do the conversion: the help browser uses
// _inline_md_to_plain for the names of the headings it lists and
// _md_to_plain_text_with_headings for the text of a topic it opens.
//
// Only a small subset is recognised: headings, link reference definitions,
// table separator rows and the inline markup below. Everything else (list
// markers, block quotes, code fences, rules, HTML, backslash escapes, table
// rows with content) passes through as text with its inline markup removed.
//
// Pure functions without state or wx; any thread may call them. Text is
// UTF-8. The patterns are ICU regular expressions compiled once: `\s` is
// Unicode white space, `.` matches anything but a line feed, and matching is
// case-sensitive and by code point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vontra {

// Removes inline markup from `text` (one line or several). Each rule
// replaces every match, left to right, by the text it encloses:
//   - a code span, one or more backticks on each side of text without
//     backticks or line ends, becomes its content exactly as written: no
//     other rule reaches inside it (`PRINT 2*3*4` stays PRINT 2*3*4);
//   - then, in this order, an image ![alt](target) becomes its alt text
//     (possibly empty), a link [text](target) its text, and text between
//     ***, **, *, ___, __ or _ (non-empty, without that mark or a line
//     end) loses the marks.
// Unpaired marks stay, and underscores pair inside words too (a_b_c gives
// abc). Never fails.
std::string _inline_md_to_plain(std::string_view text);

// One second-level heading of a converted file: its text, exactly as its
// output line reads, and that line's index (from 0) in the plain text.
struct MarkdownHeading {
    std::string text;
    int row = 0;

    bool operator==(const MarkdownHeading&) const = default;
};

struct MarkdownPlainText {
    std::string plain_text;                 // the output lines joined by LF
    std::vector<MarkdownHeading> headings;  // the `##` headings, in file order

    bool operator==(const MarkdownPlainText&) const = default;
};

// Reads the Markdown file at `md_path` (UTF-8; CR LF and CR count as LF; a
// byte-order mark stays as U+FEFF) and converts it line by line. Lines end
// at LF, VT, FF, 0x1C to 0x1E, U+0085, U+2028 and U+2029; a line end at the
// end of the file adds no empty line. The first rule that fits decides:
//   1. a link reference definition "[id]: target" is dropped;
//   2. "##", white space and at least one more character is a recorded
//      heading: the rest, trimmed and with inline markup removed;
//   3. one to six "#" and white space: the rest, trimmed and converted;
//   4. a table separator row (only "|", "-", ":" and white space, with at
//      least one "|") is dropped;
//   5. any other line is converted as it is, its blanks kept.
// A file that is missing, a folder, unreadable or not valid UTF-8 gives the
// translated "Could not load help file: %s" with `md_path` as passed, and no
// headings. Never throws.
MarkdownPlainText _md_to_plain_text_with_headings(const std::string& md_path);

}  // namespace vontra
