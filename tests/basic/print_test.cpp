// PRINT, ? and SAY, and LPRINT: items, separators, zones, SPC and TAB,
// separators carried to the next statement, the text of numbers.
#include <gtest/gtest.h>

#include <string>

#include "basic/interpreter.h"
#include "tests/basic/program_runner.h"

using vontra::testing::expect_consoles;
using vontra::testing::ProgramRunner;

namespace {

// A positive number is written with a leading blank, a negative one with its sign in that place,
// and no blank follows either. A comma moves to the next multiple of eight columns: after "A" it
// adds seven blanks, after "ABCDEFGH" a whole zone of eight. TAB counts columns from one, so
// TAB(4+2) after "AB" adds three blanks and "C" is the sixth character; a column already passed
// adds nothing.
TEST(Print, FormatsItemsSeparatorsZonesAndNumbers) {
    expect_consoles({
        {"10 PRINT", "\n"},
        {"10 PRINT 5:PRINT -5:PRINT 2.5:PRINT 10/2:PRINT 1/3:PRINT 0.00001", " 5\n-5\n 2.5\n 5\n 0.3333333333333333\n 1e-05\n"},
        {"10 PRINT 0.1+0.2;1E20;-0.5;1.5E-7;123456789012", " 0.30000000000000004 100000000000000000000-0.5 1.5e-07 123456789012\n"},
        {"10 PRINT \"A\";\"B\":PRINT \"A\" \"B\":? \"A\",\"B\"", "AB\nAB\nA       B\n"},
        {"10 PRINT \"ABCDEFGH\",\"X\"", "ABCDEFGH        X\n"},
        {"10 A$=\"X\":PRINT \"<\" A$ \">\" 7", "<X> 7\n"},
        {"10 A(1)=4:PRINT A(1):PRINT (2) 3", " 4\n 2 3\n"},
        {"10 PRINT A=0;1=2", " 1 0\n"},
        {"10 DEF FN A(X)=X*3\n20 PRINT FN A(2);FNA(1) FN A(3)", " 6 3 9\n"},
        // Separators at the end keep the line open for the next PRINT.
        {"10 PRINT \"A\",\n20 PRINT \"B\"", "A       B\n"},
        {"10 PRINT \"A\";:PRINT \"B\"", "AB\n"},
        {"10 PRINT ,\n20 PRINT ,\n30 PRINT \"X\"", "                X\n"},
        // SPC and TAB.
        {"10 PRINT TAB(5);\"X\":PRINT TAB(1);\"Y\";TAB(0);\"Z\"", "    X\nYZ\n"},
        {"10 PRINT \"ABCDEFGHIJ\";TAB(3);\"X\"", "ABCDEFGHIJX\n"},
        {"10 PRINT SPC(3);\"X\";SPC(0);SPC(-2);\"Y\"", "   XY\n"},
        {"10 PRINT \"AB\";TAB(4+2);\"C\"", "AB   C\n"},
        {"10 SAY \"HI\"", "HI\n"},
        // Errors: nothing is printed.
        {"10 PRINT SPC(\"A\")", "ERROR on line 10: Invalid argument for SPC.\n"},
        {"10 PRINT TAB(1E9)", "ERROR on line 10: Invalid argument for TAB.\n"},
        {"10 PRINT (1", "ERROR on line 10: Mismatched parentheses in PRINT statement.\n"},
        {"10 PRINT \"A\";1/0", "ERROR on line 10: Division by zero.\n"},
    });
}

TEST(Print, SendsOneCallPerStatementWithItsLineEndAndPitch) {
    ProgramRunner runner;
    runner.run("20 PRINT \"A\";\n30 PRINT ,\n40 PRINT \"B\"");
    const auto calls = runner.front_end.outputs();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "A");
    EXPECT_FALSE(calls[0].add_newline);
    EXPECT_EQ(calls[1].text, "       B");  // the "," pending from line 30 acts here
    EXPECT_TRUE(calls[1].add_newline);
    EXPECT_EQ(calls[1].pitch, 56);
    EXPECT_EQ(runner.interpreter->current_print_row, 1);
    EXPECT_EQ(runner.interpreter->current_print_col, 0);
}

TEST(Print, WritesThePrintAfterCursorAtItsPosition) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    // Loading and starting are separate steps here because load resets the interpreter; the cursor
    // fields have to be set after that and before the first statement.
    runner.load("10 PRINT \"X\";\n20 PRINT POS(0)\n30 PRINT \"Y\"");
    // What CURSOR 10, 5 leaves behind.
    interpreter.current_print_col = 10;
    interpreter.current_print_row = 5;
    interpreter.cursor_was_set = true;
    runner.start();
    const auto calls = runner.front_end.outputs();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].cursor_row, 5);
    EXPECT_EQ(calls[0].cursor_col, 10);
    // The column was 10 and "X" took one place, so POS gives 11, printed with the leading blank of
    // a positive number.
    EXPECT_EQ(calls[1].text, " 11");
    // The position travels with the first call after the cursor was set; later calls carry none.
    EXPECT_FALSE(calls[1].cursor_row);
    EXPECT_FALSE(calls[2].cursor_row);
    EXPECT_FALSE(interpreter.cursor_was_set);
    EXPECT_EQ(interpreter.current_print_row, 7);
}

TEST(Print, LprintKeepsItsOwnColumnAndSeparator) {
    ProgramRunner runner;
    // The two outputs are interleaved so that a shared column would show. On the printer "A"
    // leaves column 1 and "C" column 2, so the comma adds six blanks to reach column 8. On the
    // console "B" leaves column 1 and its pending comma adds seven before "E".
    runner.run("10 LPRINT \"A\";\n20 PRINT \"B\",\n30 LPRINT \"C\",\"D\"\n40 PRINT \"E\"");
    const auto printed = runner.front_end.lprints();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].text, "A");
    EXPECT_FALSE(printed[0].add_newline);
    EXPECT_EQ(printed[1].text, "C      D");
    EXPECT_TRUE(printed[1].add_newline);
    EXPECT_EQ(runner.console(), "B       E\n");
}

}  // namespace
