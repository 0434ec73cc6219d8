/*
 * Converts text between UTF-8 and the one-byte code page. The two append functions do the work and
 * their wrappers supply a fresh buffer; encoding searches the sorted inverse table, while decoding
 * indexes the forward one.
 */
#include "basic/kamenicky.h"

#include <algorithm>

#include "core/codepoints.h"

namespace vontra {

std::optional<std::uint8_t> kamenicky_byte(char32_t cp) {
    if (cp < 0x80) return static_cast<std::uint8_t>(cp);
    auto it = std::lower_bound(UNICODE_TO_KAMENICKY.begin(), UNICODE_TO_KAMENICKY.end(), cp,
                               [](const std::pair<char32_t, std::uint8_t>& e, char32_t c) { return e.first < c; });
    // The search stops at the first entry not below cp, so a character the table lacks lands on a
    // larger neighbour or the end.
    if (it == UNICODE_TO_KAMENICKY.end() || it->first != cp) return std::nullopt;
    return it->second;
}

void append_kamenicky_as_utf8(std::string& out, std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A run of ASCII bytes is its own text.
        const std::size_t run = i;
        while (i < bytes.size() && bytes[i] < 0x80) ++i;
        out.append(reinterpret_cast<const char*>(bytes.data() + run), i - run);
        // The run stopped at a byte of 0x80 or more, so the index stays within 0-127: 0x8A takes
        // entry 10, U+0139.
        if (i < bytes.size()) append_utf8(out, KAMENICKY_TO_UNICODE[bytes[i++] - 0x80]);
    }
}

std::string kamenicky_to_utf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_kamenicky_as_utf8(out, bytes);
    return out;
}

void append_utf8_as_kamenicky(std::vector<std::uint8_t>& out, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out.push_back(c);
            ++pos;
            continue;
        }
        // Here pos is moved by next_code_point alone; the loop has no step of its own.
        out.push_back(kamenicky_byte(next_code_point(text, pos)).value_or(std::uint8_t{'?'}));
    }
}

std::vector<std::uint8_t> utf8_to_kamenicky(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    append_utf8_as_kamenicky(out, text);
    return out;
}

}  // namespace vontra
