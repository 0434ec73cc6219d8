#include "dialogs/markdown_text.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "dialogs/text_decoding.h"
#include "lang/lang.h"

namespace vontra {

namespace {

using icu::RegexMatcher;
using icu::RegexPattern;
using icu::UnicodeString;

// The image, link and emphasis rules, applied in this order; each match
// is replaced by its first group. (An image goes before a link, so that no
// "!" is left of it.)
constexpr std::array<const char16_t*, 8> INLINE_RULES = {
    uR"re(!\[([^\]]*)\]\([^\)]*\))re",  // ![alt](target)
    uR"re(\[([^\]]+)\]\([^\)]*\))re",   // [text](target)
    uR"re(\*{3}([^*\n]+)\*{3})re",      // ***text***
    uR"re(\*{2}([^*\n]+)\*{2})re",      // **text**
    uR"re(\*([^*\n]+)\*)re",            // *text*
    uR"re(_{3}([^_\n]+)_{3})re",        // ___text___
    uR"re(_{2}([^_\n]+)_{2})re",        // __text__
    uR"re(_([^_\n]+)_)re",              // _text_
};
// `code`, ``code``: taken out before the other rules run.
constexpr const char16_t* CODE_SPAN = uR"re(`+([^`\n]+)`+)re";
constexpr const char16_t* REFERENCE_DEFINITION = uR"re(^\[[^\]]+\]:\s+\S)re";
constexpr const char16_t* SECOND_LEVEL_HEADING = uR"re(^##\s+(.+)$)re";
constexpr const char16_t* ANY_HEADING_MARKS = uR"re(^#{1,6}\s+)re";
constexpr const char16_t* SEPARATOR_ROW = uR"re(^[|\-:\s]+$)re";

std::unique_ptr<RegexPattern> compile(const char16_t* pattern) {
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    // UNIX_LINES: only a line feed ends a line for `.`, `^` and `$`.
    std::unique_ptr<RegexPattern> compiled(
        RegexPattern::compile(UnicodeString(pattern), UREGEX_UNIX_LINES, where, status));
    if (U_FAILURE(status)) throw std::logic_error("bad Markdown pattern");
    return compiled;
}

struct Patterns {
    std::array<std::unique_ptr<RegexPattern>, INLINE_RULES.size()> inline_rules;
    std::unique_ptr<RegexPattern> code_span = compile(CODE_SPAN);
    std::unique_ptr<RegexPattern> reference_definition = compile(REFERENCE_DEFINITION);
    std::unique_ptr<RegexPattern> second_level_heading = compile(SECOND_LEVEL_HEADING);
    std::unique_ptr<RegexPattern> any_heading_marks = compile(ANY_HEADING_MARKS);
    std::unique_ptr<RegexPattern> separator_row = compile(SEPARATOR_ROW);

    Patterns() {
        for (std::size_t i = 0; i < INLINE_RULES.size(); ++i) inline_rules[i] = compile(INLINE_RULES[i]);
    }
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

std::unique_ptr<RegexMatcher> matcher_of(const RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> m(pattern.matcher(status));
    if (U_FAILURE(status)) throw std::bad_alloc();
    return m;
}

// Whether the pattern matches at the start of `text`.
bool matches_at_start(RegexMatcher& m, const UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    m.reset(text);
    return m.lookingAt(status) && U_SUCCESS(status);
}

UnicodeString replace_all_by_first_group(RegexMatcher& m, const UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    m.reset(text);
    UnicodeString out = m.replaceAll(u"$1", status);
    return U_SUCCESS(status) ? out : text;
}

UnicodeString trim_white_space(const UnicodeString& s) {
    int32_t start = 0, end = s.length();
    while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = s.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(s.char32At(before))) break;
        end = before;
    }
    return UnicodeString(s, start, end - start);
}

// Code spans stand aside while the other rules run: each becomes one
// placeholder character from the private-use planes 15 and 16 and comes
// back, as its content, at the end. Characters of those planes already in
// the text are set aside the same way (as themselves), so a placeholder is
// never mistaken for text. A placeholder is one ordinary character to every
// rule, and no rule deletes part of one: a span inside a link target goes
// with the target.
constexpr UChar32 kPlaceholderPlane15 = 0xF0000;
constexpr UChar32 kPlaceholderPlane16 = 0x100000;
constexpr std::size_t kPlaceholdersPerPlane = 0xFFFE;

UChar32 placeholder_of(std::size_t index) {
    return index < kPlaceholdersPerPlane ? kPlaceholderPlane15 + static_cast<UChar32>(index)
                                         : kPlaceholderPlane16 + static_cast<UChar32>(index - kPlaceholdersPerPlane);
}

std::optional<std::size_t> index_of_placeholder(UChar32 c) {
    if (c >= kPlaceholderPlane15 && c < kPlaceholderPlane15 + static_cast<UChar32>(kPlaceholdersPerPlane))
        return static_cast<std::size_t>(c - kPlaceholderPlane15);
    if (c >= kPlaceholderPlane16 && c < kPlaceholderPlane16 + static_cast<UChar32>(kPlaceholdersPerPlane))
        return kPlaceholdersPerPlane + static_cast<std::size_t>(c - kPlaceholderPlane16);
    return std::nullopt;
}

// The nine inline rules, with matchers made once for a whole conversion.
class InlineConverter {
public:
    InlineConverter() : code_span_(matcher_of(*patterns().code_span)) {
        for (std::size_t i = 0; i < rules_.size(); ++i) rules_[i] = matcher_of(*patterns().inline_rules[i]);
    }

