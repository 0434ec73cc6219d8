#include "console/command_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "fake_gui.h"
#include "support/recording_front_end.h"
#include "support/wait.h"

namespace vontra {
namespace {

using testing::FakeGui;
using testing::QueueWorker;
using testing::wait_until;

// A command loop wired to a fake GUI thread, a recording speech queue and a
// scripted interpreter.
class LoopFixture {
public:
    // The dependencies are lambdas that capture this, so the loop may call into the fixture for as
    // long as its thread runs.
    explicit LoopFixture(std::string startup_action = "conversational", bool post_update_restart = false)
        : speech(tts_queue) {
        CommandLoop::Dependencies d;
        d.state = state;
        d.startup_done_event = startup_done;
        d.tts_queue = tts_queue;
        d.post_to_gui = gui.poster();
        d.run_command = [this](const std::string& command) {
            {
                // The loop's thread writes the list while the test reads it. The lock is released
                // before on_command is called, so a command that blocks does not block commands()
                // in the test.
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(command);
            }
            if (on_command) on_command(command);
        };
        d.interpreter_running = [this] { return interpreter_running.load(); };
        // Reading the flag also clears it, so one started run thread is reported for one command
        // and not again for the next.
        d.take_run_thread_started = [this] { return run_thread_started.exchange(false); };
        d.display_output = [this](const std::string& text, bool nonblocking) {
            // The prefix records whether the loop asked for a display that waits for the speech.
            gui.log(std::string(nonblocking ? "display-nonblocking:" : "display:") + text);
        };
        // The printing is handed to the GUI thread, in order with the posts.
        d.flush_lprint_buffer = [this] { gui.poster()([this] { gui.log("flush"); }); };
        // The entry tells an announced prompt from one that is only restored: "prompt:Ready"
        // against "prompt:quiet".
        d.prepare_prompt = [this](bool announce) { gui.log(announce ? "prompt:Ready" : "prompt:quiet"); };
        d.quit_app = [this] { gui.log("quit"); };
        d.startup_action = [startup_action] { return startup_action; };
        d.is_post_update_restart = post_update_restart;
        d.post_update_speech_guard = [this] { return speech_guard.load(); };
        d.app_name = [] { return std::string("Vontra"); };
        CommandLoop::Timings t;
        // The waits are cut to a few hundred milliseconds at most, so that the tests do not spend
        // their time in pauses.
        t.startup_pause = std::chrono::milliseconds(1);
        t.pre_announce_wait = std::chrono::milliseconds(300);
        loop = std::make_unique<CommandLoop>(std::move(d), t);
    }
    // Members are destroyed in reverse order, so the command list and its mutex go before the
    // loop. The thread has to be stopped here, while the things its callbacks use still exist.
    ~LoopFixture() { loop->stop(); }

    // Waits for the quiet prompt that ends the start, so that what a test counts afterwards comes
    // from its own lines. A failed assertion leaves only this helper, not the calling test.
    void start_after_startup() {
        loop->start();
        startup_done->set();
        ASSERT_TRUE(wait_until([&] { return gui.has_entry("prompt:quiet"); }));
    }
    std::vector<std::string> commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    // Types a line and waits until the loop has posted the prompt step
    // (or whatever `marker` names) for it.
    void type(const std::string& line) { state->command_lines.push(line); }

