/*
 * Tests the check for numeric input and the collector behind INPUT, without a window. The
 * collector runs on a thread of its own, while a fake GUI logs its calls as text entries and a
 * worker records the speech messages. The test plays the typist: it waits for a new "focus" entry,
 * puts a line into the shared state and sets input_event. The outcome is read from the returned
 * values, the log and the recorded speech.
 */
#include "console/user_input.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "fake_gui.h"
#include "support/recording_front_end.h"
#include "support/wait.h"

namespace vontra {
namespace {

using testing::FakeGui;
using testing::QueueWorker;
using testing::wait_until;

TEST(NumericInput, FollowsTheDecimalRuleWithUnderscoresAndTheSpecialWords) {
    // An underscore counts only between two digits: 1e1_0 passes, while 1__0, 1_ and 1_.5 fail.
    // The special words may have a sign and any of the shown mixtures of case, but must be
    // complete words, so "infinite" fails.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"5", true},       {"-5", true},      {"+5", true},       {" 1e3 ", true},   {"1E-3", true},
        {"1.", true},      {".5", true},      {"1.5e+10", true},  {"1_000", true},   {"1_000.000_1", true},
        {"1e1_0", true},   {"inf", true},     {"-Infinity", true}, {"NaN", true},    {"+nan", true},
        {"", false},       {".", false},      {"x", false},       {"1e", false},     {"e5", false},
        {"1__0", false},   {"_1", false},     {"1_", false},      {"1_.5", false},   {"1._5", false},
        {"0x10", false},   {"1,5", false},    {"1 2", false},     {"--5", false},    {"infinite", false},
        {"1.5.2", false},  {"5%", false},     {"\xd9\xa1", false},
    };
    for (const auto& [text, numeric] : cases) EXPECT_EQ(is_numeric_input(text), numeric) << '"' << text << '"';
}

// INPUT on a run thread of the test, with a fake GUI thread, a speech queue
// whose messages are spoken at once and a typist who answers each turn.
class InputFixture {
public:
    InputFixture() : speech(tts_queue) {
        // Stands for INPUT inside a program run; the test for a typed INPUT clears it before
        // start().
        state->interpreter_is_running = true;
        UserInputCollector::Dependencies d;
        d.state = state;
        d.tts_queue = tts_queue;
        d.interpreter_running = [this] { return running.load(); };
        d.pitch_period = [] { return 60; };
        d.post_to_gui = gui.poster();
        d.enable_input_field = [this](bool on) { gui.log(on ? "enable" : "disable"); };
        d.focus_input_field = [this] { gui.log("focus"); };
        d.simple_append = [this](const std::string& t) { gui.log("append:" + t); };
        d.display_output = [this](const std::string& t, int pitch) {
            gui.log("display:" + t + "@" + std::to_string(pitch));
        };
        collector = std::make_unique<UserInputCollector>(std::move(d), std::chrono::milliseconds(5));
    }

    // Starts INPUT on its own thread.
    std::future<std::vector<std::string>> start(std::optional<std::string> prompt, std::vector<InputVarInfo> vars) {
        // The future of std::async waits in its destructor for the thread to end. Tests declare it
        // after the fixture, so it is destroyed first and the thread cannot outlive what it uses.
        return std::async(std::launch::async, [this, prompt, vars] { return collector->_get_user_input(prompt, vars); });
    }
    // Waits for INPUT's next turn to stand ready, then types a line as the
    // input line hands it over.
    void type(const std::string& line) {
        // Each turn logs one more "focus". After the first answer focus_seen_ is 1, so the next
        // call waits for the second entry and cannot overwrite a line not yet taken.
        ASSERT_TRUE(wait_until([&] { return count("focus") > focus_seen_; }));
        focus_seen_ = count("focus");
        gui.log("append:" + line + "\n");
        // The line must be stored before the event is set, since the event wakes the collector to
        // read it.
        state->input_result = line;
        state->input_event->set();
    }
    std::size_t count(const std::string& entry) const {
        std::size_t n = 0;
        for (const auto& e : gui.entries()) n += e == entry;
        return n;
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        // Only blocking speech is listed, with its pitch behind an @: the prompt Age gives
        // "Age@60".
        for (const auto& m : speech.messages())
            if (const auto* s = std::get_if<msg::SPEAK_BLOCKING>(&m))
                texts.push_back(s->text.payload + "@" + std::to_string(s->pitch_period));
        return texts;
    }
    // The console as the appends build it.
    std::string console() const {
        std::string text;
        for (const auto& e : gui.entries()) {
            if (e.rfind("append:", 0) == 0) text += e.substr(7);
            // "display:" has 8 characters. In "display:Hi@60" the last @ is at 10, so 10 - 8 = 2
            // characters, "Hi", are kept. Searching from the end leaves an @ inside the text
            // alone.
            if (e.rfind("display:", 0) == 0) text += e.substr(8, e.rfind('@') - 8) + "\n";
        }
        return text;
    }

