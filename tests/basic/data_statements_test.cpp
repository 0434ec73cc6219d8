/*
 * Checks how loading a program fills data_values with the constants of its DATA statements, and
 * when that list is gathered again. Programs go in as text through text_to_lines and load_program;
 * one test passes tokens with their raw line bytes instead, and another changes the memory image
 * behind a loaded program. data_pointer, the position in the list, has to be back at 0 after a
 * load or a soft reset. Splitting a line at its colons is tested separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
#include "tests/basic/bytes_hex.h"
#include "tests/support/interpreter_internals.h"
#include "tests/support/temp_dir.h"

using namespace vontra;
using vontra::testing::internals;
using vontra::testing::Internals;

namespace {

// Uses a new interpreter for each program, so no constant is carried over from the row before.
std::vector<Value> data_of(const std::string& program) {
    VontraInterpreter interp;
    interp.load_program(text_to_lines(program));
    return interp.data_values;
}

const double INF = std::numeric_limits<double>::infinity();

}  // namespace

TEST(DataStatements, ConstantsOfTheProgramInLineOrder) {
    // Line numbers decide the order, not the order of the text: 20 DATA 3 followed by 10 DATA 1: A
    // = 5: DATA 2 gives 1, 2, 3. Items left empty are dropped, so 1,,2 gives two values, but an
    // empty quoted text is kept.
    struct Case {
        const char* program;
        std::vector<Value> expected;
    } cases[] = {
        {"10 DATA 1, 2.5, -3", {1.0, 2.5, -3.0}},
        {"10 DATA \"A,B\"", {std::string("A,B")}},
        {"10 DATA ABC, 12AB, 1E3", {std::string("ABC"), std::string("12AB"), 1000.0}},
        {"10 DATA 1,,2", {1.0, 2.0}},
        {"10 DATA", {}},
        {"10 DATA ,", {}},
        {"10 DATA \"\", \"", {std::string(""), std::string("")}},
        {"20 DATA 3\n10 DATA 1: A = 5: DATA 2", {1.0, 2.0, 3.0}},
        {"10 REM X: DATA 5", {}},
        {"10 IF A THEN DATA 5", {}},
        {"10 PRINT 1: data 7", {7.0}},
        {"10 DATA INF, -inf", {INF, -INF}},
        {"10 DATA HELLO WORLD, - 5, +2", {std::string("HELLOWORLD"), -5.0, 2.0}},
        {"10 DATA 1_000, 1__0, .5, 5.", {1000.0, std::string("1__0"), 0.5, 5.0}},
        {"10 DATA 1: REM DATA 2", {1.0}},
    };
    for (const auto& c : cases) EXPECT_EQ(data_of(c.program), c.expected) << c.program;

    // NaN is not equal to itself, so it cannot be a row of the table above.
    VontraInterpreter interp;
    interp.load_program(text_to_lines("10 DATA NAN"));
    ASSERT_EQ(interp.data_values.size(), 1u);
    EXPECT_TRUE(std::isnan(std::get<double>(interp.data_values[0])));
}

TEST(DataStatements, ItemsFromTokenisedBytesKeepTheirInnerBlanks) {
    // DATA HI THERE,"X" as a .bas file or the image holds it.
    VontraInterpreter interp;
    const Bytes body = test::hex_bytes("84 20 48 49 20 54 48 45 52 45 2C 22 58 22");
    interp.load_program({VontraBasicLine(10, detokenize_line_bytes_to_tokens(body), body)});
    EXPECT_EQ(interp.data_values, (std::vector<Value>{std::string("HI THERE"), std::string("X")}));
}

TEST(DataStatements, GatheredAnewWheneverTheProgramIsReplaced) {
    vontra::testing::TempDir dir;
    VontraInterpreter::Callbacks cb;
    cb.memory_map = std::make_shared<MemoryMap>(dir.file("ram.dat"));
    VontraInterpreter interp(cb);
    interp.load_program(text_to_lines("10 DATA 1,2"));
    // Moved past both values, so the 0 expected below has to come from the reload.
    interp.data_pointer = 2;
    interp.load_program(text_to_lines("10 DATA 3"));
    EXPECT_EQ(interp.data_values, std::vector<Value>{3.0});
    EXPECT_EQ(interp.data_pointer, 0);

    // A typed line does not gather again; RUN inside the program keeps the list.
    internals(interp).enter_program_line(text_to_lines("20 DATA 4")[0]);
    EXPECT_EQ(interp.data_values, std::vector<Value>{3.0});
    interp.data_pointer = 1;
    internals(interp).soft_reset();
    EXPECT_EQ(interp.data_values, std::vector<Value>{3.0});
    EXPECT_EQ(interp.data_pointer, 0);

    // A POKE into the image gathers from the rebuilt lines: the 3 becomes 9.
    cb.memory_map->poke(263, 0x39);
    // The poke went straight to the map, so the flag that asks for a rebuild is set by hand.
    internals(interp).program_ram_dirty() = true;
    ASSERT_TRUE(internals(interp).refresh_program_lines_from_memory_if_needed());
    EXPECT_EQ(interp.data_values, (std::vector<Value>{9.0, 4.0}));
}

TEST(DataStatements, SplitByColon) {
    auto split = [](const std::string& text) {
        return Internals::split_commands_by_colon(text_to_lines(text)[0].tokens);
    };
    EXPECT_EQ(split("10 A=1:REM A:B").size(), 2u);
    EXPECT_EQ(split("10 REM A:B").size(), 1u);
    // Empty statements are not counted: the two leading colons leave just PRINT 1.
    EXPECT_EQ(split("10 ::PRINT 1").size(), 1u);
    EXPECT_EQ(split("10 PRINT \"A:B\": X").size(), 2u);
    EXPECT_EQ(split("10 DATA 1:REM X").size(), 2u);
}
