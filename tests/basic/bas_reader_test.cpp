#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <unistd.h>

#include "basic/bas_format.h"
#include "bytes_hex.h"
#include "token_show.h"

namespace vontra {
namespace {

using test::hex;
using test::hex_bytes;
using test::show;

// Line numbers with their tokens, one line a string ("10: [PRINT] i1").
std::vector<std::string> lines_of(const BasParseResult& r) {
    std::vector<std::string> out;
    for (const auto& line : r.lines_list) out.push_back(std::to_string(*line.line_number) + ": " + show(line.tokens));
    return out;
}

// A well-formed file holding one line 10 with the given body.
Bytes file_with_body(const std::string& body_hex) {
    const TokenizedLine line{10, hex_bytes(body_hex)};
    return serialize_tokenized_program_lines({&line, 1});
}

using Strings = std::vector<std::string>;

// Body bytes to tokens, through the file reader and the image decoder.
TEST(LineDecoder, BodiesToTokens) {
    struct Case {
        const char* body;
        const char* tokens;
    } cases[] = {
        {"96 20 22 48 49 22 3B 20 41 24", "[PRINT] [\"HI\"] [;] [A$]"},
        {"84 20 31 2C 22 41 2C 42 22 2C B9 35 3A 8F 20 78",
         "[DATA] i1 [,] [\"A,B\"] [,] [-] i5 [:] [REM] [ x]"},
        {"84 20 20 2C 31 2E 35 2C 35 2E 2C 30 30 37", "[DATA] [,] d1.5 [,] [5.] [,] i7"},
        {"84 41 96 42 2C 20 FF 58 FF", "[DATA] [A\xC5\xAF" "B] [,] [X]"},  // item text in the code page
        {"84 22 3A 22 3A 96", "[DATA] [\":\"] [:] [PRINT]"},              // ":" in a string keeps DATA
        {"84 0E FB 2C 0F 34 12", "[DATA] i-5 [,] i4660"},
        {"8B 41 3D 3C 42", "[IF] [A] [<=] [B]"},
        {"8B 41 C1 C0 42", "[IF] [A] [<=] [B]"},
        {"8B 41 3C 3E 42 3E 3D 43 BF 3C", "[IF] [A] [<>] [B] [>=] [C] [<>]"},
        {"8B 41 C0 BF", "[IF] [A] [>=]"},
        {"8B 41 C1 C0 BF 42", "[IF] [A] [<=] [>] [B]"},  // of three in a row, the first two join
        {"96 AF 35 29", "[PRINT] [TAB] [(] i5 [)]"},
        {"96 AF 28 35 29", "[PRINT] [TAB] [(] i5 [)]"},
        {"96 AF 35 3A 96 29", "[PRINT] [TAB] i5 [:] [PRINT] [)]"},
        {"96 B1 22 29 22", "[PRINT] [SPC] [(] [\")\"]"},
        {"96 B1 35", "[PRINT] [SPC] i5"},
        {"96 DF 46 46 2B DF 31 30", "[PRINT] i255 [+] i16"},
        {"96 DF", "[PRINT] [%]"},
        {"96 DF 47", "[PRINT] [%] [G]"},
        {"8F", "[REM]"},
        {"8F 22 3A C3 80", "[REM] [\":\xE2\x94\x9C\xC4\x8C]"},
        {"84 31 2C 2D 32 2E 35 2C 2B 20 37", "[DATA] i1 [,] [-2.5] [,] [+ 7]"},  // ASCII signs are item text
        {"41 20 42", "[A B]"},                 // a blank does not separate text
        {"89 20 31 30 30", "[GOTO] i100"},
        {"96 20 20 20", "[PRINT]"},
        {"41 2E 35 20 2E 35", "[A.5 .5]"},
        {"96 20 2E 35 2B 31 2E", "[PRINT] d0.5 [+] [1.]"},
        {"96 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30", "[PRINT] d1.2345678901234567e+19"},
        {"96 39 32 32 33 33 37 32 30 33 36 38 35 34 37 37 35 38 30 37", "[PRINT] i9223372036854775807"},
        {"96 39 32 32 33 33 37 32 30 33 36 38 35 34 37 37 35 38 30 38", "[PRINT] d9.223372036854776e+18"},
        // Decimals read exactly, short and long.
        {"96 30 2E 31 2C 32 2E 35 2C 2E 30 30 37", "[PRINT] d0.1 [,] d2.5 [,] d0.007"},
        {"96 30 2E 33 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 34", "[PRINT] d0.30000000000000004"},
        {"96 31 32 33 34 35 36 37 38 39 30 31 32 33 34 2E 35 2C 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 2E 35 2C "
         "31 2E 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 31",
         "[PRINT] d12345678901234.5 [,] d123456789012345.5 [,] d1.0"},
        {"96 0F 05 00", "[PRINT] i5"},
        {"96 0F 00 80 2C 1C 81 00 00 00 40", "[PRINT] i-32768 [,] d0.5"},
        {"96 1C 82 00 00 00 C0 2C 1C 00 01 02 03 04", "[PRINT] d-1.0 [,] d0.0"},
    };
    for (const Case& c : cases) {
        const Bytes body = hex_bytes(c.body);
        EXPECT_EQ(show(detokenize_line_bytes_to_tokens(body)), c.tokens) << c.body;
        const BasParseResult r = parse_bas_bytes(file_with_body(c.body));
        ASSERT_EQ(r.lines_list.size(), 1u) << c.body;
        EXPECT_EQ(show(r.lines_list[0].tokens), c.tokens) << c.body;
        EXPECT_EQ(r.lines_list[0].raw_line, body) << c.body;
        EXPECT_EQ(r.parsing_errors, Strings{}) << c.body;
    }
}

TEST(LineDecoder, FloatConstants) {
    const std::pair<const char*, double> cases[] = {
        {"81 00 00 00 40", 0.5},  {"81 00 00 00 60", 0.75}, {"84 00 00 00 50", 5.0},  {"7F 00 00 00 40", 0.125},
        {"82 00 00 00 C0", -1.0}, {"81 00 00 00 80", -1.0}, {"00 01 02 03 04", 0.0},  {"FF FF FF FF 7F", 0x7FFFFFFFp95},
    };
    for (const auto& [bytes, value] : cases) {
        const TokenList tokens = detokenize_line_bytes_to_tokens(hex_bytes(std::string("1C ") + bytes));
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0], Token{value}) << bytes;
    }
}

