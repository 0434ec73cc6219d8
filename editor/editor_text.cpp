/*
 * Finds words, search matches and numbered lines in text for an editor, working only on the
 * characters passed in and keeping no state between calls. Reading a word and moving by words
 * share one idea of it: a run of letters and digits, or a single other character that is not
 * blank. Positions are indexes into the given line or text.
 */
#include "editor/editor_text.h"

#include <algorithm>

#include "core/codepoints.h"

namespace vontra {
namespace {

bool is_word_blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }

// A stop is a sign, or the first character of a run: in "ab, cd" the stops are 0, 2 and 4.
bool is_word_stop(std::u32string_view line, size_t at) {
    const char32_t c = line[at];
    if (is_word_blank(c)) return false;
    if (!is_alphanumeric(c)) return true;
    return at == 0 || !is_alphanumeric(line[at - 1]);
}

// Replaces character by character, so an index found in the folded copy holds in the original too.
std::u32string folded(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) c = to_lower(c);
    return out;
}

// The most digits a number may have beyond its leading zeros: every
// number of 18 digits fits.
constexpr size_t kMostLineNumberDigits = 18;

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
        // The run is read forward only: column 2 of "hello" gives "llo".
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
    // A column of -1 makes position 0 a candidate; with no stop left the result is the line's
    // length.
    for (long at = std::max(column + 1, 0L); at < size; ++at)
        if (is_word_stop(line, static_cast<size_t>(at))) return at;
    return size;
}

long previous_word_stop(std::u32string_view line, long column) {
    for (long at = std::min(column, static_cast<long>(line.size())) - 1; at >= 0; --at)
        if (is_word_stop(line, static_cast<size_t>(at))) return at;
    return -1;
}

std::optional<long> find_in_text(std::u32string_view text, std::u32string_view needle, long caret, bool forward,
                                 bool from_current) {
    if (needle.empty()) return std::nullopt;
    const std::u32string haystack = folded(text);
    const std::u32string wanted = folded(needle);
    const long size = static_cast<long>(haystack.size());
    const long length = static_cast<long>(wanted.size());
    caret = std::clamp(caret, 0L, size);
    size_t at = std::u32string::npos;
    if (forward) {
        // Starting one further on keeps a match at the caret from being found again at once. With
        // the caret at the end, that start exceeds the size and only the wrapped search runs.
        const long start = from_current ? caret : caret + 1;
        if (start <= size) at = haystack.find(wanted, static_cast<size_t>(start));
        if (at == std::u32string::npos && start > 0) at = haystack.find(wanted);
    } else {
        // The match must end at or before the caret: with caret 5 and a needle of 2 it starts at 3
        // at the latest.
        if (caret >= length) at = haystack.rfind(wanted, static_cast<size_t>(caret - length));
        if (at == std::u32string::npos) at = haystack.rfind(wanted);
    }
    if (at == std::u32string::npos) return std::nullopt;
    return static_cast<long>(at);
}

std::optional<long long> line_number_of(std::u32string_view digits) {
    if (digits.empty()) return std::nullopt;
    // Skipping stops before the last character, so "000" still gives 0.
    size_t first = 0;
    while (first + 1 < digits.size() && digits[first] == U'0') ++first;
    if (digits.size() - first > kMostLineNumberDigits) return std::nullopt;
    long long number = 0;
    for (size_t i = first; i < digits.size(); ++i) {
        const char32_t c = digits[i];
        if (c < U'0' || c > U'9') return std::nullopt;
        number = number * 10 + static_cast<long long>(c - U'0');
    }
    return number;
}

std::map<long long, long> program_line_map(std::u32string_view text) {
    std::map<long long, long> lines;
    size_t begin = 0;
    for (;;) {
        const size_t feed = text.find(U'\n', begin);
        const size_t end = feed == std::u32string_view::npos ? text.size() : feed;
        size_t word = begin;
        while (word < end && is_space(text[word])) ++word;
        size_t word_end = word;
        while (word_end < end && text[word_end] != U' ') ++word_end;
        // For a repeated number the first line stays. The value is the start of the line, before
        // any indentation.
        if (const auto number = line_number_of(text.substr(word, word_end - word)))
            lines.emplace(*number, static_cast<long>(begin));
        if (feed == std::u32string_view::npos) break;
        begin = feed + 1;
    }
    return lines;
}

}  // namespace vontra