    UnicodeString convert(const UnicodeString& text) {
        std::vector<UnicodeString> set_aside;
        std::optional<UnicodeString> protected_text = set_code_spans_aside(text, set_aside);
        if (!protected_text) return convert_with_code_spans_last(text);
        UnicodeString converted = apply_rules(*protected_text);
        UnicodeString out;
        for (int32_t i = 0; i < converted.length(); i = converted.moveIndex32(i, 1)) {
            const UChar32 c = converted.char32At(i);
            if (auto index = index_of_placeholder(c))
                out += set_aside[*index];
            else
                out.append(c);
        }
        return out;
    }

private:
    UnicodeString apply_rules(UnicodeString text) {
        for (auto& rule : rules_) text = replace_all_by_first_group(*rule, text);
        return text;
    }

    // Only when the private-use planes run out (more than 131,068 pieces
    // to set aside in one text): the rules in their plain order.
    UnicodeString convert_with_code_spans_last(const UnicodeString& text) {
        return replace_all_by_first_group(*code_span_, apply_rules(text));
    }

    // `text` with every code span, and every private-use character of
    // planes 15 and 16, replaced by the placeholder of its entry in
    // `set_aside`; nothing when there are more pieces than placeholders.
    std::optional<UnicodeString> set_code_spans_aside(const UnicodeString& text,
                                                      std::vector<UnicodeString>& set_aside) {
        UnicodeString out;
        auto put_aside = [&](const UnicodeString& piece) {
            if (set_aside.size() == 2 * kPlaceholdersPerPlane) return false;
            out.append(placeholder_of(set_aside.size()));
            set_aside.push_back(piece);
            return true;
        };
        auto copy_between = [&](int32_t from, int32_t to) {
            for (int32_t i = from; i < to; i = text.moveIndex32(i, 1)) {
                const UChar32 c = text.char32At(i);
                if (!index_of_placeholder(c))
                    out.append(c);
                else if (!put_aside(UnicodeString(c)))
                    return false;
            }
            return true;
        };
        UErrorCode status = U_ZERO_ERROR;
        code_span_->reset(text);
        int32_t copied = 0;
        while (code_span_->find(status) && U_SUCCESS(status)) {
            const int32_t start = code_span_->start(status), end = code_span_->end(status);
            if (!copy_between(copied, start) || !put_aside(code_span_->group(1, status))) return std::nullopt;
            copied = end;
        }
        if (!copy_between(copied, text.length())) return std::nullopt;
        return out;
    }

    std::unique_ptr<RegexMatcher> code_span_;
    std::array<std::unique_ptr<RegexMatcher>, INLINE_RULES.size()> rules_;
};

std::string to_utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The whole file, or nothing when it cannot be opened or read (a folder
// opens but does not read).
std::optional<std::string> read_whole_file(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) data.append(buffer, n);
    if (std::ferror(file.get())) return std::nullopt;
    return data;
}

bool is_line_boundary(UChar c) {
    switch (c) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029: return true;
        default: return false;
    }
}

// The lines of `text`, without their boundaries; a boundary at the very end
// starts no further line. CR is no boundary here: the file's CR LF and CR
// have become LF before.
std::vector<UnicodeString> split_lines(const UnicodeString& text) {
    std::vector<UnicodeString> lines;
    int32_t start = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (!is_line_boundary(text.charAt(i))) continue;
        lines.emplace_back(text, start, i - start);
        start = i + 1;
    }
    if (start < text.length()) lines.emplace_back(text, start);
    return lines;
}

}  // namespace

std::string _inline_md_to_plain(std::string_view text) {
    InlineConverter converter;
    return to_utf8(converter.convert(UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()))));
}

MarkdownPlainText _md_to_plain_text_with_headings(const std::string& md_path) {
    const std::optional<std::string> bytes = read_whole_file(md_path);
    if (!bytes || !is_well_formed_utf8(*bytes)) return {_f("Could not load help file: %s", md_path), {}};

    const Patterns& p = patterns();
    InlineConverter converter;
    auto reference_definition = matcher_of(*p.reference_definition);
    auto second_level_heading = matcher_of(*p.second_level_heading);
    auto any_heading_marks = matcher_of(*p.any_heading_marks);
    auto separator_row = matcher_of(*p.separator_row);

    MarkdownPlainText result;
    int row = 0;
    for (const UnicodeString& line : split_lines(UnicodeString::fromUTF8(to_lf_line_ends(*bytes)))) {
        UErrorCode status = U_ZERO_ERROR;
        std::string output;
        if (matches_at_start(*reference_definition, line)) continue;
        if (matches_at_start(*second_level_heading, line)) {
            output = to_utf8(converter.convert(trim_white_space(second_level_heading->group(1, status))));
            result.headings.push_back({output, row});
        } else if (matches_at_start(*any_heading_marks, line)) {
            const int32_t marks_end = any_heading_marks->end(status);
            output = to_utf8(converter.convert(trim_white_space(line.tempSubString(marks_end))));
        } else if (line.indexOf(u'|') >= 0 && matches_at_start(*separator_row, line)) {
            continue;
        } else {
            output = to_utf8(converter.convert(line));
        }
        if (row > 0) result.plain_text += '\n';
        result.plain_text += output;
        ++row;
    }
    return result;
}

}  // namespace vontra