// Damage inside a line: the file reader reports it, the image decoder keeps
// going with a token of its own or silently.
TEST(LineDecoder, DamagedBodies) {
    struct Case {
        const char* body;
        const char* file_tokens;
        const char* message;
        const char* image_tokens;
    } cases[] = {
        {"96 EC 31", "[PRINT] i1", "Error on line 10: Unknown token code 0xEC.", "[PRINT] [{0xEC}] i1"},
        {"96 22 41 42", "[PRINT] [\"AB]", "Error on line 10: Unterminated string.", "[PRINT] [\"AB\"]"},
        {"96 31 0E", "[PRINT] i1", "Error on line 10: Incomplete data for short constant.", "[PRINT] i1"},
        {"96 31 2C 0F 05", "[PRINT] i1 [,]", "Error on line 10: Incomplete data for int constant.", "[PRINT] i1 [,]"},
        {"96 1C 81 00 00 00", "[PRINT]", "Error on line 10: Incomplete data for float constant.", "[PRINT]"},
        {"84 1C 81", "[DATA]", "Error on line 10: Incomplete data for float constant.", "[DATA]"},
        {"80 FF", "[END]", "Error on line 10: Unknown token code 0xFF.", "[END] [{0xFF}]"},
    };
    for (const Case& c : cases) {
        const BasParseResult r = parse_bas_bytes(file_with_body(c.body));
        ASSERT_EQ(r.lines_list.size(), 1u) << c.body;
        EXPECT_EQ(show(r.lines_list[0].tokens), c.file_tokens) << c.body;
        EXPECT_EQ(r.parsing_errors, Strings{c.message}) << c.body;
        EXPECT_EQ(show(detokenize_line_bytes_to_tokens(hex_bytes(c.body))), c.image_tokens) << c.body;
    }
}

