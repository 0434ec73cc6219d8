#include "dialogs/text_decoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "basic/kamenicky.h"
#include "core/codepoints.h"

namespace vontra {

namespace {

// Windows-1250 above ASCII: entry i belongs to byte 0x80 + i; 0 marks the
// five bytes the code page leaves without a character. Written out here
// because converter libraries give some of those bytes C1 control codes.
constexpr char32_t kNone = 0;
// clang-format off
constexpr std::array<char32_t, 128> WINDOWS_1250_TO_UNICODE = {
    // 0x80
    0x20AC, kNone, 0x201A, kNone, 0x201E, 0x2026, 0x2020, 0x2021,
    kNone, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    // 0x90
    kNone, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    kNone, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    // 0xA0
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    // 0xB0
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    // 0xC0
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    // 0xD0
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    // 0xE0
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    // 0xF0
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

constexpr std::array<bool, 256> IS_KAMENICKY_INDICATOR = [] {
    std::array<bool, 256> table{};
    for (std::uint8_t b : _KAMENICKY_INDICATOR_BYTES) table[b] = true;
    return table;
}();

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

bool in_range(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// Length of the well-formed UTF-8 sequence at `i`, or 0 when there is
// none. The ranges of the second byte rule out overlong forms (E0, F0),
// surrogates (ED) and code points above U+10FFFF (F4).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    const std::uint8_t b0 = byte_at(s, i);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (in_range(b0, 0xC2, 0xDF)) {
        length = 2;
    } else if (in_range(b0, 0xE0, 0xEF)) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (in_range(b0, 0xF0, 0xF4)) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < length) return 0;
    if (!in_range(byte_at(s, i + 1), low, high)) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!in_range(byte_at(s, i + k), 0x80, 0xBF)) return 0;
    return length;
}

// UTF-16 in the given byte order, every unit included (a byte-order mark
// becomes U+FEFF). An unpaired surrogate and an odd last byte each become
// U+FFFD.
std::string decode_utf16(std::string_view bytes, bool big_endian) {
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) -> char32_t {
        const std::uint8_t first = byte_at(bytes, 2 * k), second = byte_at(bytes, 2 * k + 1);
        return big_endian ? (char32_t{first} << 8 | second) : (char32_t{second} << 8 | first);
    };
    auto is_high = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    auto is_low = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t u = unit(k);
        if (is_high(u) && k + 1 < units && is_low(unit(k + 1))) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
            ++k;
        } else if (is_high(u) || is_low(u)) {
            append_utf8(out, REPLACEMENT_CHARACTER);
        } else {
            append_utf8(out, u);
        }
    }
    if (bytes.size() % 2 != 0) append_utf8(out, REPLACEMENT_CHARACTER);
    return out;
}

// Windows-1250, or nothing when a byte has no character there.
std::optional<std::string> decode_windows_1250(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = byte_at(bytes, i);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const char32_t cp = WINDOWS_1250_TO_UNICODE[b - 0x80];
        if (cp == kNone) return std::nullopt;
        append_utf8(out, cp);
    }
    return out;
}

std::string decode_latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) append_utf8(out, byte_at(bytes, i));
    return out;
}

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string _detect_and_decode_text(std::string_view raw_bytes) {
    if (is_well_formed_utf8(raw_bytes)) return std::string(raw_bytes);
    if (raw_bytes.starts_with("\xFF\xFE")) return decode_utf16(raw_bytes, false);
    if (raw_bytes.starts_with("\xFE\xFF")) return decode_utf16(raw_bytes, true);
    for (std::size_t i = 0; i < raw_bytes.size(); ++i)
        if (IS_KAMENICKY_INDICATOR[byte_at(raw_bytes, i)]) return _decode_kamenicky_bytes(raw_bytes);
    if (auto text = decode_windows_1250(raw_bytes)) return *text;
    return decode_latin1(raw_bytes);
}

std::string _decode_kamenicky_bytes(std::string_view raw_bytes) {
    // The code page has a character for every byte from 0x80 up.
    return kamenicky_to_utf8(std::span(reinterpret_cast<const std::uint8_t*>(raw_bytes.data()), raw_bytes.size()));
}

std::string _fix_newlines(std::string_view text) {
    // The bytes involved are ASCII, so they never occur inside a multi-byte
    // character.
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (c == '\x18')
            cleaned += ' ';
        else if (c != '\x1A')
            cleaned += c;
    }
    return to_lf_line_ends(cleaned);
}

std::string to_lf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace vontra
