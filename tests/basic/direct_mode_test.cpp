// Direct mode: typed lines edit the program or run at once; RUN, CONT and a
// typed GOTO or GOSUB hand a run to the front end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "support/wait.h"
#include "tests/basic/program_runner.h"

using vontra::BasicShutdown;
using vontra::VontraInterpreter;
using vontra::testing::ProgramRunner;

namespace {

TEST(DirectMode, NumberedLinesAreStoredReplacedAndDeleted) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    interpreter.run_command("10 PRINT 1");
    interpreter.run_command("20 PRINT 2");
    interpreter.run_command("10 PRINT 3");
    EXPECT_EQ(interpreter.program_lines.at(10).to_text(), "10 PRINT 3");
    EXPECT_EQ(runner.front_end.memory_map->peek(VontraInterpreter::PROGRAM_RAM_BASE + 2), 10);  // image rewritten
    interpreter.run_command("10");
    interpreter.run_command("30");  // no such line: nothing changes, the editor is still told
    EXPECT_EQ(interpreter.sorted_line_numbers(), std::vector<long long>{20});
    // One call for each of the five commands: two new lines, one replacement, one deletion and the
    // deletion of a line that was not there.
    EXPECT_EQ(runner.front_end.calls("update_editor"), 5);
    EXPECT_EQ(runner.console(), "");
    EXPECT_FALSE(interpreter._is_running);
}

TEST(DirectMode, ALineNumberBeyondSixteenBitsIsRefusedAndLeavesNoTrace) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    interpreter.run_command("10 PRINT 1");
    // The refusal leaves run_command as an exception; it is not printed as an ERROR line like the
    // failures of typed statements below.
    EXPECT_THROW(interpreter.run_command("70000 PRINT 2"), vontra::ValueError);
    // Nothing was stored, so later lines go in and the program runs.
    interpreter.run_command("20 PRINT 3");
    EXPECT_EQ(interpreter.sorted_line_numbers(), (std::vector<long long>{10, 20}));
    interpreter.run_command("70000");  // deleting is never refused
    // The run position is set by hand to the first line, as no RUN is typed here to choose one.
    interpreter.current_line_idx = 0;
    runner.start();
    EXPECT_EQ(runner.console(), " 1\n 3\n");
}

TEST(DirectMode, TypedStatementsRunAtOnceAndShowTheirErrors) {
    // A failing statement ends the whole typed line: in PRINT 1:PRINT 1/0:PRINT 3 the 1 is already
    // on the console when the error comes, and the 3 never appears.
    struct Case {
        const char* command;
        const char* console;
    } cases[] = {
        {"PRINT 2+3", " 5\n"},
        {"FOR I=1 TO 3:PRINT I:NEXT I", " 1\n 2\n 3\n"},
        {"PRINT 1:PRINT 1/0:PRINT 3", " 1\nERROR: Division by zero.\n"},
        {"GOTO 100", "ERROR: Line 100 does not exist.\n"},
        {"RUN X", "Invalid line number.\n"},
        {"CONT", "Can't continue.\n"},
        // A typed IF runs the statements it chose.
        {"IF 1 THEN PRINT \"A\":PRINT \"B\" ELSE PRINT \"C\"", "A\nB\n"},
        {"IF 0 THEN PRINT \"A\" ELSE PRINT \"C\":PRINT \"D\"", "C\nD\n"},
        {"IF 1 THEN FOR I=1 TO 2:PRINT I:NEXT I", " 1\n 2\n"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        // A runner for each command keeps the console text and any FOR or CONT state of one row
        // out of the next.
        ProgramRunner runner;
        runner.interpreter->run_command(c.command);
        EXPECT_EQ(runner.console(), c.console) << c.command;
        EXPECT_FALSE(runner.interpreter->_is_running) << c.command;
        // Statements that finish at once never report a running state to the front end, even when
        // they loop or fail.
        EXPECT_TRUE(runner.front_end.running_states().empty()) << c.command;
    }
}

TEST(DirectMode, RunContGotoAndGosubHandTheRunToTheFrontEnd) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    interpreter.run_command("10 PRINT 1");
    interpreter.run_command("100 PRINT 100");
    interpreter.run_command("RUN");
    interpreter.run_command("RUN 100");
    // A bare RUN passes no line number, which leaves the choice of start to the front end; RUN 100
    // passes 100.
    EXPECT_EQ(runner.front_end.run_program_lines(), (std::vector<std::optional<long long>>{std::nullopt, 100}));
    EXPECT_FALSE(interpreter._is_running);

    // Nothing has been stopped here, so the flag that CONT checks is set by hand.
    interpreter.cont_is_possible = true;
    interpreter.run_command("CONT");
    EXPECT_EQ(runner.front_end.calls("continue_program"), 1);
    EXPECT_TRUE(interpreter._is_running);  // the run thread owns it now

    // The front end here only records the call and starts no thread, so the test itself ends the
    // run that CONT handed over.
    interpreter._is_running = false;
    interpreter.run_command("GOSUB 100");
    EXPECT_EQ(runner.front_end.calls("start_from_current_pos"), 1);
    EXPECT_EQ(interpreter.current_line_idx, 1);
    // The GOSUB has left its return entry before the hand-over, so the run that follows can find
    // it.
    EXPECT_EQ(interpreter.return_stack.size(), 1u);
    EXPECT_FALSE(interpreter.cont_is_possible);
    EXPECT_EQ(runner.console(), "");
}

