// The window's speech calls, through the speech worker onto the recording
// engine: what each call queues, in what order it is spoken and at what
// pitch, and what follows on the GUI thread.
#include <gtest/gtest.h>

#include "speech/speech_calls.h"
#include "speech_worker_fixture.h"

using namespace vontra;
using namespace vontra::testing;

namespace {

// Puts SpeechCalls on top of the worker fixture. A call queues its message, the running worker
// speaks it on the recording engine, and speaks() gives back what was said, while callbacks and
// follow-ups go through the GUI queue. The recording grows during a test, so tests with several
// cases note its size first and look only at what came after.
class SpeechCallsTest : public SpeechWorkerTest {
protected:
    void SetUp() override {
        SpeechWorkerTest::SetUp();
        start();
        SpeechCalls::Dependencies d;
        d.tts_queue = queue;
        d.sound_queue = sounds;
        d.post_to_gui = [this](std::function<void()> f) { gui.post(std::move(f)); };
        d.simple_append = [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(console_mutex);
            console.push_back(text);
        };
        d.pitch_period = [this] { return pitch_period.load(); };
        d.caret_position = [this]() -> std::optional<long> { return caret.load(); };
        d.set_last_char_interrupted = [this](auto flag) { worker->set_last_char_interrupted(std::move(flag)); };
        calls = std::make_unique<SpeechCalls>(std::move(d));
    }

    // The spoken words with their pitch: "Ready@0".
    std::vector<std::string> spoken() const {
        // An utterance recorded without a pitch gets no "@" part, so it can be told from one
        // spoken at pitch 0.
        std::vector<std::string> out;
        for (const auto& s : speaks())
            out.push_back(s.spoken + (s.pitch ? "@" + std::to_string(*s.pitch) : ""));
        return out;
    }
    std::vector<std::string> console_lines() {
        // Work still posted to the GUI may add lines, so it is run first. The flush stays outside
        // the lock, because simple_append takes the same mutex and would block against it.
        gui.flush();
        std::lock_guard<std::mutex> lock(console_mutex);
        return console;
    }
    // Waits until `n` utterances were spoken and everything queued is done.
    bool settled(size_t n) { return wait_speaks(n) && drained(); }

    std::shared_ptr<SoundQueue> sounds = std::make_shared<SoundQueue>();
    // Atomic because the tests change these values while the worker and GUI threads are running
    // and may be reading them through the callbacks.
    std::atomic<int> pitch_period{56};
    std::atomic<long> caret{7};
    std::mutex console_mutex;
    std::vector<std::string> console;
    std::unique_ptr<SpeechCalls> calls;
};

using V = std::vector<std::string>;

}  // namespace

// Empty text queues no utterance, so five calls lead to three. Period 76 comes out as pitch -10,
// and the other two utterances have pitch 0.
TEST_F(SpeechCallsTest, SpeakAnnounceAndTestVoiceQueueTheirMessages) {
    calls->speak("");  // nothing at all
    calls->announce("");  // finished at once, nothing said
    calls->announce("low", 76);
    calls->speak("a < b");
    calls->test_voice(VoiceSettings{true, std::nullopt, 10, 10, 100}, "Test");
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(spoken(), (V{"low@-10", "a < b@0", "Test@0"}));
    const auto s = speaks();
    EXPECT_EQ(s[0].flags, 11u);
    // The pitch is set by markup around the text, so a "<" in the text has to be escaped or it
    // would be read as a tag.
    EXPECT_EQ(s[1].text, R"(<speak version="1.0"><pitch absmiddle="0">a &lt; b</pitch></speak>)");
    EXPECT_EQ(s[2].flags, 10u);
}

