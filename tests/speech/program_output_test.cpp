/*
 * Tests how program text with embedded !% commands is split, shown, spoken and turned into sounds.
 * The first tests check the pure text helpers. The others run ProgramOutput against recorded
 * console callbacks and two message queues, which FakeWorkers empties in place of the real speech
 * and sound threads. Blocking output waits for each message's completion event before it goes on,
 * so a test needs either workers that set the events, a manual clock, or another thread that ends
 * the wait.
 */
#include "speech/program_output.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace vontra {
namespace {

using namespace std::chrono_literals;

TEST(ScsSegments, SplitsTextAndCommandsInOrder) {
    struct Case {
        std::string text;
        std::vector<ScsSegment> segments;
        std::string display;
    };
    // Kind 0 is plain text; otherwise the kind is the command letter in upper case. The argument
    // runs over digits and the characters . : / * and stops at anything else, so "!%p7-č" gives P
    // with "7" and then the text "-č". Without an ASCII letter right after it, "!%" stays ordinary
    // text, while an unknown letter such as X still forms a command.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {"Hello", {{0, "Hello"}}, "Hello"},
        {"Hello !%E3world", {{0, "Hello "}, {'E', "3"}, {0, "world"}}, "Hello world"},
        {"!%e5", {{'E', "5"}}, ""},
        {"!%X9 ", {{'X', "9"}, {0, " "}}, " "},
        {"!%E", {{'E', ""}}, ""},
        {"end!%", {{0, "end!%"}}, "end!%"},
        {"!%!%P70x", {{0, "!%"}, {'P', "70"}, {0, "x"}}, "!%x"},
        {"a!%W5.b", {{0, "a"}, {'W', "5."}, {0, "b"}}, "ab"},
        {"!%T440:554/500*2!%E3:", {{'T', "440:554/500*2"}, {'E', "3:"}}, ""},
        {"!% E1", {{0, "!% E1"}}, "!% E1"},
        {"!%Ťx", {{0, "!%Ťx"}}, "!%Ťx"},
        {"ž!%p7-č", {{0, "ž"}, {'P', "7"}, {0, "-č"}}, "ž-č"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_parse_scs_segments(c.text), c.segments) << c.text;
        EXPECT_EQ(remove_scs_sequences(c.text), c.display) << c.text;
        // A sequence is present exactly when removing sequences changes the text, so a bare "!%"
        // does not count.
        EXPECT_EQ(has_scs_sequence(c.text), c.display != c.text) << c.text;
    }
}

TEST(SpeechPieces, ShortRestsEdgesAndPauses) {
    struct Punct {
        std::string text;
        bool short_rest;
    };
    // One to three marks count as a short rest, with spaces ignored. Four marks, a dash, a letter
    // or a tab rule it out, and so does empty text.
    for (const auto& c : std::vector<Punct>{{"...", true},
                                            {", .", true},
                                            {" ; ", true},
                                            {"…!?", true},
                                            {"....", false},
                                            {"-", false},
                                            {"", false},
                                            {"a.", false},
                                            {".\t.", false}}) {
        EXPECT_EQ(is_short_punct_seq(c.text), c.short_rest) << "[" << c.text << "]";
    }

    EXPECT_EQ(trim_speech_edges(" Hello, world. "), "Hello, world");
    // Only the outer marks go: the opening "¿" stays, as does the comma inside "Hello, world".
    EXPECT_EQ(trim_speech_edges("…¿Qué?…"), "¿Qué");
    EXPECT_EQ(trim_speech_edges("Yes;"), "Yes");
    EXPECT_EQ(trim_speech_edges("...."), "");

    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(split_at_semicolon_pauses("Yes; no"), (Parts{"Yes", "no"}));
    // Commas, spaces and further semicolons around a semicolon belong to the same pause, so no
    // empty parts appear. A comma alone does not split.
    EXPECT_EQ(split_at_semicolon_pauses("a ,; ;, b;c"), (Parts{"a", "b", "c"}));
    EXPECT_EQ(split_at_semicolon_pauses("one, two"), (Parts{"one, two"}));
    EXPECT_EQ(split_at_semicolon_pauses("x, y ;z"), (Parts{"x, y", "z"}));

    // An entity already in the text is escaped again, so that it is spoken as it was written.
    EXPECT_EQ(_escape_xml("a&b<c>d&amp;"), "a&amp;b&lt;c&gt;d&amp;amp;");
}