TEST(DirectMode, WithoutTheFrontEndATypedGotoRunsTheProgramHere) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    // With no callback to hand the run to, run_command has to execute the program itself before it
    // returns.
    interpreter.start_from_current_pos_callback = nullptr;
    interpreter.run_command("10 PRINT 1");
    interpreter.run_command("20 PRINT 2");
    interpreter.run_command("GOTO 20");
    EXPECT_EQ(runner.console(), " 2\n");
    EXPECT_EQ(runner.end_reason(), "ended");
}

TEST(DirectMode, AHandedOverRunKeepsItsRunningState) {
    // The front end's run thread is already running when
    // continue_program_callback returns; run_command must leave the
    // running state to that run.
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    // Atomic because the test thread sets it while the resumed run polls it. It starts as false,
    // so PRINT 1 of the first run passes through the output callback without waiting.
    std::atomic<bool> hold{false};
    interpreter.output_callback = [&](const std::string&, bool, int, std::optional<int>, std::optional<int>) {
        vontra::testing::wait_until([&] { return !hold; });
    };
    runner.run("10 PRINT 1:STOP:PRINT 2");
    hold = true;  // the continued run waits in PRINT 2
    std::thread run;
    interpreter.continue_program_callback = [&] {
        // The thread object lives outside the callback so that it can be joined after CONT
        // returns; destroying a joinable std::thread would terminate the program.
        run = std::thread([&] { interpreter.resume_execution(); });
        // Counts on the first run having left two states, so that the third one is the resumed run
        // reporting itself.
        vontra::testing::wait_until([&] { return runner.front_end.running_states().size() >= 3; });
    };
    interpreter.run_command("CONT");
    // The continued run is still held in its PRINT, so a run_command that cleared the state on its
    // way out would show up here.
    EXPECT_TRUE(interpreter._is_running);
    // Released before the join, which would otherwise wait for a thread that is itself waiting for
    // this flag.
    hold = false;
    run.join();
    EXPECT_EQ(runner.end_reason(), "ended");
    EXPECT_FALSE(interpreter._is_running);
}

TEST(DirectMode, StopAndContGoOnAfterTheStopEvenAfterALookAtAVariable) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    runner.run("10 A=5:PRINT 1:STOP:PRINT A\n20 IF 1 THEN PRINT 3:STOP:PRINT 4\n30 PRINT 5");
    EXPECT_EQ(runner.end_reason(), "interrupted");
    // A typed statement uses the same interpreter as the stopped program, so it must not disturb
    // the saved position. The two 5s in the console come from this line and from the PRINT A after
    // the first STOP.
    interpreter.run_command("PRINT A");  // between STOP and CONT
    interpreter.run_command("CONT");
    ASSERT_EQ(runner.front_end.calls("continue_program"), 1);
    interpreter.resume_execution();  // what the front end's run thread does
    interpreter.run_command("CONT");
    interpreter.resume_execution();
    EXPECT_EQ(runner.console(), " 1\n 5\n 5\n 3\n 4\n 5\n");
}

TEST(DirectMode, TypedStopAndEndOnlySetTheContinueFlag) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    // No program is running, so there is nothing to interrupt: the flag changes, but no text is
    // printed and no running state is reported.
    interpreter.run_command("STOP");
    EXPECT_TRUE(interpreter.cont_is_possible);
    interpreter.run_command("END");
    EXPECT_FALSE(interpreter.cont_is_possible);
    EXPECT_EQ(runner.console(), "");
    EXPECT_TRUE(runner.front_end.running_states().empty());
}

TEST(DirectMode, APowerOffRequestReachesTheCaller) {
    ProgramRunner runner;
    // Unlike a BASIC error, which run_command turns into console text, the shutdown has to pass
    // through it as an exception.
    EXPECT_THROW(runner.interpreter->run_command("PRINT INP(184)"), BasicShutdown);
    EXPECT_FALSE(runner.interpreter->_is_running);
}

}  // namespace
