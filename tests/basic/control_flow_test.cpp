// Control flow: IF/THEN/ELSE and THEN contexts, GOTO, GOSUB and RETURN, ON,
// END, RUN inside a program, NEW, SYSTEM, FOR/NEXT and DEF FN, assignment.
#include <gtest/gtest.h>

#include <string>

#include "basic/interpreter.h"
#include "tests/basic/program_runner.h"
#include "tests/support/interpreter_internals.h"

using vontra::testing::expect_consoles;
using vontra::testing::internals;
using vontra::testing::ProgramRunner;

namespace {

// A false IF without ELSE skips the rest of its line, PRINT 2 included, while an empty THEN part
// goes on with the next line. A line number after THEN is cut to a whole number, so 30.9 jumps to
// 30, and it is looked up when the branch is taken: "IF 0 THEN 9999" passes without an error.
// After the chosen ELSE part, a further ELSE ends the line's work, so the case with three PRINTs
// shows just 2.
TEST(ControlFlow, IfChoosesItsPartAndElsePairsWithItsOwnIf) {
    // Each pair is a program and the whole console text it must leave. A number of zero or more
    // prints with a leading blank, hence " 1\n".
    expect_consoles({
        {"10 A=1:IF A THEN PRINT 1:PRINT 2\n20 PRINT 3", " 1\n 2\n 3\n"},
        {"10 A=0:IF A THEN PRINT 1:PRINT 2\n20 PRINT 3", " 3\n"},
        {"10 IF 1 THEN 30 ELSE 40\n30 PRINT 30\n40 PRINT 40", " 30\n 40\n"},
        {"10 IF 0 THEN 30 ELSE 40\n30 PRINT 30\n40 PRINT 40", " 40\n"},
        {"10 IF 1 THEN 30.9: PRINT 1\n30 PRINT 30", " 30\n"},
        {"10 IF 1 THEN\n20 IF 1 THEN ELSE 40\n30 PRINT 30\n40 PRINT 40", " 30\n 40\n"},
        {"10 IF 0 THEN ELSE 40\n30 PRINT 30\n40 PRINT 40", " 40\n"},
        {"10 IF 1 THEN GOTO 30: PRINT 1\n20 PRINT 20\n30 PRINT 30", " 30\n"},
        {"10 IF 1 THEN B=5:LET C=6:DEF FNB(X)=X*2\n20 PRINT B;C;FNB(4)", " 5 6 8\n"},
        // Nested IFs: each ELSE belongs to the nearest IF before it.
        {"10 FOR A=0 TO 1:FOR B=0 TO 1\n20 IF A THEN IF B THEN PRINT 1 ELSE PRINT 2 ELSE PRINT 3\n30 NEXT B,A",
         " 3\n 3\n 2\n 1\n"},
        {"10 A=0:IF A THEN IF B THEN PRINT 1\n20 PRINT 9", " 9\n"},
        {"10 IF 0 THEN PRINT 1 ELSE PRINT 2 ELSE PRINT 3", " 2\n"},
        // A THEN part with a subroutine call goes on after it.
        {"10 IF 1 THEN GOSUB 100: PRINT 9\n20 PRINT 20\n30 END\n100 PRINT 100: RETURN", " 100\n 9\n 20\n"},
        {"10 IF 1 PRINT 1", "ERROR on line 10: Invalid IF syntax: missing 'THEN' keyword.\n"},
        {"10 IF 1 THEN 9999", "ERROR on line 10: Target line 9999 does not exist.\n"},
        {"10 IF 0 THEN 9999\n20 PRINT 20", " 20\n"},
        {"10 IF 1 THEN PRINT 1: X Y", " 1\nERROR on line 10: Unknown command or syntax error: 'X'\n"},
    });
}

TEST(ControlFlow, JumpsSubroutinesAndOn) {
    expect_consoles({
        {"10 GOTO 10*2\n15 PRINT 15\n20 PRINT 20", " 20\n"},
        {"10 GOTO 20.9\n15 PRINT 15\n20 PRINT 20", " 20\n"},
        {"10 GOTO 99", "ERROR on line 10: Line 99 does not exist.\n"},
        {"10 RETURN", "ERROR on line 10: RETURN without GOSUB.\n"},
        {"10 GOSUB", "ERROR on line 10: GOSUB missing target line number.\n"},
        {"10 GOSUB 999", "ERROR on line 10: Line 999 for GOSUB does not exist.\n"},
        {"10 GOSUB 100:PRINT 2\n20 END\n100 PRINT 1:RETURN", " 1\n 2\n"},
        {"10 GOSUB 100\n20 PRINT 2:END\n100 PRINT 1:RETURN", " 1\n 2\n"},
        // Subroutines nest; loops a subroutine leaves by RETURN end with it.
        {"10 FOR I=1 TO 2:GOSUB 100:NEXT I:END\n100 FOR J=1 TO 9:GOSUB 200:RETURN\n200 PRINT I;J:RETURN",
         " 1 1\n 2 1\n"},
        {"10 A=1:IF A THEN GOSUB 100\n20 NEXT\n100 FOR K=1 TO 3:RETURN", "ERROR on line 20: NEXT without FOR.\n"},
        {"10 A=1:B=1:ON A GOSUB 100:ON B GOSUB 200\n20 PRINT 20:END\n100 PRINT 100:RETURN\n200 PRINT 200:RETURN",
         " 100\n 200\n 20\n"},
        {"10 FOR A=0 TO 3:ON A GOTO 100,200:PRINT \"NONE\";A:NEXT A:END\n100 PRINT 100:NEXT A\n200 PRINT 200:NEXT A",
         "NONE 0\n 100\n 200\nNONE 3\n"},
        {"10 A=2:ON A GOTO 100,B\n20 PRINT 20:END\n100 PRINT 100", " 20\n"},
        {"10 ON 1 GOTO 99", "ERROR on line 10: Line 99 for ON/GOTO does not exist.\n"},
        {"10 ON 1 100,200", "ERROR on line 10: Invalid ON syntax: missing GOTO or GOSUB.\n"},
        {"10 IF 1 THEN ON 1 GOSUB 100:PRINT 2\n20 END\n100 PRINT 1:RETURN", " 1\n 2\n"},
        // ON ERROR and OFF: the handler runs on every later error.
        {"10 ON ERROR GOTO 99", "ERROR on line 10: Line 99 does not exist.\n"},
        // END in a subroutine, RUN with and without a line inside a program.
        {"10 GOSUB 100\n20 PRINT 20\n100 END", ""},
        {"10 A=5:PRINT 1:RUN 30\n20 PRINT 20\n30 PRINT A", " 1\n 0\n"},
        {"10 PRINT N:N=5\n20 IF N=5 THEN RUN 30\n30 PRINT 30", " 0\n 30\n"},
        {"10 RUN 9999:PRINT N", "ERROR: Line 9999 does not exist.\n 0\n"},
        {"10 RUN X:PRINT 1", "Error: Invalid line number for RUN.\n 1\n"},
    });
}

TEST(ControlFlow, ForLoopsAndNext) {
    expect_consoles({
        {"10 FOR I=1 TO 3: PRINT I: NEXT I: PRINT I", " 1\n 2\n 3\n 4\n"},
        {"10 FOR I=5 TO 1: PRINT I: NEXT I: PRINT I", " 5\n 5\n"},
        {"10 FOR I=1 TO 5 STEP -1: PRINT I: NEXT: PRINT I", " 1\n 1\n"},
        {"10 FOR I=10 TO 1 STEP -3: PRINT I;: NEXT I: PRINT I", " 10 7 4 1-2\n"},
        {"10 FOR I=1 TO 2\n20 FOR J=1 TO 2\n30 PRINT I;J\n40 NEXT J,I", " 1 1\n 1 2\n 2 1\n 2 2\n"},
        {"10 FOR I=1 TO 2:FOR J=1 TO 5:PRINT I;J:NEXT I", " 1 1\n 2 1\n"},
        {"10 FOR ABC=1 TO 2:PRINT ABC:NEXT AB", " 1\n 2\n"},
        {"10 FOR I=1 TO 3\n20 PRINT I\n30 NEXT", " 1\n 2\n 3\n"},
        {"10 IF 1 THEN FOR I=1 TO 3: PRINT I: NEXT I\n20 PRINT 20", " 1\n 2\n 3\n 20\n"},
        {"10 FOR I=1 TO 3:I=3:NEXT I:PRINT I", " 4\n"},
        {"10 FOR I=1 TO 3:NEXT K", "ERROR on line 10: Variable mismatch in FOR-NEXT: expected NEXT I, found NEXT K\n"},
        {"10 NEXT", "ERROR on line 10: NEXT without FOR.\n"},
        {"10 FOR I=1", "ERROR on line 10: Invalid syntax in FOR statement.\n"},
        {"10 FOR I=1 TO \"A\"", "ERROR on line 10: Invalid syntax in FOR statement.\n"},
        {"10 FOR I=1 TO 1/0", "ERROR on line 10: Division by zero.\n"},
        {"10 FOR I=1 TO 2:I=\"X\":NEXT", "ERROR on line 10: Type mismatch for operator +.\n"},
    });
}

// Function names count by the first two characters after FN, so defining FNABD replaces FNABC and
// the call returns 2. A blank between FN and the name makes no difference.
TEST(ControlFlow, DefFnDefinesOneParameterFunctions) {
    expect_consoles({
        {"10 DEF FNA(X)=X*2:PRINT FNA(3)", " 6\n"},
        {"10 DEF FN A(X)=X*2:PRINT FNA(4)", " 8\n"},
        {"10 DEF FNABC(X)=1:DEF FNABD(X)=2:PRINT FNABC(0)", " 2\n"},
        {"10 DEF FNA(XYZ)=1", "ERROR on line 10: Invalid formal parameter name 'XYZ'.\n"},
        {"10 DEF FNA(X)=", "ERROR on line 10: Missing expression in function definition.\n"},
        {"10 DEF FNA X=1", "ERROR on line 10: Invalid DEF FN syntax. Expected: DEF FN name(arg) = expression\n"},
        {"10 DEF F1(X)=1",
         "ERROR on line 10: Invalid function name 'F1'. Must be 'FN' followed by one or more letters.\n"},
    });
}

// A plain variable takes either kind whatever its suffix: A can hold "T" and A$ can hold 5.
// Elements of a string array refuse numbers. In A=B=C the first sign assigns and the second
// compares, giving 1 here. Indexes are cut towards zero, so 2.9 means 2 and -0.5 means 0. Where
// more words stand before the equals sign, the first names the variable: SAY A=4 sets SA.
TEST(ControlFlow, AssignmentToVariablesAndElements) {
    expect_consoles({
        {"10 A=5:LET B=6:ABC=1:ABD=2:PRINT A;B;AB", " 5 6 2\n"},
        {"10 A=\"T\":A$=5:PRINT A;A$", "T 5\n"},
        {"10 B=2:C=2:A=B=C:PRINT A", " 1\n"},
        {"10 X(3)=7:PRINT X(3);X(10)", " 7 0\n"},
        {"10 X(3)=7:X(11)=1", "ERROR on line 10: Index 11 is out of range for the last dimension (0-10).\n"},
        {"10 N$(2,3)=\"Q\":PRINT N$(2,3);N$(10,10);\"|\"", "Q|\n"},
        {"10 X(2.9)=1:X(-0.5)=2:PRINT X(2);X(0)", " 1 2\n"},
        {"10 A$(1)=5", "ERROR on line 10: Cannot assign a number to a string array.\n"},
        {"10 A B = 5:PRINT A", " 5\n"},
        {"10 SAY A=4:PRINT SA", " 4\n"},
        {"10 LET =5", "ERROR on line 10: Invalid syntax in assignment statement.\n"},
    });
}

// An assignment that shortens a string leaves the noted name alone. In the second program B$ grows
// last, and A$="Q" after it is shorter than "ABC", so B$ stays noted.
TEST(ControlFlow, AssignmentNotesTheStringVariableItLengthened) {
    ProgramRunner runner;
    runner.run("10 A$=\"AB\":A$=\"ABC\":A$=\"X\"");
    EXPECT_EQ(internals(*runner.interpreter).last_extended_string_var_name(), "A$");
    runner.run("10 A$=\"AB\":A$=\"ABC\":B$=\"WXYZ\":A$=\"Q\"");
    EXPECT_EQ(internals(*runner.interpreter).last_extended_string_var_name(), "B$");
}

// Both statements stop the line before PRINT 2 but end differently: NEW gives the reason "new" and
// empties the program, while SYSTEM gives "ended" and asks the front end to quit.
TEST(ControlFlow, NewAndSystemEndTheRun) {
    ProgramRunner with_new;
    with_new.run("10 PRINT 1:NEW:PRINT 2");
    EXPECT_EQ(with_new.console(), " 1\n");
    EXPECT_EQ(with_new.end_reason(), "new");
    EXPECT_TRUE(with_new.interpreter->program_lines.empty());
    EXPECT_EQ(with_new.front_end.calls("clear_program"), 1);

    ProgramRunner with_system;
    // The workers must be in place before the run, since the farewell is read back from the speech
    // worker's messages afterwards.
    with_system.front_end.start_queue_workers();
    with_system.interpreter->pitch_period = 70;
    with_system.run("10 SYSTEM:PRINT 2");
    EXPECT_EQ(with_system.console(), "");
    EXPECT_EQ(with_system.end_reason(), "ended");
    EXPECT_EQ(with_system.front_end.calls("quit_app"), 1);
    const auto spoken = with_system.front_end.tts_worker().messages();
    // The assertion leaves the test when the count is wrong, so spoken[0] is not read from an
    // empty list.
    ASSERT_EQ(spoken.size(), 1u);
    const auto& farewell = std::get<vontra::msg::SPEAK_BLOCKING>(spoken[0]);
    EXPECT_EQ(farewell.text.payload, "Ahoj");
}

TEST(ControlFlow, ContinuesAfterAStopInsideAThenPart) {
    ProgramRunner runner;
    runner.run("10 IF 1 THEN PRINT 1:STOP:PRINT 2\n20 PRINT 3");
    EXPECT_EQ(runner.end_reason(), "interrupted");
    runner.interpreter->resume_execution();
    EXPECT_EQ(runner.console(), " 1\n 2\n 3\n");
    EXPECT_EQ(runner.end_reason(), "ended");
}

TEST(ControlFlow, LoopsAndSubroutinesStayBounded) {
    // A FOR that a loop jumps back to starts its loop afresh.
    ProgramRunner again;
    // The jump leaves the loop before any NEXT, so FOR runs 5000 times until N reaches 5000. One
    // entry must remain on the stack, where piling up would leave 5000.
    again.load("10 FOR I=1 TO 2:N=N+1:IF N<5000 THEN 10");
    again.start();
    EXPECT_EQ(again.console(), "");
    EXPECT_EQ(again.interpreter->for_loop_stack.size(), 1u);

    // A subroutine that calls itself for ever ends with an error.
    ProgramRunner recursion;
    recursion.run("10 GOSUB 10");
    EXPECT_EQ(recursion.console(), "ERROR on line 10: GOSUB nested too deeply.\n");
    // The call that goes too deep is not added, so the stack holds exactly the limit after the
    // error.
    EXPECT_EQ(recursion.interpreter->return_stack.size(), vontra::VontraInterpreter::MAX_GOSUB_DEPTH);

    // Each subroutine level has loops of its own.
    ProgramRunner levels;
    levels.run("10 FOR I=1 TO 2:GOSUB 100:NEXT I:END\n100 FOR I=1 TO 3:NEXT I:PRINT I:RETURN");
    EXPECT_EQ(levels.console(), " 4\n");
}

}  // namespace