// Workers that take both queues, log each message in one list and complete
// it at once, so the order of speech and sounds can be compared.
class FakeWorkers {
public:
    FakeWorkers(std::shared_ptr<TtsQueue> tts, std::shared_ptr<SoundQueue> sound, bool consume_sounds = true)
        : tts_(std::move(tts)), sound_(std::move(sound)) {
        threads_.emplace_back([this] { drain(*tts_); });
        // Left out when a test wants sounds that nobody plays, so that the waits run into their
        // time-outs.
        if (consume_sounds) threads_.emplace_back([this] { drain(*sound_); });
    }
    ~FakeWorkers() {
        // The threads use this object's members, so they must be joined before those are
        // destroyed.
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    std::vector<std::string> log() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    template <typename Q>
    void drain(Q& queue) {
        while (!stop_) {
            // The short time-out lets the loop look at stop_ again even when the queue stays
            // empty.
            auto item = queue.get(5ms);
            if (item) std::visit([this](auto& m) { handle(m); }, *item);
        }
    }
    void add(const std::string& entry, const EventPtr& event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(entry);
        }
        // Set only after the entry is logged and the lock released, so whoever waited on the event
        // finds the entry in the log.
        if (event) event->set();
    }
    static std::string tones(const msg::SoundParams& p) {
        std::ostringstream s;
        for (size_t i = 0; i < p.frequencies.size(); ++i) s << (i ? ":" : "") << p.frequencies[i];
        s << "/" << p.length_ms << "*" << p.shape;
        return s.str();
    }
    void handle(msg::SPEAK_BLOCKING& m) {
        add(std::string(m.text.is_ssml ? "markup@" : "say@") + std::to_string(m.pitch_period) + " " + m.text.payload,
            m.completion_event);
    }
    void handle(msg::SPEAK_PURGE& m) { add("purge " + m.text.payload, nullptr); }
    void handle(msg::SOUND& m) { add("sound " + tones(m.params), m.event); }
    void handle(msg::CLICK& m) {
        // -1 marks a click that came without a pitch period.
        add("click " + std::to_string(m.number) + "@" + std::to_string(m.pitch_period.value_or(-1)), m.event);
    }
    // Takes the message kinds without an overload above, so an unexpected message shows up in the
    // log as "other".
    template <typename M>
    void handle(M&) {
        add("other", nullptr);
    }

    std::shared_ptr<TtsQueue> tts_;
    std::shared_ptr<SoundQueue> sound_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<std::thread> threads_;
};

// Options built field by field (designated initialisers would leave the
// others to warnings).
struct Opts {
    DisplayOutputOptions o;
    Opts& newline(bool v) { o.add_newline = v; return *this; }
    Opts& pitch(int v) { o.pitch = v; return *this; }
    Opts& nonblocking() { o.nonblocking = true; return *this; }
    Opts& done(std::function<void()> f) { o.completion_callback = std::move(f); return *this; }
    Opts& row(int v) { o.cursor_row = v; return *this; }
    Opts& col(int v) { o.cursor_col = v; return *this; }
    Opts& own_line() { o.own_line = true; return *this; }
    // Lets a chain such as Opts().pitch(70).nonblocking() be passed directly as options; the
    // temporary lives until the call has returned.
    operator const DisplayOutputOptions&() const { return o; }
};

class ProgramOutputTest : public ::testing::Test {
protected:
    // The callbacks write to the recorded console or to the atomics below. Without a clock
    // argument the dependency stays null; the time-out test passes a manual clock.
    ProgramOutput::Dependencies deps(std::shared_ptr<Clock> clock = nullptr) {
        ProgramOutput::Dependencies d;
        d.tts_queue = tts;
        d.sound_queue = sound;
        d.flush_lprint_buffer = [this] { record("flush"); };
        d.simple_append = [this](const std::string& t) { record("append [" + t + "]"); };
        d.append_message = [this](const std::string& t) { record("message [" + t + "]"); };
        d.insert_text_at_position = [this](const std::string& t, int row, int col) {
            record("insert [" + t + "] " + std::to_string(row) + "," + std::to_string(col));
        };
        // Runs the function at once on the calling thread, so a completion callback has already
        // run when the output call returns.
        d.post_to_gui = [this](std::function<void()> f) {
            record("posted");
            f();
        };
        d.output_mode = [this] { return output_mode.load(); };
        d.set_pitch_period = [this](int p) { pitch_period = p; };
        d.pitch_markup = [](int pitch, std::string_view body) {
            return "<p " + std::to_string(pitch) + ">" + std::string(body) + "</p>";
        };
        d.clock = std::move(clock);
        return d;
    }
    void record(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        console_.push_back(s);
    }
    std::vector<std::string> console() {
        std::lock_guard<std::mutex> lock(mutex_);
        return console_;
    }

    std::shared_ptr<TtsQueue> tts = std::make_shared<TtsQueue>();
    std::shared_ptr<SoundQueue> sound = std::make_shared<SoundQueue>();
    std::atomic<int> output_mode{0};
    std::atomic<int> pitch_period{56};
    std::mutex mutex_;
    std::vector<std::string> console_;
};

