// The Kamenický code page (KEYBCS2), the 8-bit character set in which the
// emulated machine stores text: string literals, comments and DATA items in
// tokenised program lines, hence in .bas files and in the program image.
//
// Bytes 0x00-0x7F are ASCII. Bytes 0x80-0xAF hold the Czech and Slovak
// letters; 0xB0-0xFF are the same as code page 437 (box drawing, blocks,
// Greek letters, mathematical signs, 0xFF the no-break space).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vontra {

// The character of each byte 0x80-0xFF: entry i belongs to byte 0x80 + i.
// Bytes below 0x80 are not in the table; they stand for themselves.
inline constexpr std::array<char32_t, 128> KAMENICKY_TO_UNICODE = {
    // 0x80
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,
    // 0x90
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes that mark a fetched text as Kamenický, each an accented letter of
// the code page (Č Ď Ť ě Ĺ Á ž Ž ů Š Ř ť ň Ů ř). The text viewer's decoder
// takes any text that is not UTF-8 or UTF-16 and holds one of them for
// Kamenický, a Windows-1250 text with Š (0x8A) or ž (0x9E) included.
inline constexpr std::array<std::uint8_t, 15> _KAMENICKY_INDICATOR_BYTES = {
    128, 133, 134, 136, 138, 143, 145, 146, 150, 155, 158, 159, 164, 166, 169,
};

// The inverse table: (character, byte) pairs sorted by character, so that a
// lookup is a binary search with no allocation.
inline constexpr std::array<std::pair<char32_t, std::uint8_t>, 128> UNICODE_TO_KAMENICKY = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 128> inverse{};
    for (std::size_t i = 0; i < KAMENICKY_TO_UNICODE.size(); ++i)
        inverse[i] = {KAMENICKY_TO_UNICODE[i], static_cast<std::uint8_t>(0x80 + i)};
    // Insertion sort: constant-evaluated once, 128 entries.
    for (std::size_t i = 1; i < inverse.size(); ++i)
        for (std::size_t j = i; j > 0 && inverse[j].first < inverse[j - 1].first; --j)
            std::swap(inverse[j], inverse[j - 1]);
    return inverse;
}();

// The character of one byte (a byte below 0x80 is its own code point).
constexpr char32_t kamenicky_char(std::uint8_t byte) {
    return byte < 0x80 ? char32_t{byte} : KAMENICKY_TO_UNICODE[byte - 0x80];
}

// The byte of one character: its code below 0x80, its table byte above,
// nothing when the code page lacks it.
std::optional<std::uint8_t> kamenicky_byte(char32_t cp);

// Decodes bytes to UTF-8 text, one character a byte. Never fails.
std::string kamenicky_to_utf8(std::span<const std::uint8_t> bytes);
// Appends the decoded bytes to `out`.
void append_kamenicky_as_utf8(std::string& out, std::span<const std::uint8_t> bytes);

// Encodes UTF-8 text, one byte a character; a character the code page lacks
// becomes "?" (0x3F). Never fails.
std::vector<std::uint8_t> utf8_to_kamenicky(std::string_view text);
// Appends the encoded text to `out`.
void append_utf8_as_kamenicky(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace vontra