// A notice with a callback or a follow-up is spoken at the program's pitch, and the follow-up
// itself at pitch 0. With neither, it is spoken at once at pitch 0, whatever the period.
TEST_F(SpeechCallsTest, NotifyShowsSpeaksAtTheProgramsPitchAndFollowsUp) {
    struct Case {
        const char* name;
        bool with_callback;
        AnnounceAfter after;
        V spoken;
    } cases[] = {
        {"defaults", false, AnnounceAfter::ready, {"Saved.@-10", "Ready@0"}},
        {"mode", true, AnnounceAfter::mode, {"Saved.@-10", "Interactive mode@0"}},
        {"callback only", true, AnnounceAfter::none, {"Saved.@-10"}},
        {"neither: spoken at once, cutting", false, AnnounceAfter::none, {"Saved.@0"}},
    };
    pitch_period = 76;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = speaks().size();
        auto ran = make_event();
        double ran_at = 0;
        std::function<void()> callback;
        if (c.with_callback)
            callback = [&, ran] {
                // Written on the GUI thread before the event is set and read by the test only
                // after waiting for that event, so the plain double needs no lock.
                ran_at = recording->seconds();
                on_gui(ran)();
            };
        calls->notify("Saved.", callback, c.after);
        ASSERT_TRUE(settled(before + c.spoken.size()));
        const auto all = spoken();
        EXPECT_EQ(V(all.begin() + static_cast<long>(before), all.end()), c.spoken);
        if (c.with_callback) {
            ASSERT_TRUE(ran->wait_for(2s));  // on the GUI thread ...
            // "Saved." has six characters of kMsPerChar each; the division turns milliseconds into
            // the seconds used by the recording.
            EXPECT_GE(ran_at, speaks()[before].t + 6 * kMsPerChar / 1000.0);  // ... once the notice was spoken
        }
    }
    EXPECT_EQ(console_lines(), V(4, "Saved."));
}

TEST_F(SpeechCallsTest, ANoticeIsShownWithItsLineBreakAndSpokenWithout) {
    // Both ways a notice is spoken: waited for, and at once.
    for (const AnnounceAfter after : {AnnounceAfter::ready, AnnounceAfter::none}) {
        const size_t before = speaks().size();
        calls->notify("Program is empty.\r\n\n", {}, after);
        // Waiting for "ready" adds a second utterance after the notice, so the notice is the one
        // at index before in both rounds.
        ASSERT_TRUE(settled(before + (after == AnnounceAfter::ready ? 2 : 1)));
        const auto said = speaks().at(before);
        EXPECT_EQ(said.spoken, "Program is empty.");
        EXPECT_EQ(said.text.find('\n'), std::string::npos) << said.text;
        EXPECT_EQ(said.text.find('\r'), std::string::npos) << said.text;
    }
    EXPECT_EQ(console_lines(), V(2, "Program is empty.\r\n\n"));
}

// Cutting a notice ends the wait for it but does not cancel what was to come next, or the user
// would never hear "Ready".
TEST_F(SpeechCallsTest, ACutNoticeStillLeadsToItsCallbackAndFollowUp) {
    auto ran = make_event();
    calls->notify(text_of(1000), on_gui(ran));  // 2 s
    // The notice must have begun, or the interrupt would have nothing to cut.
    ASSERT_TRUE(wait_speaks(1));
    interrupt->set();
    // The limit is shorter than the 2 s the notice needs, so the callback can be in time only
    // because of the cut.
    EXPECT_TRUE(ran->wait_for(1s));
    ASSERT_TRUE(settled(3));  // the notice, the cut, "Ready"
    const auto s = speaks();
    // The cut appears in the recording as an utterance of its own, with empty text.
    EXPECT_TRUE(s[1].text.empty() && s[1].cut);
    EXPECT_EQ(s[2].spoken, "Ready");
}

TEST_F(SpeechCallsTest, SpeechWithADoneActionRunsItOnTheGuiThreadAfterwards) {
    calls->announce(text_of(100));  // what was queued before is heard first
    auto done = make_event();
    // An exception from a done action must not stop later speech or later actions; the next call
    // proves that both still work.
    calls->_speak_nonblocking_with_done("then this", [] { throw std::runtime_error("ignored"); });
    calls->_speak_nonblocking_with_done("and this", on_gui(done));
    ASSERT_TRUE(done->wait_for(2s));
    EXPECT_EQ(spoken(), (V{text_of(100) + "@0", "then this@0", "and this@0"}));
    // The eight characters of "and this" must have been spoken before its action ran.
    EXPECT_GE(recording->seconds(), speaks().back().t + 8 * kMsPerChar / 1000.0);
}

