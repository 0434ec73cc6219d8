#include "editor/editor_text.h"

#include <algorithm>

#include "core/codepoints.h"

namespace vontra {
namespace {

bool is_word_blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }

bool is_word_stop(std::u32string_view line, size_t at) {
    const char32_t c = line[at];
    if (is_word_blank(c)) return false;
    if (!is_alphanumeric(c)) return true;
    return at == 0 || !is_alphanumeric(line[at - 1]);
}

}  // namespace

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

long next_word_stop(std::u32string_view line, long column) {
    const long size = static_cast<long>(line.size());
    for (long at = std::max(column + 1, 0L); at < size; ++at)
        if (is_word_stop(line, static_cast<size_t>(at))) return at;
    return size;
}

long previous_word_stop(std::u32string_view line, long column) {
    for (long at = std::min(column, static_cast<long>(line.size())) - 1; at >= 0; --at)
        if (is_word_stop(line, static_cast<size_t>(at))) return at;
    return -1;
}

}  // namespace vontra