    std::shared_ptr<InteractiveState> state = std::make_shared<InteractiveState>();
    EventPtr startup_done = make_event();
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    // Built from tts_queue, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    QueueWorker<SpeechMessage> speech;
    FakeGui gui;
    // These flags are set by the test or by a command and read from the loop's thread, hence
    // atomic.
    std::atomic<bool> interpreter_running{false};
    std::atomic<bool> run_thread_started{false};
    std::atomic<bool> speech_guard{false};
    // Called in the loop's thread during the command. It is a plain function object, so set it
    // before the line is typed.
    std::function<void(const std::string&)> on_command;
    std::unique_ptr<CommandLoop> loop;

private:
    // Mutable, so that the const commands() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

TEST(CommandLoop, GreetsOnceTheStartScreenIsOverUnlessTheStartSaysNot) {
    struct Case {
        const char* name;
        std::string action;
        bool post_update;
        bool guard;
        std::string greeting;  // empty: none
    };
    // The greeting belongs to a conversational start that is not a restart after an update. The
    // speech guard does not drop it but changes how it is shown, from waiting to not waiting.
    const std::vector<Case> cases = {
        {"interactive start", "conversational", false, false, "display:Vontra\nReady"},
        {"post-update notice up: does not wait for the speech", "conversational", false, true,
         "display-nonblocking:Vontra\nReady"},
        {"menu as start screen", "menu", false, false, ""},
        {"catalog as start screen", "catalog", false, false, ""},
        {"restart by the installer", "conversational", true, false, ""},
    };
    for (const auto& c : cases) {
        LoopFixture f(c.action, c.post_update);
        // Set before the loop starts, because the loop reads the guard when it greets.
        f.speech_guard = c.guard;
        f.state->suppress_startup_ready = true;
        f.loop->start();
        f.gui.drain();
        EXPECT_TRUE(f.gui.entries().empty()) << c.name << ": nothing before the start screen is over";
        f.startup_done->set();
        ASSERT_TRUE(wait_until([&] { return f.gui.has_entry("prompt:quiet"); })) << c.name;
        std::vector<std::string> expected;
        if (!c.greeting.empty()) expected.push_back(c.greeting);
        expected.push_back("prompt:quiet");
        // The whole log is compared, so an unexpected second greeting or prompt fails too. The
        // loop must also have cleared the suppress flag by now.
        EXPECT_EQ(f.gui.entries(), expected) << c.name;
        EXPECT_FALSE(f.state->suppress_startup_ready) << c.name;
    }
}

TEST(CommandLoop, RunsEachTypedLineThenFlushesAndRestoresThePrompt) {
    struct Case {
        const char* name;
        std::string line;
        bool running_after;      // the interpreter reports a run afterwards
        bool thread_started;     // CONT, GOTO or GOSUB started a run thread
        std::vector<std::string> gui;  // after the line, in order
        bool runs_command = true;
        bool is_running_flag = false;
    };
    // RUN counts only as a whole word, in any case: "run" and "RUN 20" get the quiet prompt,
    // RUNNER the announced one. A CONT that goes on gets no prompt, while a GOTO that starts a run
    // still gets a quiet one. The last two columns default to a line that runs a command and
    // leaves no run behind.
    const std::vector<Case> cases = {
        {"a statement", "PRINT 2+2", false, false, {"flush", "prompt:Ready"}},
        {"an empty line only prompts", "", false, false, {"prompt:Ready"}, false},
        {"RUN in any case: no Ready", "run", false, false, {"flush", "prompt:quiet"}},
        {"RUN with a line", "RUN 20", false, false, {"flush", "prompt:quiet"}},
        {"RUNNER is not RUN", "RUNNER", false, false, {"flush", "prompt:Ready"}},
        {"CONT that continues: no prompt at all", "CONT", false, true, {"flush"}, true, true},
        {"CONT that could not continue", "CONT", false, false, {"flush", "prompt:quiet"}},
        {"typed GOTO that started a run", "GOTO 100", false, true, {"flush", "prompt:quiet"}, true, true},
        {"a listing still running", "LIST", true, false, {"flush", "prompt:quiet"}, true, true},
    };
    for (const auto& c : cases) {
        LoopFixture f;
        f.start_after_startup();
        // The start has already logged the greeting and the quiet prompt, so this is 2. A plain
        // statement adds 2 entries, and the test waits for 4, then for 5 with the marker line.
        const std::size_t before = f.gui.entries().size();
        // The flags change while the command runs, as a command that starts a run would change
        // them, so the loop finds them when it looks afterwards.
        f.on_command = [&](const std::string&) {
            f.interpreter_running = c.running_after;
            f.run_thread_started = c.thread_started;
        };
        f.type(c.line);
        ASSERT_TRUE(wait_until([&] { return f.gui.entries().size() >= before + c.gui.size(); })) << c.name;
        // Kept before the reset below. The reset is needed because the loop holds back typed lines
        // while this flag is set, and the marker line would wait.
        const bool is_running_flag = f.state->interpreter_is_running;
        // An empty line after it marks the end of what the line posted.
        f.state->interpreter_is_running = false;
        f.type("");
        ASSERT_TRUE(wait_until([&] { return f.gui.entries().size() >= before + c.gui.size() + 1; })) << c.name;
        f.gui.drain();
        auto all = f.gui.entries();
        EXPECT_EQ(all.back(), "prompt:Ready") << c.name;
        // The last entry belongs to the marker. What remains after the first entries must be
        // exactly what the line itself posted.
        all.pop_back();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.gui) << c.name;
        // The marker does not disturb this count, since an empty line runs no command.
        EXPECT_EQ(f.commands().size(), c.runs_command ? 1u : 0u) << c.name;
        EXPECT_EQ(is_running_flag, c.is_running_flag) << c.name;
    }
}

TEST(CommandLoop, AnEscapingErrorIsShownAndSpokenAndThePromptFollows) {
    struct Case {
        std::function<void()> fail;
        const char* shown;
    } cases[] = {
        {[] { throw std::runtime_error("boom"); }, "display:Error: boom"},
        {[] { throw std::bad_alloc(); }, "display:Error: Out of memory."},
    };
    for (const Case& c : cases) {
        LoopFixture f;
        f.start_after_startup();
        f.on_command = [&c](const std::string&) { c.fail(); };
        f.type("PRINT 1");
        // The start logs only a quiet prompt, so this entry must come from the failed line.
        ASSERT_TRUE(wait_until([&] { return f.gui.has_entry("prompt:Ready"); }));
        const auto all = f.gui.entries();
        EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
                  (std::vector<std::string>{c.shown, "flush", "prompt:Ready"}));
    }
}

TEST(CommandLoop, ThePowerOffRequestClosesTheApplicationAndEndsTheLoop) {
    LoopFixture f;
    f.start_after_startup();
    // This exception is no ordinary error: it asks the application to quit and ends the loop, with
    // no flush and no further prompt.
    f.on_command = [](const std::string&) { throw BasicShutdown("power off"); };
    f.type("OUT 184,1");
    ASSERT_TRUE(wait_until([&] { return f.gui.has_entry("quit"); }));
    EXPECT_TRUE(wait_until([&] { return !f.loop->is_alive(); }));
    // Pushed after the thread has ended, so it stays in the queue and the count of commands
    // remains 1.
    f.type("PRINT 1");
    f.gui.drain();
    EXPECT_EQ(f.commands().size(), 1u);
    for (const auto& e : f.gui.entries()) EXPECT_NE(e, "flush");
}

TEST(CommandLoop, ThePreAnnouncementIsSpokenBeforeTheCommandRuns) {
    LoopFixture f;
    f.start_after_startup();
    std::size_t spoken_before_command = 0;
    // Counts the messages at the moment the command runs; a 1 proves the announcement came first.
    f.on_command = [&](const std::string&) { spoken_before_command = f.speech.messages().size(); };
    f.state->_conversational_pre_announce = std::string("Listing");
    f.type("LIST");
    ASSERT_TRUE(wait_until([&] { return f.gui.has_entry("prompt:Ready"); }));
    // Has to stop the test if nothing was spoken, because the first message is accessed below.
    ASSERT_EQ(spoken_before_command, 1u);
    const auto messages = f.speech.messages();
    const auto* speak = std::get_if<msg::SPEAK_BLOCKING>(&messages[0]);
    ASSERT_NE(speak, nullptr);
    EXPECT_EQ(speak->text.payload, "Listing");
    EXPECT_EQ(speak->pitch_period, 56);
    // The announcement is used up by one line, so the next line does not repeat it.
    EXPECT_FALSE(f.state->_conversational_pre_announce.load().has_value());
}

TEST(CommandLoop, EditLeavesTheInputLineAlone) {
    LoopFixture f;
    f.start_after_startup();
    // The command itself takes over the input line. A prompt afterwards would disturb it, so the
    // flush must remain the last entry.
    f.on_command = [&](const std::string&) {
        f.state->line_edit_mode = true;
        f.state->inline_input_active = true;
    };
    f.type("EDIT 10");
    ASSERT_TRUE(wait_until([&] { return f.gui.has_entry("flush"); }));
    f.gui.drain();
    EXPECT_EQ(f.gui.entries().back(), "flush");
}

TEST(CommandLoop, LinesTypedWhileBusyWaitTheirTurnInOrder) {
    LoopFixture f;
    f.start_after_startup();
    EventPtr release = make_event();
    f.on_command = [&](const std::string& command) {
        // The wait is limited to 3 seconds, so a failure elsewhere cannot hang the loop for good.
        if (command == "PRINT \"long\"") release->wait_for(std::chrono::seconds(3));
    };
    f.type("PRINT \"long\"");
    // The first line must be under way before the others are typed, or they would not be waiting
    // behind a busy loop.
    ASSERT_TRUE(wait_until([&] { return f.commands().size() == 1; }));
    f.type("LIST");
    f.type("PRINT 3");
    release->set();
    ASSERT_TRUE(wait_until([&] { return f.commands().size() == 3; }));
    EXPECT_EQ(f.commands(), (std::vector<std::string>{"PRINT \"long\"", "LIST", "PRINT 3"}));
}

TEST(CommandLoop, LinesWaitWhileARunOrInputHoldsTheInputLine) {
    LoopFixture f;
    f.start_after_startup();
    f.state->interpreter_is_running = true;
    f.type("PRINT 1");
    // Set before the run flag is cleared, so there is no moment in which neither flag holds the
    // line back.
    f.state->inline_input_active = true;
    f.state->interpreter_is_running = false;
    // Changing a flag does not wake the loop. The wake makes it look again, and it must still find
    // the line held back by the input.
    f.state->command_lines.wake();
    f.gui.drain();
    EXPECT_TRUE(f.commands().empty());
    f.state->inline_input_active = false;
    f.state->command_lines.wake();
    EXPECT_TRUE(wait_until([&] { return f.commands().size() == 1; }));
}

TEST(CommandLoop, StopsPromptlyWhileWaiting) {
    // Covers both waits: for the end of the start screen, and after it, once the event has been
    // set.
    for (bool started : {false, true}) {
        LoopFixture f;
        f.loop->start();
        if (started) f.startup_done->set();
        const auto t0 = std::chrono::steady_clock::now();
        f.loop->stop();
        EXPECT_FALSE(f.loop->is_alive());
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    }
}

}  // namespace
}  // namespace vontra