// The click tells the user that the character was spoken undisturbed. It is left out if the caret
// is no longer at the given position, if other speech was taken, or if the flag of the last
// character was set.
TEST_F(SpeechCallsTest, AnEditorCharacterIsFollowedByAClickOnlyWhenNothingMovedOn) {
    enum class Then { nothing, caret_moves, speech_cuts, editor_speaks };
    struct Case {
        const char* name;
        Then then;
        bool clicks;
    } cases[] = {
        {"nothing else happens", Then::nothing, true},
        {"the caret moves on", Then::caret_moves, false},
        {"a SPEAK_PURGE is taken after it", Then::speech_cuts, false},
        {"the editor speaks another character", Then::editor_speaks, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        caret = 7;
        gui_held = true;  // the done action waits until the case has done its part
        calls->_speak_char_with_click("a", 7);
        ASSERT_TRUE(drained());
        if (c.then == Then::caret_moves) caret = 8;
        if (c.then == Then::speech_cuts) calls->speak("b");
        // Sets the flag directly in place of a second editor character, so no further utterance or
        // click gets mixed into this case.
        if (c.then == Then::editor_speaks) calls->_last_char_interrupted()->store(true);
        ASSERT_TRUE(drained());
        gui_held = false;
        for (auto& f : held) gui.post(std::move(f));
        held.clear();
        // The click is decided in the done action, so that has to finish before the sound queue is
        // read.
        gui.flush();
        auto click = sounds->get_nowait();
        EXPECT_EQ(click.has_value(), c.clicks);
        if (click) {
            auto* m = std::get_if<msg::CLICK>(&*click);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->number, 2);
            EXPECT_FALSE(m->pitch_period);
        }
        EXPECT_FALSE(sounds->get_nowait());
    }
    const auto s = speaks();
    EXPECT_EQ(s.front().flags, 19u);  // plain, cutting, no pitch markup
    EXPECT_EQ(s.front().text, "a");
}

// With the worker stopped the messages are never spoken, so only close() can end the two waits. It
// must do so without running the action or queuing "Ready".
TEST_F(SpeechCallsTest, ClosingReleasesWaitersWithoutTheirFollowUps) {
    worker->stop();  // nobody speaks any more
    auto ran = make_event();
    calls->_speak_nonblocking_with_done("never spoken", on_gui(ran));
    calls->notify("nor this");
    calls->close();
    gui.flush();
    EXPECT_FALSE(ran->wait_for(50ms));
    // The unspoken messages are still in the queue, so only the kind used for the follow-up is
    // counted.
    size_t purges = 0;
    while (auto m = queue->get_nowait()) purges += std::holds_alternative<msg::SPEAK_PURGE>(*m);
    EXPECT_EQ(purges, 0u);  // no "Ready"
}

TEST_F(SpeechCallsTest, ClosingWaitsForAFollowUpAlreadyUnderWay) {
    // The follow-up may use what the window frees once close() returns.
    auto entered = make_event();
    auto release = make_event();
    std::atomic<bool> follow_up_done{false};
    SpeechCalls::Dependencies d;
    d.tts_queue = queue;
    // Stands in for a slow follow-up: it reports that it was entered, then blocks until released.
    // The function passed in is not run, as only the timing matters.
    d.post_to_gui = [&](std::function<void()>) {
        entered->set();
        release->wait_for(10s);
        follow_up_done = true;
    };
    SpeechCalls blocking(std::move(d));
    blocking._speak_nonblocking_with_done("spoken", [] {});
    ASSERT_TRUE(entered->wait_for(10s));
    std::atomic<bool> done_when_closed{false};
    std::thread closer([&] {
        blocking.close();
        // Read right after close() returns. Had it returned early, the follow-up would still be
        // blocked and this would be false.
        done_when_closed = follow_up_done.load();
    });
    // Time for close() to get under way; it must not return before the
    // follow-up is done.
    std::this_thread::sleep_for(100ms);
    release->set();
    closer.join();
    EXPECT_TRUE(done_when_closed);
}
