// CLICK, BEEP and SOUND: the requests they queue, their parameter rules and
// messages, and the wait for the sound worker (which a stop request ends).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "basic/interpreter.h"
#include "core/messages.h"
#include "tests/basic/program_runner.h"

using vontra::SoundMessage;
using vontra::VontraInterpreter;
using vontra::testing::ProgramRunner;
namespace msg = vontra::msg;

namespace {

// A request in a short form: "CLICK 19 56", "BEEP", "SOUND 440,880 500 9".
std::string describe(const SoundMessage& message) {
    // A request without a pitch period shows "none" and so can't pass for one with a number. The
    // cases below expect a number with each CLICK: 56 until PITCH changes it, then 80 after PITCH
    // 80.
    if (const auto* click = std::get_if<msg::CLICK>(&message))
        return "CLICK " + std::to_string(click->number) + " " +
               (click->pitch_period ? std::to_string(*click->pitch_period) : "none");
    if (std::holds_alternative<msg::BEEP>(message)) return "BEEP";
    if (const auto* sound = std::get_if<msg::SOUND>(&message)) {
        std::string text = "SOUND ";
        for (size_t i = 0; i < sound->params.frequencies.size(); ++i)
            text += (i ? "," : "") + vontra::plain_text(sound->params.frequencies[i]);
        return text + " " + vontra::plain_text(sound->params.length_ms) + " " + std::to_string(sound->params.shape);
    }
    return "OTHER";
}

std::vector<std::string> requests(ProgramRunner& runner) {
    std::vector<std::string> out;
    for (const SoundMessage& m : runner.front_end.sound_worker().messages()) out.push_back(describe(m));
    return out;
}

TEST(SoundStatements, QueueTheirRequestsAndPrintTheirParameterErrors) {
    using Texts = std::vector<std::string>;
    // SOUND takes frequencies, length and shape, separated by semicolons. Length and shape outlast
    // the statement: after "440, 880; 500; 12" a bare SOUND 220 still gets 500.0 and shape 9.
    // Shape 12 is cut to 9, yet -3 passes unchanged, and a fourth part is ignored. CLICK drops the
    // fraction of 2.7 before it queues 2.
    struct Case {
        const char* program;
        Texts requests;
        const char* console;
    } cases[] = {
        {"10 CLICK 19", {"CLICK 19 56"}, ""},
        {"10 PITCH 80: CLICK 0: CLICK 2.7", {"CLICK 0 80", "CLICK 2 80"}, ""},
        {"10 CLICK 20\n20 CLICK 1", {"CLICK 1 56"},
         "Invalid parameters in CLICK: CLICK sound number must be between 0 and 19.\n"},
        {"10 CLICK", {}, "Invalid parameters in CLICK: CLICK command requires a sound number.\n"},
        {"10 CLICK -1", {}, "Invalid parameters in CLICK: CLICK sound number must be between 0 and 19.\n"},
        {"10 CLICK \"A\"", {}, "Invalid parameters in CLICK: Cannot convert 'A' to an integer.\n"},
        {"10 BEEP", {"BEEP"}, ""},
        {"10 BEEP 1\n20 BEEP", {"BEEP"}, "Syntax error: BEEP takes no arguments.\n"},
        {"10 SOUND 440, 880; 500; 12\n20 SOUND 220", {"SOUND 440.0,880.0 500.0 9", "SOUND 220.0 500.0 9"}, ""},
        {"10 SOUND 440", {"SOUND 440.0 4.0 0"}, ""},
        {"10 SOUND 0, -5, 1E3; 2 * 50; -3", {"SOUND 0.0,-5.0,1000.0 100.0 -3"}, ""},
        {"10 SOUND 440; 100; 2; 7", {"SOUND 440.0 100.0 2"}, ""},
        // An empty part keeps its place: 3 is the shape, the length stays.
        {"10 SOUND 440;;3", {"SOUND 440.0 4.0 3"}, ""},
        {"10 SOUND", {}, "Invalid parameters in SOUND: SOUND command requires at least one frequency.\n"},
        {"10 SOUND ;;", {}, "Invalid parameters in SOUND: SOUND command requires at least one frequency.\n"},
        {"10 SOUND ;500", {}, "Invalid parameters in SOUND: SOUND command requires at least one frequency.\n"},
        {"10 SOUND \"X\"", {}, "Invalid parameters in SOUND: Cannot convert 'X' to a number.\n"},
        // The length stored before a failing shape stays.
        {"10 SOUND 440; 300; \"Z\"\n20 SOUND 1", {"SOUND 1.0 300.0 0"},
         "Invalid parameters in SOUND: Cannot convert 'Z' to an integer.\n"},
    };
    for (const Case& c : cases) {
        // Each case needs a new runner, since pitch, length and shape persist in an interpreter
        // and the expected defaults 56, 4.0 and 0 would otherwise depend on the case before.
        ProgramRunner runner;
        // The worker must be running before the program starts, because run() carries out the
        // statements on this thread and each queued sound holds it until the worker answers.
        runner.front_end.start_queue_workers();
        runner.run(c.program);
        EXPECT_EQ(requests(runner), c.requests) << c.program;
        EXPECT_EQ(runner.console(), c.console) << c.program;
        EXPECT_EQ(runner.end_reason(), "ended") << c.program;
    }
}

// Here the expression itself fails, before CLICK has a value to convert. That ends the run with a
// line number in the message, unlike CLICK "A", which prints "Invalid parameters" and goes on.
TEST(SoundStatements, ErrorsOfOtherKindsStopTheRun) {
    ProgramRunner runner;
    runner.front_end.start_queue_workers();
    runner.run("10 CLICK \"A\" + 1\n20 PRINT \"NOT REACHED\"");
    EXPECT_EQ(runner.end_reason(), "error");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(runner.console().rfind("ERROR on line 10: ", 0), 0u) << runner.console();
    EXPECT_TRUE(requests(runner).empty());
}

TEST(SoundStatements, WithoutASoundQueueTheSettingsStillChange) {
    ProgramRunner runner;
    // With no queue there is nothing to wait for, so the run finishes on this thread without a
    // worker or a stop request.
    runner.interpreter->sound_queue = nullptr;
    runner.run("10 SOUND 440;100;2: CLICK 3: BEEP");
    EXPECT_EQ(runner.interpreter->sound_length, 100);
    EXPECT_EQ(runner.interpreter->sound_shape, 2);
    EXPECT_EQ(runner.end_reason(), "ended");
}

// The statement holds the program until the worker sets the request's
// event; without a worker, only a stop request lets it go.
TEST(SoundStatements, WaitForTheWorkerOrAStopRequest) {
    ProgramRunner runner;
    runner.load("10 SOUND 440;100000000\n20 PRINT \"AFTER\"");
    // The program blocks inside SOUND, so it needs a thread of its own. The future is declared
    // after the runner and is therefore destroyed first, which joins the thread while the runner
    // still exists.
    auto run = std::async(std::launch::async, [&] { runner.start(); });
    auto request = runner.front_end.sound_queue->get(std::chrono::seconds(5));
    ASSERT_TRUE(request);
    EXPECT_EQ(describe(*request), "SOUND 440.0 100000000.0 0");
    // No worker was started, so the test has taken the request in its place. Taking it is not
    // enough to release the program; the event must be set.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    std::get<msg::SOUND>(*request).event->set();
    // The length of 100000000 ms is nearly 28 hours, so finishing within five seconds shows that
    // the event ends the wait and not the length.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(runner.console(), "AFTER\n");

    for (const char* statement : {"SOUND 440;100000000", "BEEP", "CLICK 5"}) {
        ProgramRunner stopped;
        stopped.load(std::string("10 ") + statement + "\n20 PRINT \"AFTER\"");
        auto waiting = std::async(std::launch::async, [&] { stopped.start(); });
        // Receiving the request first proves that the statement has been reached, so the stop
        // arrives during the sound and not before the program has begun.
        ASSERT_TRUE(stopped.front_end.sound_queue->get(std::chrono::seconds(5))) << statement;
        stopped.interpreter->stop();
        ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready) << statement;
        EXPECT_EQ(stopped.console(), "") << statement;
        EXPECT_EQ(stopped.end_reason(), "interrupted") << statement;
    }
}

TEST(SoundStatements, ATypedSoundWaitsAndAStopEndsItToo) {
    ProgramRunner runner;
    auto typed = std::async(std::launch::async, [&] { runner.interpreter->run_command("SOUND 880;5000000"); });
    ASSERT_TRUE(runner.front_end.sound_queue->get(std::chrono::seconds(5)));
    EXPECT_EQ(typed.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    runner.interpreter->stop();
    ASSERT_EQ(typed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The length is stored before the wait, so a sound that was stopped early still leaves its
    // setting behind for the next one.
    EXPECT_EQ(runner.interpreter->sound_length, 5000000);
}

}  // namespace