TEST_F(ProgramOutputTest, SpokenPiecesAndSoundsInTextOrder) {
    struct Case {
        std::string text;
        int pitch;
        std::vector<std::string> heard;
        // 56 is the value set before each case, so cases that name no other value expect the
        // stored pitch to end there.
        int pitch_after = 56;
    };
    // A pitch command applies to the pieces after it, and an empty one returns to 56. "!%P0x"
    // speaks at 56 although 80 was passed, while the malformed "!%P7.5x" is ignored and keeps 80.
    // Oversized values are capped: pitch at 255, click at 19, lengths at 60000 ms. A silence is a
    // sound without frequencies in steps of 50 ms, so "!%W10" lasts 500 ms, with one step as the
    // minimum.
    const std::vector<Case> cases = {
        {"Hello !%E3world", 56, {"say@56 Hello", "click 3@56", "say@56 world"}},
        {"!%e5", 60, {"click 5@60"}},
        {"!%E25!%E!%E2.5", 56, {"click 19@56", "click 0@56"}},
        {"!%X9 hi", 56, {"say@56 hi"}},
        {"ends in !%", 56, {"say@56 ends in !%"}},
        {"a!%W5.b!%E3:c", 56, {"say@56 a", "say@56 b", "say@56 c"}},
        {"!%P70word", 56, {"say@70 word"}, 70},
        {"!%P70!%E1!%P!%E2", 56, {"click 1@70", "click 2@56"}, 56},
        {"!%P0x", 80, {"say@56 x"}},
        {"!%P7.5x", 80, {"say@80 x"}, 56},
        {"!%P999999999999999999999999x", 56, {"say@255 x"}, 255},
        {"!%T440", 56, {"sound 440/1300*0"}},
        {"!%T440:554/500*2", 56, {"sound 440:554/500*2"}},
        {"!%T440*2/500!%T/500!%T440/!%T1.2.3", 56, {}},
        {"!%T440::", 56, {"sound 440/1300*0"}},
        {"!%T0/500", 56, {"sound 0/500*0"}},
        {"!%T27.5:.5/10", 56, {"sound 27.5:0.5/10*0"}},
        {"!%T440/99999999999999", 56, {"sound 440/60000*0"}},
        {"!%W!%W0!%W10", 56, {"sound /50*5", "sound /50*5", "sound /500*5"}},
        {"!%W99999999", 56, {"sound /60000*5"}},
        {"one!%W10two", 56, {"say@56 one", "sound /500*5", "say@56 two"}},
        {"...", 56, {"sound /250*5"}},
        {"A!%E1, .", 56, {"say@56 A", "click 1@56", "sound /250*5"}},
        {"....", 56, {}},
        {"-", 56, {"say@56 -"}},
        {" Hello, world. ", 56, {"say@56 Hello, world"}},
        {"Yes; no", 64, {"markup@64 <p 64>Yes<break time=\"250ms\"/>no</p>"}},
        {"Yes;", 56, {"say@56 Yes"}},
        {"Tom & Jerry; <b>", 56, {"markup@56 <p 56>Tom &amp; Jerry<break time=\"250ms\"/>&lt;b&gt;</p>"}},
        {"Tom & <Jerry>", 56, {"say@56 Tom & <Jerry>"}},
    };
    for (const auto& c : cases) {
        FakeWorkers workers(tts, sound);
        // A pitch command changes the stored value for later output too, so it is put back for
        // each case.
        pitch_period = 56;
        ProgramOutput output(deps());
        output._display_output(c.text, Opts().pitch(c.pitch));
        // No wait is needed before reading the log: the call returns only after its pieces have
        // been completed.
        EXPECT_EQ(workers.log(), c.heard) << c.text;
        EXPECT_EQ(pitch_period, c.pitch_after) << c.text;
    }
}

TEST_F(ProgramOutputTest, ConsoleWritesAndCompletion) {
    FakeWorkers workers(tts, sound);
    ProgramOutput output(deps());
    int done = 0;
    auto count = [&] { ++done; };

    output._display_output("", Opts().done(count));
    output._display_output("!%E3", Opts().newline(false));
    output._display_output("!%E3");
    // Text is inserted at a position only when both row and column are given; the next call, with
    // a row alone, appends.
    output._display_output("at", Opts().newline(false).row(3).col(7));
    output._display_output("row only", Opts().row(3));
    output._display_output("Hi!%E1", Opts().done(count));
    output._display_output("ERROR!%E1", Opts().own_line());
    // Every call flushes the print buffer before it writes, even when only an empty string is left
    // to show. "posted" appears just for the two calls with a completion callback, after their
    // text.
    EXPECT_EQ(console(), (std::vector<std::string>{"flush", "append [\n]", "posted", "flush", "append []", "flush",
                                                   "append [\n]", "flush", "insert [at] 3,7", "flush",
                                                   "append [row only\n]", "flush", "append [Hi\n]", "posted", "flush",
                                                   "message [ERROR\n]"}));
    EXPECT_EQ(done, 2);
}

