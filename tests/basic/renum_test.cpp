// RENUM: new line numbers, rewritten jump targets, and a program left as
// it was when the new numbers cannot be used.
#include <gtest/gtest.h>

#include <string>

#include "basic/errors.h"
#include "tests/basic/statement_fixture.h"

using namespace vontra;
using namespace vontra::testing;

namespace {

using Renum = StatementFixture;

TEST_F(Renum, StartAndStep) {
    struct Case {
        const char* statement;
        const char* numbers;
    };
    const Case cases[] = {
        {"RENUM", "10 20 30"},
        {"RENUM 100", "100 110 120"},
        {"RENUM 1000, 5", "1000 1005 1010"},
        {"RENUM , 5", "10 15 20"},  // an empty first part keeps the start
        {"RENUM 7,", "7 17 27"},
        {"RENUM 0, 1", "0 1 2"},
        {"RENUM 65533, 1", "65533 65534 65535"},
        {"RENUM \"20\", 2.9", "20 22 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Loaded anew for each row, since the statement before has changed the numbers.
        load("5 PRINT 1\n7 PRINT 2\n100 END");
        execute(c.statement);
        std::string numbers;
        for (const auto& entry : interpreter->program_lines) {
            numbers += (numbers.empty() ? "" : " ") + std::to_string(entry.first);
            // The number is held twice, as the key and in the line itself, and both have to change
            // together.
            EXPECT_EQ(entry.second.line_number, entry.first);
            EXPECT_FALSE(entry.second.raw_line);
        }
        EXPECT_EQ(numbers, c.numbers);
    }
    // One editor update per successful RENUM, counted over all rows because they share the
    // fixture.
    EXPECT_EQ(front_end.calls("update_editor"), static_cast<int>(std::size(cases)));
}

TEST_F(Renum, RewritesTheTargetsOfJumpsOnly) {
    struct Case {
        const char* line;      // the program's line 7, between lines 5 and 100
        const char* renumbered;  // line 20 afterwards
    };
    const Case cases[] = {
        {"GOTO 7", "GOTO 20"},
        {"GOSUB 100", "GOSUB 30"},
        {"GOTO 7.0", "GOTO 20"},
        {"goto 100", "goto 30"},
        {"GOTO 50", "GOTO 50"},  // names no line
        {"GOTO 50.9", "GOTO 50"},
        {"GOTO N * 10", "GOTO N * 10"},
        {"IF A THEN 100", "IF A THEN 30"},
        {"IF A THEN 5 ELSE 100", "IF A THEN 10 ELSE 30"},
        {"IF A > 5 THEN PRINT 5:GOTO 100", "IF A > 5 THEN PRINT 5:GOTO 30"},
        {"IF A THEN 5 ELSE IF B THEN 7", "IF A THEN 10 ELSE IF B THEN 20"},
        {"ON X GOSUB 5, 7, 100", "ON X GOSUB 10, 20, 30"},
        {"ON ERROR GOTO 100", "ON ERROR GOTO 30"},
        // The ON list ends where its statement ends.
        {"ON X GOTO 5, 7:PRINT 100", "ON X GOTO 10, 20:PRINT 100"},
        {"ON X GOTO 5:GOTO 7", "ON X GOTO 10:GOTO 20"},
        {"PRINT 100:RUN 100:LIST 100:EDIT 5", "PRINT 100:RUN 100:LIST 100:EDIT 5"},
        {"PRINT \"GOTO 5\"", "PRINT \"GOTO 5\""},
        {"REM GOTO 5", "REM GOTO 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(std::string("5 END\n7 ") + c.line + "\n100 END");
        execute("RENUM");
        EXPECT_EQ(listing(), std::string("10 END\n20 ") + c.renumbered + "\n30 END\n");
    }
}

TEST_F(Renum, BadParametersAndNumbersThatDoNotFitChangeNothing) {
    constexpr const char* PROGRAM = "5 GOTO 7\n7 GOTO 5\n100 END";
    struct Case {
        const char* statement;
        const char* message;
    };
    // The range is checked for each of the three new numbers: 65000 with step 300 ends at 65600,
    // and -10 already starts too low. With step 9E18 the last number would be about 1.8E19, more
    // than a signed 64-bit integer holds, yet the same message must come.
    const Case cases[] = {
        {"RENUM 10, 0", "RENUM: increment cannot be 0."},
        {"RENUM A$", "RENUM: invalid parameters (numbers expected)."},
        {"RENUM 10, \"x\"", "RENUM: invalid parameters (numbers expected)."},
        {"RENUM 10, -10", "RENUM: the increment must be positive."},
        {"RENUM -10", "RENUM: the new line numbers would not fit between 0 and 65535."},
        {"RENUM 65000, 300", "RENUM: the new line numbers would not fit between 0 and 65535."},
        {"RENUM 65534, 1", "RENUM: the new line numbers would not fit between 0 and 65535."},
        {"RENUM 10, 9E18", "RENUM: the new line numbers would not fit between 0 and 65535."},
    };
    load(PROGRAM);
    interpreter->scalar_vars.set("A$", std::string("ten"));
    // The serialized image is compared as well as the listing, so a change to only one of them is
    // noticed.
    const auto image_before = interpreter->serialize_program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(value_error_of(c.statement), c.message);
        EXPECT_EQ(listing(), "5 GOTO 7\n7 GOTO 5\n100 END\n");
        EXPECT_EQ(interpreter->serialize_program(), image_before);
    }
    EXPECT_EQ(front_end.calls("update_editor"), 0);

    // An empty program (also in the editor) ends the statement silently.
    interpreter->reset();
    // With no lines to number, RENUM asks once for the editor's program and then ends without an
    // error.
    EXPECT_NO_THROW(execute("RENUM"));
    EXPECT_EQ(front_end.calls("sync_program_from_editor"), 1);
}

TEST_F(Renum, AProgramThatWouldNoLongerFitTheMemoryStaysAsItWas) {
    // Line 1 names itself ten times; renumbered to 10000 each target is
    // four bytes longer, and the image is only a few bytes below its limit.
    const std::string jumps = "1 ON X GOTO 1,1,1,1,1,1,1,1,1,1";
    load(jumps + "\n2 REM");
    // Measures the bytes left up to 65536 with an almost empty REM, so that the second load can
    // fill them with x characters.
    const long long room = 65536 - *internals(*interpreter).program_ram_end_exclusive();
    load(jumps + "\n2 REM " + std::string(static_cast<std::size_t>(room - 3), 'x'));
    // Makes sure that at most 4 bytes are free. The ten longer targets need 40 more, so the
    // renumbering cannot fit.
    ASSERT_GE(*internals(*interpreter).program_ram_end_exclusive(), 65536 - 4);
    const std::string before = listing();
    EXPECT_EQ(value_error_of("RENUM 10000"), "Program is too large to fit into memory map at address 257.");
    EXPECT_EQ(listing(), before);
    // Addresses 259 and 260 hold the first line's number, low byte first.
    EXPECT_EQ(memory->peek(259) + 256 * memory->peek(260), 1) << "the image keeps the old numbers";
}

TEST_F(Renum, TheImageAndTheSavedProgramCarryTheNewNumbers) {
    load("5 GOTO 7\n7 END");
    execute("RENUM 300, 200");
    // The first record's line number, then the second's.
    const int first = interpreter->PROGRAM_RAM_BASE;
    // Each record begins with the address of the next one in two bytes, low byte first, followed
    // by its line number in the same form: 300 is 44 + 256 * 1.
    const int second = memory->peek(first) + 256 * memory->peek(first + 1);
    EXPECT_EQ(memory->peek(first + 2) + 256 * memory->peek(first + 3), 300);
    EXPECT_EQ(memory->peek(second + 2) + 256 * memory->peek(second + 3), 500);
    EXPECT_EQ(listing(), "300 GOTO 500\n500 END\n");
    const Bytes saved = interpreter->serialize_program();
    // Parsing the saved bytes again shows that the targets in the saved text were changed along
    // with the line numbers.
    const std::vector<VontraBasicLine> read_back = parse_bas_bytes(saved).lines_list;
    ASSERT_EQ(read_back.size(), 2u);
    EXPECT_EQ(read_back[0].to_text(), "300 GOTO 500");
    EXPECT_EQ(read_back[1].to_text(), "500 END");
}

}  // namespace