    std::shared_ptr<InteractiveState> state = std::make_shared<InteractiveState>();
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    QueueWorker<SpeechMessage> speech;
    FakeGui gui;
    std::atomic<bool> running{true};
    // Declared last and so destroyed first, while the GUI, the flag and the queue that its
    // callbacks use still exist.
    std::unique_ptr<UserInputCollector> collector;

private:
    std::size_t focus_seen_ = 0;
};

const InputVarInfo NUM_A{"A", false}, NUM_B{"B", false}, STR_A{"A$", true};

TEST(UserInput, CollectsValuesAcrossLinesAndAsksAgainForANonNumber) {
    // `lines` holds one answer per turn; a line too many would make type() wait for a turn that
    // does not come.
    struct Case {
        const char* name;
        std::optional<std::string> prompt;
        std::vector<InputVarInfo> vars;
        std::vector<std::string> lines;
        std::vector<std::string> values;
        std::vector<std::string> spoken;
    };
    // For "1,x,7" with two numbers, 1 is kept, x ends the line and 7 is dropped; the next turn
    // then gives 2 to B. Underscores vanish from a number but stay in a string: "1_000,a_b" gives
    // 1000 and a_b.
    const std::vector<Case> cases = {
        {"one line, two values", "Values", {NUM_A, NUM_B}, {"1, 2"}, {"1", "2"}, {"Values@60"}},
        {"a second turn asks with Enter data", "Values", {NUM_A, NUM_B}, {"1", "2"}, {"1", "2"},
         {"Values@60", "Enter data@60"}},
        {"extra values are dropped", std::nullopt, {NUM_A, NUM_B}, {"1,2,3"}, {"1", "2"}, {"Enter data@60"}},
        {"a letter for a number: re-type", "Age", {NUM_A}, {"x", "5"}, {"5"}, {"Age@60", "Enter data@60"}},
        {"the rest of a bad line is dropped", std::nullopt, {NUM_A, NUM_B}, {"1,x,7", "2"}, {"1", "2"},
         {"Enter data@60", "Enter data@60"}},
        {"an empty line gives an empty text", std::nullopt, {STR_A, NUM_B}, {"", "4"}, {"", "4"},
         {"Enter data@60", "Enter data@60"}},
        {"an empty value in the middle gives 0", std::nullopt, {NUM_A, NUM_B, {"Z", false}}, {"3,,4"},
         {"3", "0", "4"}, {"Enter data@60"}},
        {"a string keeps its quotes, no quoting of commas", std::nullopt, {STR_A, {"B$", true}},
         {"\"Novak, Jan\""}, {"\"Novak", "Jan\""}, {"Enter data@60"}},
        {"blanks around an exponent", std::nullopt, {NUM_A}, {"  1e3  "}, {"1e3"}, {"Enter data@60"}},
        {"digits grouped by underscores", std::nullopt, {NUM_A, STR_A}, {"1_000,a_b"}, {"1000", "a_b"},
         {"Enter data@60"}},
        {"an empty prompt speaks nothing", "", {NUM_A}, {"7"}, {"7"}, {}},
    };
    for (const auto& c : cases) {
        InputFixture f;
        auto result = f.start(c.prompt, c.vars);
        for (const auto& line : c.lines) f.type(line);
        ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready) << c.name;
        EXPECT_EQ(result.get(), c.values) << c.name;
        EXPECT_EQ(f.spoken(), c.spoken) << c.name;
        EXPECT_FALSE(f.state->inline_input_active) << c.name;
    }
}

TEST(UserInput, TheConsoleShowsPromptAndAnswerOnOneLineAndReTypeWithAnEmptyLine) {
    InputFixture f;
    auto result = f.start(std::string("Age"), {NUM_A});
    f.type("x");
    f.type("5");
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    // Runs what is still posted to the fake GUI, so that the log is complete before its last entry
    // is checked.
    f.gui.drain();
    // The message brings a line break of its own and console() adds another for a display entry,
    // hence the empty line.
    EXPECT_EQ(f.console(), "Agex\nPlease re-type\n\nEnter data5\n");
    const auto e = f.gui.entries();
    EXPECT_EQ(e.front(), "enable");
    EXPECT_EQ(e.back(), "disable");
    EXPECT_EQ(f.count("display:Please re-type\n@60"), 1u);
}

TEST(UserInput, AStoppedRunEndsTheWaitWithTheValuesSoFar) {
    InputFixture f;
    auto result = f.start(std::nullopt, {NUM_A, NUM_B});
    f.type("1");
    // The second "focus" shows that the first value was taken and a new turn has begun.
    ASSERT_TRUE(wait_until([&] { return f.count("focus") == 2; }));
    // The interrupt: the run stops and input_event is set without a line.
    f.running = false;
    // Set after `running` is cleared, so that the woken collector finds the run stopped and does
    // not take the old line for a new answer.
    f.state->input_event->set();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(result.get(), std::vector<std::string>{"1"});
    EXPECT_FALSE(f.state->inline_input_active);
    f.gui.drain();
    EXPECT_EQ(f.gui.entries().back(), "disable");
}

TEST(UserInput, InTheInteractiveModeTheInputLineStaysUsable) {
    InputFixture f;
    f.state->interpreter_is_running = false;  // typed INPUT: no run holds the window
    auto result = f.start(std::nullopt, {NUM_A});
    f.type("9");
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    // A "disable" still waiting in the queue would otherwise escape the count.
    f.gui.drain();
    EXPECT_EQ(f.count("disable"), 0u);
}

TEST(UserInput, NoVariablesRunsNoTurn) {
    InputFixture f;
    auto result = f.start(std::string("Never"), {});
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_TRUE(result.get().empty());
    f.gui.drain();
    // Without a variable the prompt is neither shown nor spoken and no focus is asked for; only
    // the enabling and disabling around the turns remain.
    EXPECT_EQ(f.gui.entries(), (std::vector<std::string>{"enable", "disable"}));
    EXPECT_TRUE(f.spoken().empty());
}

}  // namespace
}  // namespace vontra