// Whole files: the header, the length, the record chain and its damage.
TEST(BasFileReader, FilesToLinesAndMessages) {
    struct Case {
        const char* bytes;
        Strings lines;
        Strings messages;
    } cases[] = {
        {"", {}, {"Error: This is not a valid Vontra BASIC file. Header ID byte is 0x, expected 0xC2."}},
        {"4D 5A 00", {}, {"Error: This is not a valid Vontra BASIC file. Header ID byte is 0x4D, expected 0xC2."}},
        {"C2", {}, {"Error: Incomplete file header, cannot continue."}},
        {"C2 05", {}, {"Error: Incomplete file header, cannot continue."}},
        {"C2 00 00", {}, {}},
        {"C2 00 00 08 01 0A 00 80 00", {}, {}},  // nothing after the program part is read
        // Both end-marker forms, and none at all.
        {"C2 0A 00 08 01 0A 00 96 31 00 00 00 1A 1A", {"10: [PRINT] i1"}, {}},
        {"C2 0B 00 08 01 0A 00 96 31 00 00 00 00 00", {"10: [PRINT] i1"}, {}},
        {"C2 07 00 08 01 0A 00 96 31 00", {"10: [PRINT] i1"}, {}},
        // A program part longer than the file: the complete records that came.
        {"C2 FF 00 08 01 0A 00 96 31 00 08 01 14", {"10: [PRINT] i1"}, {"Warning: Unexpected end of file or corrupted data."}},
        {"C2 FF 00 08 01 0A 00 96 31 00 08 01 14 00 80", {"10: [PRINT] i1", "20: [END]"},
         {"Warning: Unexpected end of file or corrupted data.", "Error on line 20: Missing terminating null byte."}},
        // A next-record address of 0 ends the walk before its line.
        {"C2 0C 00 00 00 0A 00 96 31 00 00 00 00 00 00", {}, {}},
        // Order and duplicates stay as in the file.
        {"C2 13 00 07 01 14 00 80 00 0E 01 0A 00 96 31 00 07 01 14 00 96 00", {"20: [END]", "10: [PRINT] i1", "20: [PRINT]"}, {}},
        // The body ends before the byte the address points to, zeros and all.
        {"C2 0B 00 0A 01 0A 00 96 0F 05 00 00 00 00", {"10: [PRINT] i5"}, {}},
        {"C2 0B 00 FF FF 0A 00 96 0F 05 00 00 00 00", {"10: [PRINT]"},
         {"Error on line 10: Incomplete data for int constant."}},
        // The byte before the next record is not the terminator.
        {"C2 0F 00 08 01 0A 00 96 31 32 0E 01 14 00 80 00 00 00", {"10: [PRINT] i1", "20: [END]"},
         {"Error on line 10: Missing terminating null byte."}},
        // Addresses that point at the record itself, backwards or nowhere:
        // the body ends at the next zero, and the walk always moves on.
        {"C2 0E 00 01 01 0A 00 96 31 00 01 01 14 00 80 00 00", {"10: [PRINT] i1", "20: [END]"}, {}},
        {"C2 0C 00 07 01 0A 00 80 00 01 01 14 00 96 00", {"10: [END]", "20: [PRINT]"}, {}},
        {"C2 07 00 05 01 0A 00 96 31 32", {"10: [PRINT] i12"}, {"Error on line 10: Missing terminating null byte."}},
        // Fewer than four bytes where a record would begin end the walk.
        {"C2 06 00 06 01 05 00 00 01", {"5: "}, {}},
    };
    for (const Case& c : cases) {
        const BasParseResult r = parse_bas_bytes(hex_bytes(c.bytes));
        EXPECT_EQ(lines_of(r), c.lines) << c.bytes;
        EXPECT_EQ(r.parsing_errors, c.messages) << c.bytes;
    }
}

TEST(BasFileReader, UnsupportedCommandsAreReportedOncePerLine) {
    struct Case {
        const char* body;
        bool reported;
    } cases[] = {
        {"9E 3A A0 3A 81", true},        // CALL:FREE:FORMAT
        {"96 31 3A 20 B6", true},        // PRINT 1: ERROR
        {"92 20 B6 20 89 31", false},    // ON ERROR GOTO 1
        {"96 22 43 41 4C 4C 22", false}, // PRINT "CALL"
        {"8F 20 43 41 4C 4C", false},    // REM CALL
        {"63 61 6C 6C 20", true},        // the name call, written out
        {"0E 05 93", true},              // a number leaves the statement start open
    };
    for (const Case& c : cases) {
        const BasParseResult r = parse_bas_bytes(file_with_body(c.body));
        EXPECT_EQ(r.lines_list.size(), 1u);
        EXPECT_EQ(r.parsing_errors, c.reported ? Strings{"Unsupported command on line 10"} : Strings{}) << c.body;
    }
}

// What the writers write, the reader reads back as the same tokens.
TEST(BasFileReader, WrittenProgramsReadBack) {
    const auto lines = text_to_lines(
        "10 PRINT \"\xC4\x8C" "au\";A$;TAB(5);LEFT$(B$,2)\n"
        "20 IF A <= 2 AND B <> 3 THEN GOSUB 100:END\n"
        "30 DATA 1,2.5,\"A,B\",WORD,END:REM DATA \"x\n"
        "40 FOR I = 1 TO 10 STEP 0.5:NEXT I\n"
        "50 PRINT 1.5E-7;2.5E-5*X\n"
        "100 REM  two blanks  \n");
    std::map<long long, VontraBasicLine> program;
    std::vector<TokenizedLine> image;
    for (const auto& line : lines) {
        program[*line.line_number] = line;
        image.push_back({*line.line_number, tokenize_line_tokens_to_bytes(line.tokens)});
    }
    for (const Bytes& file : {serialize_program_lines(program), serialize_tokenized_program_lines(image)}) {
        const BasParseResult r = parse_bas_bytes(file);
        EXPECT_EQ(r.parsing_errors, Strings{});
        ASSERT_EQ(r.lines_list.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(r.lines_list[i].line_number, lines[i].line_number);
            EXPECT_EQ(show(r.lines_list[i].tokens), show(lines[i].tokens)) << lines[i].to_text();
        }
    }
}

TEST(BasFileReader, ReadsFilesAndFailsOnlyOnFileErrors) {
    const auto dir = std::filesystem::temp_directory_path() / ("bas_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "p.bas").string();
    {
        const Bytes file = file_with_body("96 20 31");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const BasParseResult r = parse_bas_file(path);
    EXPECT_EQ(lines_of(r), Strings{"10: [PRINT] i1"});
    EXPECT_EQ(r.parsing_errors, Strings{});

    EXPECT_THROW(parse_bas_file((dir / "missing.bas").string()), std::system_error);
    EXPECT_THROW(parse_bas_file(dir.string()), std::system_error);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vontra