TEST_F(ProgramOutputTest, ShownOnlyAndNonblockingOutput) {
    FakeWorkers workers(tts, sound);
    ProgramOutput output(deps());
    bool done = false;

    output_mode = 1;
    output._display_output("quiet !%P70!%E3", Opts().done([&] { done = true; }));
    EXPECT_TRUE(done);
    // In this mode the commands have no effect either: the pitch stays, and the log checked below
    // holds no click.
    EXPECT_EQ(pitch_period, 56);
    // Nonblocking text is spoken whatever the output mode, without its sequences.
    output._display_output("now !%E3here", Opts().pitch(70).nonblocking());
    // Nonblocking output returns without waiting, so the worker may not have taken the message
    // yet.
    ASSERT_TRUE(testing::wait_until([&] { return !workers.log().empty(); }));
    EXPECT_EQ(workers.log(), (std::vector<std::string>{"purge now here"}));
    EXPECT_EQ(console(), (std::vector<std::string>{"flush", "append [quiet \n]", "posted", "flush",
                                                   "append [now here\n]"}));
}

TEST_F(ProgramOutputTest, SoundWaitsAreBoundedByTheirTimeOuts) {
    // Nobody plays the sounds: each wait lasts its whole time-out, in
    // virtual time.
    struct Case {
        std::string text;
        double waited_ms;
    };
    // A tone or silence waits its length plus 1000 ms: 1300 + 1000 for "!%T440" and 500 + 1000 for
    // "!%W10". The 500 ms tone waits 2000 and not 1500, and a click also waits 2000. The rest for
    // "..." gets 250 + 50. Lengths are capped before the margin is added, hence 61000.
    const std::vector<Case> cases = {
        {"!%E3", 2000},   {"!%T440", 2300},       {"!%T440:554/500*2", 2000}, {"!%T440/5000", 6000},
        {"!%W10", 1500},  {"!%W", 1050},          {"!%W99999999", 61000},     {"...", 300},
        {"!%P70!%X1", 0}, {"!%T440/99999999999", 61000},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<ManualClock>();
        FakeWorkers workers(tts, sound, /*consume_sounds=*/false);
        ProgramOutput output(deps(clock));
        const auto start = clock->now();
        output._display_output(c.text);
        const std::chrono::duration<double, std::milli> waited = clock->now() - start;
        EXPECT_NEAR(waited.count(), c.waited_ms, 1e-6) << c.text;
        // Nobody took the messages, so they are removed before the next case uses the same queue.
        sound->clear();
    }
}

TEST_F(ProgramOutputTest, AWaitForSpeechEndsWhenTheWindowCloses) {
    auto d = deps();
    auto stop = make_event();
    d.stop_event = stop;
    ProgramOutput output(d);
    std::thread closer([&] {
        // Waiting for the queued message makes sure the stop comes after the output has got as far
        // as speaking.
        testing::wait_until([&] { return !tts->empty(); });
        stop->set();
    });
    output._display_output("nobody speaks this");
    closer.join();
    // The message is still queued, so it was the stop event and not a completion that ended the
    // wait.
    EXPECT_EQ(tts->size(), 1u);
}

TEST_F(ProgramOutputTest, CloseEndsAWaitUnderWayAndLaterOutputIsOnlyShown) {
    // Nobody speaks or plays: without close each wait would last its
    // whole time-out (a minute for the tone and the silence).
    for (const std::string text : {"nobody speaks this", "!%T440/99999999", "!%W99999999"}) {
        // A new object for each text, because close is lasting: what is output afterwards no
        // longer reaches the queues.
        ProgramOutput output(deps());
        std::thread closer([&] {
            testing::wait_until([&] { return !tts->empty() || !sound->empty(); });
            output.close();
        });
        const auto start = std::chrono::steady_clock::now();
        output._display_output(text);
        closer.join();
        // Generous for a slow machine, yet well under the minute that the tone and the silence
        // would otherwise take.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << text;
        // The abandoned message is still queued; clearing it lets the checks below prove that
        // later output adds nothing.
        tts->clear();
        sound->clear();

        bool done = false;
        output._display_output("after !%E3close", Opts().done([&] { done = true; }));
        output._display_output("cut", Opts().nonblocking());
        // The completion callback still runs after close, so a caller that relies on it is not
        // left waiting.
        EXPECT_TRUE(done) << text;
        EXPECT_TRUE(tts->empty()) << text;
        EXPECT_TRUE(sound->empty()) << text;
        EXPECT_EQ(console().back(), "append [cut\n]") << text;
    }
}

}  // namespace
}  // namespace vontra
