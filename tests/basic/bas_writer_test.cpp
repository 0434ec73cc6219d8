/*
 * Pins down, byte for byte, how BASIC tokens become the binary program format. Tokens turn into a
 * line body either with formatting blanks or compactly. A program writer then wraps bodies in
 * records of next address, line number, body and a zero byte, behind a C2 header and a 16-bit
 * length. One writer tokenises compactly and adds no padding, while the other copies ready bodies
 * and fills the file up to a multiple of 128 bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "bytes_hex.h"

namespace vontra {
namespace {

using test::hex;
using test::hex_bytes;

// The same character can give different bytes: "-" is 2D among DATA items but B9 once a colon has
// ended the DATA, and "<=" stays 3C 3D though "=" in an assignment is C0. Inside a string the
// three UTF-8 characters become one byte each, 80 A0 3F, and a missing closing quote is not added.
TEST(LineTokeniser, BodiesWithAndWithoutBlanks) {
    struct Case {
        TokenList tokens;
        const char* image;    // with formatting blanks
        const char* compact;  // the re-tokenising writer's form
    } cases[] = {
        {{"PRINT", "\"HELLO\"", ";", "A"}, "96 20 22 48 45 4C 4C 4F 22 3B 20 41", "96 22 48 45 4C 4C 4F 22 3B 41"},
        {{"A", "=", "B", "+", 1LL}, "41 20 C0 20 42 20 B8 20 31", "41 C0 42 B8 31"},
        {{"DATA", 1LL, ",", "-", 5LL}, "84 20 31 2C 20 2D 35", "84 31 2C 2D 35"},
        {{"DATA", "+", 5LL, ":", "PRINT", "-", 5LL}, "84 20 2B 35 3A 96 20 B9 20 35", "84 2B 35 3A 96 B9 35"},
        // Words in DATA items stay letters, or they would not read back.
        {{"DATA", "END", ",", "yes", "*", 2LL, ":", "END"}, "84 20 45 4E 44 2C 20 79 65 73 20 2A 20 32 3A 80",
         "84 45 4E 44 2C 79 65 73 2A 32 3A 80"},
        {{"REM", "hello PRINT"}, "8F 68 65 6C 6C 6F 20 50 52 49 4E 54", "8F 68 65 6C 6C 6F 20 50 52 49 4E 54"},
        {{"PRINT", 1LL, "rem", "\"x\" : 5"}, "96 20 31 20 8F 22 78 22 20 3A 20 35", "96 31 8F 22 78 22 20 3A 20 35"},
        {{"LEFT$", "(", "A$", ",", 2LL, ")"}, "DB 28 41 24 2C 20 32 29", "DB 28 41 24 2C 32 29"},
        {{"AB", "(", 1LL, ")"}, "41 42 20 28 31 29", "41 42 28 31 29"},
        {{"IF", "A", "<=", 2LL, "THEN", 10LL}, "8B 20 41 20 3C 3D 20 32 20 B3 20 31 30", "8B 41 3C 3D 32 B3 31 30"},
        {{"GOSUB", 100LL, ":", "end"}, "8D 20 31 30 30 3A 80", "8D 31 30 30 3A 80"},
        {{"PRINT", "\"\xC4\x8C\xC3\xA1\xE2\x82\xAC\""}, "96 20 22 80 A0 3F 22", "96 22 80 A0 3F 22"},
        {{"PRINT", "\"OPEN"}, "96 20 22 4F 50 45 4E", "96 22 4F 50 45 4E"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(tokenize_line_tokens_to_bytes(c.tokens)), c.image) << c.image;
        EXPECT_EQ(hex(tokenize_line_tokens(c.tokens)), c.compact) << c.compact;
    }
}

TEST(LineTokeniser, NumbersAreWrittenAsDecimalText) {
    const std::pair<Token, const char*> cases[] = {
        {3.0, "3"},
        {0.5, "0.5"},
        {1.25, "1.25"},
        {1e20, "100000000000000000000"},
        {1e-05, "0.00001"},  // no exponent: its "-" would read back as a minus sign
        {-1.5e-07, "-0.00000015"},
        {-0.0, "0"},
        {-2.0, "-2"},
        {-5LL, "-5"},
        {1234567890123LL, "1234567890123"},
        {HUGE_VAL, "inf"},
    };
    for (const auto& [number, text] : cases) {
        const Bytes body = tokenize_line_tokens({number});
        EXPECT_EQ(std::string(body.begin(), body.end()), text);
    }
    // The smallest positive double has its first digit at the 324th decimal place, so 323 zeros
    // come before the 5 and nothing is rounded away to 0.
    const Bytes smallest = tokenize_line_tokens({5e-324});
    EXPECT_EQ(std::string(smallest.begin(), smallest.end()), "0." + std::string(323, '0') + "5");
}

TEST(ProgramWriter, TokenisingPath) {
    std::map<long long, VontraBasicLine> program;
    // Without lines the length is 0 and the closing zeros are left out too.
    EXPECT_EQ(hex(serialize_program_lines(program)), "C2 00 00");

    program[10] = VontraBasicLine(10, {"PRINT", 1LL});
    // The length 0B is 7 record bytes plus 4 closing zeros. Addresses count from 0101 hex, so the
    // record after this one would start at 0108, stored low byte first.
    EXPECT_EQ(hex(serialize_program_lines(program)), "C2 0B 00 08 01 0A 00 96 31 00 00 00 00 00");

    // raw_line is not used on this path; lines go in ascending order.
    program[5] = VontraBasicLine(5, {"END"}, Bytes{0x41, 0x42});
    EXPECT_EQ(hex(serialize_program_lines(program)),
              "C2 11 00 "
              "07 01 05 00 80 00 "
              "0E 01 0A 00 96 31 00 "
              "00 00 00 00");
}

TEST(ProgramWriter, ImageCopyPathPadsTo128Bytes) {
    const TokenizedLine line{10, hex_bytes("96 20 31")};
    const Bytes file = serialize_tokenized_program_lines({&line, 1});
    ASSERT_EQ(file.size(), 128u);
    // The blank 20 in the body is kept, and two closing zeros follow instead of four: 8 record
    // bytes + 2 = 0A.
    EXPECT_EQ(hex(Bytes(file.begin(), file.begin() + 13)), "C2 0A 00 09 01 0A 00 96 20 31 00 00 00");
    for (std::size_t i = 13; i < file.size(); ++i) EXPECT_EQ(file[i], 0x1A);

    // Header 3 + record (5 + 118) + end marker 2 = 128 bytes: no padding.
    const TokenizedLine exact{1, Bytes(118, 'A')};
    EXPECT_EQ(serialize_tokenized_program_lines({&exact, 1}).size(), 128u);
    const TokenizedLine one_more{1, Bytes(119, 'A')};
    EXPECT_EQ(serialize_tokenized_program_lines({&one_more, 1}).size(), 256u);
}

TEST(ProgramWriter, ValuesBeyondSixteenBitsFail) {
    const auto top = to_le16(0xFFFF);
    EXPECT_EQ(hex(top), "FF FF");
    EXPECT_THROW(to_le16(-1), OverflowError);
    EXPECT_THROW(to_le16(65536), OverflowError);

    std::map<long long, VontraBasicLine> program;
    program[65536] = VontraBasicLine(65536, {"END"});
    EXPECT_THROW(serialize_program_lines(program), OverflowError);
    const TokenizedLine line{70000, {}};
    EXPECT_THROW(serialize_tokenized_program_lines({&line, 1}), OverflowError);

    // The tokenising path has no size check of its own: a program part
    // beyond 16 bits fails where its length or an address is written.
    program.clear();
    // Each record takes 40006 bytes. Counted from 0101 hex, the first ends at 40263, which fits in
    // 16 bits, and the second at 80269, which does not.
    const std::string text(40000, 'A');
    program[1] = VontraBasicLine(1, {"REM", text});
    program[2] = VontraBasicLine(2, {"REM", text});
    EXPECT_THROW(serialize_program_lines(program), OverflowError);
}

}  // namespace
}  // namespace vontra
