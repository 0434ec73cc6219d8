#include "editor/editor_text.h"

#include "core/codepoints.h"

namespace vontra {

EditorWord editor_word_at(std::u32string_view line, long column, bool last_line) {
    EditorWord word;
    if (column < 0 || column >= static_cast<long>(line.size())) {
        word.kind = last_line ? EditorWord::Kind::END : EditorWord::Kind::LINE_BREAK;
        return word;
    }
    const auto at = static_cast<size_t>(column);
    const char32_t c = line[at];
    if (c == U' ' || c == U'\t' || c == U'\r') {
        word.kind = EditorWord::Kind::SPACE;
    } else if (is_alphanumeric(c)) {
        size_t end = at;
        while (end < line.size() && is_alphanumeric(line[end])) ++end;
        word.kind = EditorWord::Kind::RUN;
        word.text = line.substr(at, end - at);
    } else {
        word.kind = EditorWord::Kind::SIGN;
        word.text = std::u32string(1, c);
    }
    return word;
}

}  // namespace vontra
