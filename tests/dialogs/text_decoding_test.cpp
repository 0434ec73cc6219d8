// Decoding of fetched texts: the encoding order, Kamenický, the line ends.
#include "dialogs/text_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "basic/kamenicky.h"
#include "core/codepoints.h"

using namespace vontra;
using namespace std::literals;

namespace {

// Bytes written as hexadecimal pairs: "FF FE 41".
std::string bytes(std::string_view hex) {
    // Reading with >> splits at white space, so "FF FE 41" gives the three bytes 0xFF, 0xFE and
    // 0x41, and an empty `hex` gives an empty string.
    std::string out;
    std::istringstream in{std::string(hex)};
    std::string pair;
    while (in >> pair) out += static_cast<char>(std::stoul(pair, nullptr, 16));
    return out;
}

// Expected texts are written as code points and turned into UTF-8 here, because the decoders
// return UTF-8.
std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

struct DecodeCase {
    // A plain C string is enough here, since a NUL byte is written as the digits "00".
    const char* hex;
    // This has to be a view with the sv suffix: U"A\0B"sv holds three characters, where a bare
    // literal would end at the NUL.
    std::u32string_view text;
    const char* why;
};

TEST(DetectAndDecodeText, TakesTheFirstEncodingThatFits) {
    // The rows fix the order of the attempts. 9E 65 6E 61 is not UTF-8 and has no mark, so the
    // indicator byte 9E makes it Kamenický "Řena" before Windows-1250 could read "žena". F4 90 B0
    // B0 holds no indicator byte, but Windows-1250 lacks 0x90, so the whole text falls to Latin-1.
    const DecodeCase cases[] = {
        {"", U""sv, "empty: strict UTF-8 accepts it"},
        {"41 00 42", U"A\0B"sv, "ASCII with a NUL byte is UTF-8"},
        {"C5 BE 65 6E 61", U"žena"sv, "UTF-8"},
        {"F0 9F 98 80 F4 8F BF BF", U"\U0001F600\U0010FFFF"sv, "four-byte forms up to U+10FFFF"},
        {"EF BF BD", U"\uFFFD"sv, "a real replacement character is well formed"},
        {"EF BB BF 41", U"\uFEFFA"sv, "a UTF-8 byte-order mark stays"},
        {"FF FE 41 00", U"\uFEFFA"sv, "UTF-16 LE, the mark kept"},
        {"FE FF 00 41", U"\uFEFFA"sv, "UTF-16 BE, the mark kept"},
        {"FF FE", U"\uFEFF"sv, "a mark alone"},
        {"FF FE 41", U"\uFEFF\uFFFD"sv, "an odd last byte"},
        {"FF FE 3D D8 00 DE", U"\uFEFF\U0001F600"sv, "a surrogate pair"},
        {"FF FE 00 DC 41 00", U"\uFEFF\uFFFDA"sv, "a lone low surrogate"},
        {"FF FE 3D D8 41 00", U"\uFEFF\uFFFDA"sv, "a high surrogate before no low one"},
        {"FE FF D8 3D", U"\uFEFF\uFFFD"sv, "a high surrogate at the end"},
        {"FF FE 9E 00", U"\uFEFF\u009E"sv, "an indicator byte inside UTF-16 does not matter"},
        {"41 00 42 00", U"A\0B\0"sv, "UTF-16 without a mark is UTF-8"},
        {"80", U"Č"sv, "an indicator byte: Kamenický"},
        {"9E 65 6E 61", U"Řena"sv, "Windows-1250 žena holds an indicator byte"},
        {"8A 91 92", U"ĹžŽ"sv, "Windows-1250 Š and quotes are indicator bytes"},
        {"C0 80", U"└Č"sv, "an overlong NUL holds an indicator byte"},
        {"9A", U"š"sv, "Windows-1250"},
        {"C1 BF", U"Áż"sv, "an overlong form is not UTF-8"},
        {"ED BF BF", U"íżż"sv, "a surrogate code point is not UTF-8"},
        {"F5 B0 B0 B0", U"ő°°°"sv, "a lead byte above F4 is not UTF-8"},
        {"61 C5", U"aĹ"sv, "a cut-off two-byte character"},
        {"E2 82", U"â‚"sv, "a cut-off three-byte character"},
        {"81", U"\u0081"sv, "no character in Windows-1250: Latin-1"},
        {"83 90 98", U"\u0083\u0090\u0098"sv, "the other bytes Windows-1250 lacks"},
        {"F4 90 B0 B0", U"ô\u0090°°"sv, "above U+10FFFF, then Latin-1 for 0x90"},
    };
    for (const auto& c : cases) EXPECT_EQ(_detect_and_decode_text(bytes(c.hex)), utf8(c.text)) << c.why;
}

TEST(DetectAndDecodeText, EachIndicatorByteAloneIsItsKamenickyLetter) {
    const std::u32string_view letters = U"ČĎŤěĹÁžŽůŠŘťňŮř";
    // The letters pair with the indicator bytes by index, so a different length must stop the test
    // before the loop reads past the table.
    ASSERT_EQ(letters.size(), _KAMENICKY_INDICATOR_BYTES.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::string one(1, static_cast<char>(_KAMENICKY_INDICATOR_BYTES[i]));
        // The int conversion makes a failure print the byte's number instead of a raw character.
        EXPECT_EQ(_detect_and_decode_text(one), utf8(letters.substr(i, 1))) << int{_KAMENICKY_INDICATOR_BYTES[i]};
    }
}

TEST(DecodeKamenickyBytes, OneCharacterForEachByte) {
    // 0x0D, 0x18 and 0x1A come through unchanged here; replacing them is left to _fix_newlines.
    const DecodeCase cases[] = {
        {"", U""sv, "empty"},
        {"41 0D 18 1A 00 7F", U"A\r\x18\x1A\0\x7F"sv, "ASCII and control bytes as they are"},
        {"80 85 86 88 9B 9E A9", U"ČĎŤěŠŘř"sv, "letters"},
        {"B0 E1 FF", U"░ß\u00A0"sv, "the upper half"},
    };
    for (const auto& c : cases) EXPECT_EQ(_decode_kamenicky_bytes(bytes(c.hex)), utf8(c.text)) << c.why;
}

TEST(FixNewlines, ReplacesInTheirOrder) {
    // The order shows in "\r\x1A\n": 0x1A goes first, which joins the CR and LF into one pair, and
    // the pair becomes a single "\n". Pairs also go before lone CRs, or "\r\n" would give two line
    // ends. The octal escapes are needed because "\x18B" would take the B as another hexadecimal
    // digit.
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"", ""},
        {"A\r\nB\rE\nD", "A\nB\nE\nD"},
        {"A\030B\032", "A B"},  // 0x18 and 0x1A in octal
        {"\x18\x18", "  "},
        {"\r\x1A\n", "\n"},
        {"\n\r", "\n\n"},
        {"\r\r\n", "\n\n"},
        {"\x1A\x1A\x1A", ""},
        {"ž\rŘ\r", "ž\nŘ\n"},
        {"A\0B\r"sv, "A\0B\n"sv},
    };
    for (const auto& c : cases) EXPECT_EQ(_fix_newlines(c.in), c.out) << c.in;
}

}  // namespace
