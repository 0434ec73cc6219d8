/*
 * Checks the conversion between Kamenicky bytes and Unicode in both directions. The table of the
 * upper 128 bytes is tested for having no duplicates and for agreeing with the reverse lookup,
 * then chosen characters and finally all 256 bytes go through the UTF-8 functions and back. Text
 * that has no byte, broken UTF-8 included, must come out as question marks.
 */
#include "basic/kamenicky.h"

#include <gtest/gtest.h>

#include <set>

#include "core/codepoints.h"

namespace vontra {
namespace {

std::vector<std::uint8_t> all_bytes() {
    std::vector<std::uint8_t> bytes;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

TEST(Kamenicky, TableIsAFullBijectionAboveAscii) {
    std::set<char32_t> seen;
    for (char32_t c : KAMENICKY_TO_UNICODE) {
        // An entry below 0x80 would clash with ASCII, whose bytes stand for themselves.
        EXPECT_GE(c, 0x80u);
        seen.insert(c);
    }
    // 128 different characters mean that no two bytes share one, without which the way back would
    // be ambiguous.
    EXPECT_EQ(seen.size(), 128u);
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(kamenicky_byte(KAMENICKY_TO_UNICODE[b - 0x80]), b) << std::hex << b;
}

TEST(Kamenicky, KnownCharacters) {
    const std::pair<std::uint8_t, char32_t> cases[] = {
        {0x80, 0x010C}, {0x87, 0x010D}, {0x9B, 0x0160}, {0xA0, 0x00E1}, {0xAD, 0x00A7}, {0xAF, 0x00BB},
        {0xB0, 0x2591}, {0xC4, 0x2500}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7},
        {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (auto [byte, cp] : cases) {
        // int{byte} makes a failure print the number and not a raw character.
        EXPECT_EQ(kamenicky_char(byte), cp) << std::hex << int{byte};
        const std::uint8_t one[] = {byte};
        EXPECT_EQ(kamenicky_to_utf8(one), utf8_of(cp));
        EXPECT_EQ(utf8_to_kamenicky(utf8_of(cp)), std::vector<std::uint8_t>{byte});
    }
}

TEST(Kamenicky, EveryByteRoundTrips) {
    const auto bytes = all_bytes();
    const std::string text = kamenicky_to_utf8(bytes);
    EXPECT_EQ(count_code_points(text), 256u);
    EXPECT_EQ(utf8_to_kamenicky(text), bytes);
    // ASCII, control characters included, stands for itself.
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(static_cast<unsigned char>(text[static_cast<std::size_t>(b)]), b);
}

TEST(Kamenicky, CharactersWithoutAByteBecomeQuestionMarks) {
    // Each unusable character gives one 0x3F, and each of the two broken bytes gives its own.
    // Lookalikes are kept apart: Greek mu has no byte, while the micro sign does.
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"", {}},
        {"\u20AC", {0x3F}},                      // euro sign
        {"\u03BC", {0x3F}},                      // Greek mu, not the micro sign
        {"\u00B5", {0xE6}},                      // micro sign
        {"a \u00A0b", {'a', 0x20, 0xFF, 'b'}},   // blank and no-break space
        {"\u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148", {0x91, 'l', 'u', 0x9F, 'o', 'u', 0x87, 'k', 0x98, ' ', 'k', 0x96, 0xA4}},
        {"\xFF\xFE", {0x3F, 0x3F}},              // broken UTF-8
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(utf8_to_kamenicky(text), bytes) << text;
    EXPECT_EQ(kamenicky_to_utf8({}), "");
}

}  // namespace
}  // namespace vontra
