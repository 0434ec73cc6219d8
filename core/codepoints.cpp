/*
 * Decodes, encodes, measures, classifies and trims UTF-8 text by code point. Most of the string
 * functions walk with next_code_point, so they agree on where a character starts and on malformed
 * input, which counts as one replacement character per rejected byte. ASCII is handled directly,
 * and ICU is asked about letters, digits and case beyond it. Positions and lengths are in bytes
 * unless a function counts code points, and the functions that return a view point into the
 * caller's text, which must outlive the result.
 */
#include "core/codepoints.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace vontra {

// The caller must make sure that pos is below s.size(). Each call moves pos forward by at least
// one byte, malformed input included, so loops over a text end.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // The lead byte sets how many bytes follow, the first bits of the value and the smallest value
    // that this length may encode. For C3 A9 that is one more byte and 3, and the result is (3 <<
    // 6) | 0x29 = 0xE9.
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from F8 up, cannot start a character.
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    // pos + extra is the index of the last byte needed, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above the Unicode range; C0 80 would give 0,
    // below its minimum of 0x80. pos is still on the lead byte here, so the bytes after it are
    // decoded afresh.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::string with_replacement_characters(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int64_t>(s.size());
    for (std::int64_t i = 0; i < length;) {
        const std::int64_t start = i;
        UChar32 c;
        // U8_NEXT moves i past the sequence and makes c negative when it is malformed. It may take
        // several bytes at once: a cut-off E2 82 becomes one replacement character here but counts
        // as two in next_code_point.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(s.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

// The size of the value alone picks the length; nothing checks that it is a valid code point.
// 0x20AC falls in the three-byte range and gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_of(char32_t cp) {
    std::string s;
    append_utf8(s, cp);
    return s;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        // A replacement character that is really written in the text is valid, so the bytes
        // consumed are compared with its own encoding to tell it from a decoding failure.
        if (next_code_point(s, pos) == REPLACEMENT_CHARACTER && s.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

// A malformed byte counts as one, the same as in byte_offset_of_code_point, so counts and offsets
// fit together.
std::size_t count_code_points(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) {
        if (static_cast<unsigned char>(s[pos]) < 0x80)
            ++pos;
        else
            next_code_point(s, pos);
    }
    return n;
}

// An index at or past the end gives s.size(), so the result can be passed to substr.
std::size_t byte_offset_of_code_point(std::string_view s, std::size_t index) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < index && pos < s.size(); ++n) {
        if (static_cast<unsigned char>(s[pos]) < 0x80)
            ++pos;
        else
            next_code_point(s, pos);
    }
    return pos;
}

std::string_view code_point_range(std::string_view s, std::size_t from, std::size_t to) {
    // Besides the empty range this catches from > to, where the unsigned to - from below would
    // wrap to a huge count.
    if (from >= to) return {};
    const std::size_t a = byte_offset_of_code_point(s, from);
    // Walks on from a instead of from the start. In "aéb" the range 1 to 2 gives a = 1 and b = 3,
    // the two bytes of é.
    const std::size_t b = a + byte_offset_of_code_point(s.substr(a), to - from);
    return s.substr(a, b - a);
}

// Wider than the C isspace: 28 to 31 and the Unicode spaces count too, but the zero width space
// U+200B does not.
bool is_space(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= 9 && cp <= 13) || (cp >= 28 && cp <= 31);
    switch (cp) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// Folds the text and not the prefix, so a capital in lower_prefix never matches. An empty prefix
// matches any text.
bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower_prefix[i]) return false;
    }
    return true;
}

bool is_letter(char32_t cp) {
    if (cp < 0x80) return is_ascii_letter(static_cast<char>(cp));
    return u_isalpha(static_cast<UChar32>(cp));
}

// Superscript digits such as U+00B2 count as digits; fractions such as U+00BD do not, though
// is_alphanumeric accepts them.
bool is_digit(char32_t cp) {
    if (cp < 0x80) return is_ascii_digit(static_cast<char>(cp));
    const auto type = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) return is_ascii_letter(static_cast<char>(cp)) || is_ascii_digit(static_cast<char>(cp));
    if (u_isalpha(static_cast<UChar32>(cp))) return true;
    const auto type = u_charType(static_cast<UChar32>(cp));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Maps one code point to one, so ß, whose full capital form is two letters, stays as it is.
char32_t to_upper(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
}

char32_t to_lower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

// The result can differ from s in byte length, and malformed bytes come out as replacement
// characters.
std::string to_upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const char c = s[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            ++pos;
        } else {
            append_utf8(out, to_upper(next_code_point(s, pos)));
        }
    }
    return out;
}

// Gives the width in bytes of the white space at pos, and 0 both for other characters and at the
// end, which is what stops the loop in strip_leading_space.
std::size_t space_length_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) return is_space(c) ? 1 : 0;
    std::size_t next = pos;
    return is_space(next_code_point(s, next)) ? next - pos : 0;
}

std::string_view strip_leading_space(std::string_view s) {
    std::size_t pos = 0;
    while (std::size_t n = space_length_at(s, pos)) pos += n;
    return s.substr(pos);
}

std::string_view strip_trailing_space(std::string_view s) {
    // ASCII blanks come off the end directly; a non-ASCII character at the
    // end needs the forward walk, which decodes as every other reader does.
    std::size_t end = s.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(s[end - 1]);
        if (c >= 0x80) break;
        if (!is_space(c)) return s.substr(0, end);
        --end;
    }
    s = s.substr(0, end);
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        if (is_space(next_code_point(s, pos))) continue;
        // pos has already moved past the character, so last is the end of the latest one that is
        // not white space. For "A" followed by a no-break space it stays 1; text of white space
        // alone leaves 0 and gives an empty view.
        last = pos;
    }
    return s.substr(0, last);
}

std::string_view strip_space(std::string_view s) { return strip_trailing_space(strip_leading_space(s)); }

}  // namespace vontra
