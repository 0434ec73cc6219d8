// The run loop: how runs end and report their end, errors and ON ERROR,
// the power-off request, pausing, and pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "basic/interpreter.h"
#include "basic/run_pacing.h"
#include "support/wait.h"
#include "tests/basic/program_runner.h"

using vontra::RunPacer;
using vontra::TerminationReason;
using vontra::VontraInterpreter;
using vontra::testing::ProgramRunner;

namespace {

TEST(RunLoop, EndsWithItsReasonAndReportsStartAndEndOnce) {
    struct Case {
        const char* program;
        const char* console;
        const char* reason;
        bool cont_possible;
    } cases[] = {
        {"10 PRINT 1\n20 PRINT 2", " 1\n 2\n", "ended", false},
        {"10 PRINT 1\n20 END\n30 PRINT 3", " 1\n", "ended", false},
        {"10 PRINT 1:STOP:PRINT 2", " 1\n", "interrupted", true},
        {"10 PRINT 1\n20 NEW\n30 PRINT 3", " 1\n", "new", false},
        {"10 PRINT 1/0", "ERROR on line 10: Division by zero.\n", "error", false},
        {"10 IF 1 THEN PRINT 1/0", "ERROR on line 10: Division by zero.\n", "error", false},
        {"10 X", "ERROR on line 10: Unknown command or syntax error: 'X'\n", "error", false},
        {"10 ON ERROR GOTO 100\n20 PRINT 1/0\n30 PRINT 3\n100 PRINT \"HANDLED\"", "HANDLED\n", "ended", false},
        // An error inside the handler goes to the handler again.
        {"10 ON ERROR GOTO 100\n20 PRINT 1/0\n100 N=N+1: IF N<3 THEN PRINT N/0 ELSE PRINT N", " 3\n", "ended",
         false},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
        const auto states = runner.front_end.running_states();
        ASSERT_EQ(states.size(), 2u) << c.program;
        EXPECT_TRUE(states[0].is_running);
        EXPECT_FALSE(states[1].is_running);
        EXPECT_EQ(states[1].reason, std::optional<std::string>(c.reason)) << c.program;
        EXPECT_EQ(runner.interpreter->cont_is_possible, c.cont_possible) << c.program;
        EXPECT_FALSE(runner.interpreter->_is_running);
    }
}

TEST(RunLoop, ARunThatCannotStartStillReportsItsEnd) {
    // An empty program, and a start index past the last line.
    ProgramRunner empty;
    empty.run("");
    EXPECT_EQ(empty.console(), "");
    EXPECT_EQ(empty.ends_reported(), 1);
    EXPECT_EQ(empty.end_reason(), "ended");

    ProgramRunner past_end;
    past_end.load("10 PRINT 1");
    past_end.interpreter->current_line_idx = 5;
    past_end.start();
    EXPECT_EQ(past_end.console(), "Error: Target line does not exist.\n");
    EXPECT_EQ(past_end.ends_reported(), 1);
    EXPECT_EQ(past_end.end_reason(), "error");

    // Without the front end's running flag the run starts and ends at once.
    ProgramRunner not_flagged;
    not_flagged.load("10 PRINT 1");
    not_flagged.interpreter->current_line_idx = 5;
    not_flagged.interpreter->_run_execution_loop();
    EXPECT_EQ(not_flagged.console(), "");
    EXPECT_EQ(not_flagged.front_end.running_states().size(), 2u);
    EXPECT_EQ(not_flagged.end_reason(), "ended");
}

TEST(RunLoop, APowerOffRequestEndsTheRunAndClosesTheApplication) {
    ProgramRunner runner;
    runner.run("10 PRINT 1\n20 A=INP(184)\n30 PRINT 3");
    EXPECT_EQ(runner.console(), " 1\n");
    EXPECT_EQ(runner.end_reason(), "ended");
    EXPECT_EQ(runner.front_end.calls("quit_app"), 1);
}

TEST(RunLoop, FollowsTheProgramWhenAStatementRebuildsItDuringTheRun) {
    // The output callback stands for a statement that replaces the program
    // while it runs (a POKE into the program image does that): the run goes
    // on with the new line list and reports its end once.
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    std::string console;
    interpreter.output_callback = [&](const std::string& text, bool, int, std::optional<int>, std::optional<int>) {
        console += text + "\n";
        if (text == "A")
            interpreter.load_program(vontra::text_to_lines("10 PRINT \"A\"\n15 PRINT \"NEW\"\n30 PRINT \"C\""));
        if (text == "NEW") interpreter.load_program(vontra::text_to_lines("10 PRINT \"A\""));
    };
    runner.run("10 PRINT \"A\"\n20 PRINT \"B\"\n30 PRINT \"C\"");
    EXPECT_EQ(console, "A\nNEW\n");
    EXPECT_EQ(runner.ends_reported(), 1);
    EXPECT_EQ(runner.end_reason(), "ended");
}

TEST(RunLoop, PauseHoldsTheRunBetweenChunksAndStopEndsIt) {
    ProgramRunner runner;
    auto& interpreter = *runner.interpreter;
    runner.load("10 N=N+1\n20 GOTO 10");
    runner.front_end.pause_event->clear();
    std::thread run([&] { runner.start(); });
    // The run has started and waits at the pause, however long its thread
    // took to get there.
    vontra::testing::wait_until([&] { return !runner.front_end.running_states().empty(); });
    EXPECT_TRUE(interpreter._is_running);
    EXPECT_EQ(interpreter.scalar_vars.count("N"), 0u);  // not a single step yet
    interpreter.stop();
    run.join();
    EXPECT_EQ(runner.end_reason(), "interrupted");
    EXPECT_TRUE(interpreter.cont_is_possible);
}

TEST(RunLoop, AStopMadeBeforeTheRunThreadGetsGoingStillEndsTheRun) {
    // The front end starts a run (RUN, or a typed CONT or GOTO hands one
    // over) and its thread enters the loop a moment later; the user's
    // interrupt in between must not be lost. A stop left over from a run
    // that had already ended must not stop the next one.
    enum class Start { RUN, CONT, GOTO };
    struct Case {
        const char* name;
        Start start;
        bool stop_before_start;  // else the late stop of the ended run
        const char* console_after_start;
        const char* reason;
    } cases[] = {
        {"RUN, then the interrupt", Start::RUN, true, "", "interrupted"},
        {"CONT, then the interrupt", Start::CONT, true, " 1\n", "interrupted"},
        {"GOTO typed, then the interrupt", Start::GOTO, true, " 1\n", "interrupted"},
        {"CONT after a late interrupt", Start::CONT, false, " 1\n 2\n 3\n", "ended"},
        {"GOTO typed after a late interrupt", Start::GOTO, false, " 1\n 3\n", "ended"},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        auto& interpreter = *runner.interpreter;
        bool handed_over = false;
        interpreter.continue_program_callback = [&] { handed_over = true; };
        interpreter.start_from_current_pos_callback = [&] { handed_over = true; };
        if (c.start == Start::RUN) {
            runner.load("10 PRINT 1:STOP:PRINT 2\n20 PRINT 3");
            interpreter.is_running = true;
            handed_over = true;
        } else {
            runner.run("10 PRINT 1:STOP:PRINT 2\n20 PRINT 3");
            ASSERT_EQ(runner.end_reason(), "interrupted") << c.name;
            if (!c.stop_before_start) interpreter.stop();  // just after the run's end
            interpreter.run_command(c.start == Start::CONT ? "CONT" : "GOTO 20");
        }
        ASSERT_TRUE(handed_over) << c.name;
        if (c.stop_before_start) interpreter.stop();
        // The run thread gets going.
        if (c.start == Start::CONT)
            interpreter.resume_execution();
        else
            interpreter._run_execution_loop();
        EXPECT_EQ(runner.console(), c.console_after_start) << c.name;
        EXPECT_EQ(runner.end_reason(), c.reason) << c.name;
        EXPECT_FALSE(interpreter._is_running) << c.name;
        if (!c.stop_before_start) continue;

        // The interrupted start ran nothing and kept its place: CONT goes on
        // from there.
        EXPECT_TRUE(interpreter.cont_is_possible) << c.name;
        interpreter.run_command("CONT");
        interpreter.resume_execution();
        const std::string rest = c.start == Start::RUN ? " 1\n" : c.start == Start::CONT ? " 1\n 2\n 3\n" : " 1\n 3\n";
        EXPECT_EQ(runner.console(), rest) << c.name;
    }
}

TEST(RunLoop, MessagesGoToTheMessageCallbackWhenTheFrontEndHasOne) {
    // The front end shows them on a line of their own; PRINT output stays
    // with output_callback.
    ProgramRunner runner;
    std::vector<std::string> messages;
    runner.interpreter->message_callback = [&](const std::string& text) { messages.push_back(text); };
    runner.run("10 PRINT \"A\";\n20 PRINT 1/0");
    runner.interpreter->run_command("CONT");
    runner.interpreter->run_command("X");
    EXPECT_EQ(runner.console(), "A");
    EXPECT_EQ(messages, (std::vector<std::string>{"ERROR on line 20: Division by zero.", "Can't continue.",
                                                  "ERROR: Unknown command or syntax error: 'X'"}));
}

TEST(RunLoop, PacedRunsTakeAtLeastTheirShareOfTime) {
    // 1,000 turns of a two-line loop are 2,000 steps: at least 50 ms.
    ProgramRunner runner;
    runner.interpreter->run_pacer.enabled = true;
    const auto begin = std::chrono::steady_clock::now();
    runner.run("10 I=I+1\n20 IF I<1000 THEN 10");
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(runner.end_reason(), "ended");
    EXPECT_GE(elapsed, std::chrono::milliseconds(49));
}

TEST(RunPacer, KeepsTheAverageRateExactWithFewSleepsAndForgivesLongStalls) {
    using Clock = RunPacer::Clock;
    using std::chrono::microseconds;
    // Sleeps that wake a little late, and late by milliseconds as on a
    // loaded machine: the steps a late wake-up owes are made up all the same.
    struct Case {
        microseconds late;
        int min_sleeps, max_sleeps;
    };
    for (const Case c : {Case{microseconds(70), 200, 251}, Case{microseconds(3000), 100, 251}}) {
        Clock::time_point now{};
        int sleeps = 0;
        RunPacer pacer;
        pacer.now = [&] { return now; };
        pacer.sleep_until = [&](Clock::time_point t) {
            ++sleeps;
            now = t + c.late;
        };
        pacer.begin();
        const Clock::time_point start = now;
        for (int chunk = 0; chunk < 8000; ++chunk) {  // 40,000 steps of no cost
            pacer.after_chunk();
        }
        pacer.finish();
        const auto elapsed = now - start;
        EXPECT_GE(elapsed, std::chrono::milliseconds(999)) << c.late.count();
        EXPECT_LE(elapsed, std::chrono::milliseconds(1000) + c.late) << c.late.count();
        EXPECT_LE(sleeps, c.max_sleeps) << c.late.count();
        EXPECT_GE(sleeps, c.min_sleeps) << c.late.count();

        // A chunk that stalled (it printed) is not made up by running faster.
        now += std::chrono::milliseconds(500);
        const Clock::time_point after_stall = now;
        for (int chunk = 0; chunk < 160; ++chunk) pacer.after_chunk();  // 20 ms of steps
        EXPECT_GE(now - after_stall, std::chrono::milliseconds(16)) << c.late.count();
    }
}

}  // namespace
