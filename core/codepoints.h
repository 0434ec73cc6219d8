// UTF-8 code-point helpers. Text is UTF-8 everywhere; BASIC counts, slices,
// upper-cases and classifies characters by Unicode code point, and this is
// the one place that knows how.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vontra {

// The replacement character given for a byte that does not begin a valid
// UTF-8 sequence; such a byte counts as one character.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point that starts at byte `pos` and moves `pos` past it.
// `pos` must be below s.size().
char32_t next_code_point(std::string_view s, std::size_t& pos);
// `s` with every ill-formed UTF-8 sequence (its longest valid beginning, or
// a single byte) replaced by U+FFFD, as a strict decoder that replaces
// errors reads it.
std::string with_replacement_characters(std::string_view s);
// Appends the UTF-8 form of `cp`.
void append_utf8(std::string& out, char32_t cp);
std::string utf8_of(char32_t cp);

// Whether `s` is well-formed UTF-8 from start to end.
bool is_valid_utf8(std::string_view s);

// Number of code points in `s`.
std::size_t count_code_points(std::string_view s);
// Byte offset of code point number `index` (s.size() when index is past the end).
std::size_t byte_offset_of_code_point(std::string_view s, std::size_t index);
// The code points [from, to) of `s`, clamped to its length.
std::string_view code_point_range(std::string_view s, std::size_t from, std::size_t to);

// White space as the system's text rules know it: the ASCII blanks and
// controls 9-13 and 28-31, U+0085, U+00A0 and the Unicode space separators
// and line/paragraph separators.
bool is_space(char32_t cp);
// Letters and digits of the whole character set (ASCII or not); a digit is
// any character with a digit value (0-9 in any script, superscripts).
bool is_letter(char32_t cp);
bool is_digit(char32_t cp);
// Letter, digit or number character: what counts as part of a word.
bool is_alphanumeric(char32_t cp);
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Whether `text` begins with `lower_prefix` (lower-case ASCII, such as
// "https://"), the ASCII letters of `text` in either case.
bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix);

// Simple (one code point to one code point) upper-case mapping.
char32_t to_upper(char32_t cp);
std::string to_upper(std::string_view s);
// Simple lower-case mapping: a text folded with it keeps its length.
char32_t to_lower(char32_t cp);

// `s` without white space at its start, its end, or both.
std::string_view strip_leading_space(std::string_view s);
std::string_view strip_trailing_space(std::string_view s);
std::string_view strip_space(std::string_view s);
// Byte length of the white-space code point at `pos`, or 0 when there is none.
std::size_t space_length_at(std::string_view s, std::size_t pos);

}  // namespace vontra
