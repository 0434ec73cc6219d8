// The speech worker against the recording engine.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/recording_speech_engine.h"
#include "speech/pitch_markup.h"
#include "speech/speech_worker.h"
#include "speech_worker_fixture.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every row fits (56 - period) / 2 + (10 - voice_pitch) / 2, with halves rounded to the even
// neighbour and the result held to -10..10. Period 53 gives 1.5 and so 2, while 55 gives 0.5 and
// so 0. Period 36 with voice pitch 0 adds 10 and 5, and 15 is held to 10. Changing the rounding
// mode breaks the rows that end on a half.
TEST(PitchMapping, VoicePitchAndPeriodCombine) {
    struct Case {
        int period, voice_pitch, absmiddle;
    } cases[] = {
        {0, 10, 10},  {36, 10, 10},  {53, 10, 2},   {54, 10, 1},   {55, 10, 0},  {56, 10, 0},
        {57, 10, 0},  {58, 10, -1},  {59, 10, -2},  {60, 10, -2},  {61, 10, -2}, {62, 10, -3},
        {76, 10, -10}, {255, 10, -10}, {56, 0, 5},  {56, 1, 4},    {56, 2, 4},   {56, 3, 4},
        {56, 5, 2},   {56, 9, 0},    {56, 11, 0},   {56, 19, -4},  {56, 20, -5}, {36, 20, 5},
        {36, 0, 10},  {76, 20, -10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pitch_period_to_absmiddle(c.period, c.voice_pitch), c.absmiddle)
            << "period " << c.period << ", voice_pitch " << c.voice_pitch;
}

// One worker takes the whole table, so each row also runs after the speech of the row before it.
// The flags are SAPI sums: 11 is async 1, purge 2 and XML 8; 19 is async 1, purge 2 and not-XML
// 16. Plain text sent with 19 keeps its "<" unescaped because the engine is told not to parse it.
TEST_F(SpeechWorkerTest, MarkupOfEachSpeakingKind) {
    struct Case {
        const char* name;
        SpeechMessage message;
        std::string sent;
        unsigned flags;
    } cases[] = {
        {"plain text is escaped", msg::SPEAK_PURGE{"a < b & c", {}},
         R"(<speak version="1.0"><pitch absmiddle="0">a &lt; b &amp; c</pitch></speak>)", 11},
        {"prosody is kept", msg::SPEAK_PURGE{SpeechText("<prosody rate=\"2\">x</prosody>", true), {}},
         "<prosody rate=\"2\">x</prosody>", 11},
        {"sapi prosody is wrapped by SPEAK_PURGE",
         msg::SPEAK_PURGE{SpeechText("<sapi:prosody>x</sapi:prosody>", true), {}},
         R"(<speak version="1.0"><pitch absmiddle="0"><sapi:prosody>x</sapi:prosody></pitch></speak>)", 11},
        {"sapi prosody is kept by SPEAK_BLOCKING",
         msg::SPEAK_BLOCKING{SpeechText("<sapi:prosody>x</sapi:prosody>", true), 56, nullptr},
         "<sapi:prosody>x</sapi:prosody>", 11},
        {"markup without pitch is wrapped unescaped",
         msg::SPEAK_BLOCKING{SpeechText("a<break time=\"250ms\"/>b", true), 56, nullptr},
         R"(<speak version="1.0"><pitch absmiddle="0">a<break time="250ms"/>b</pitch></speak>)", 11},
        {"a pitch of its own is kept",
         msg::SPEAK_BLOCKING{SpeechText("<pitch absmiddle=\"3\">y</pitch>", true), 90, nullptr},
         "<pitch absmiddle=\"3\">y</pitch>", 11},
        {"the period sets the pitch", msg::SPEAK_BLOCKING{"low", 76, nullptr},
         R"(<speak version="1.0"><pitch absmiddle="-10">low</pitch></speak>)", 11},
        {"char echo is plain", msg::SPEAK_CHAR_ECHO{"<a"}, "<a", 19},
        {"with handle: plain unchanged", msg::SPEAK_PURGE_WITH_HANDLE{"<a", {}, {}}, "<a", 19},
        {"with handle: markup unchanged", msg::SPEAK_PURGE_WITH_HANDLE{SpeechText("<b/>c", true), {}, {}}, "<b/>c",
         11},
    };
    start();
    for (auto& c : cases) {
        // The recording keeps growing over the table, so the count is taken before each message;
        // exactly one further Speak shows that the text was not split and that no separate purge
        // call went out.
        size_t before = speaks().size();
        put(c.message);
        ASSERT_TRUE(drained()) << c.name;
        auto s = speaks();
        ASSERT_EQ(s.size(), before + 1) << c.name;
        EXPECT_EQ(s.back().text, c.sent) << c.name;
        EXPECT_EQ(s.back().flags, c.flags) << c.name;
    }
}

TEST_F(SpeechWorkerTest, PurgeStartsSpeechAndReportsTheStartOnTheGuiThread) {
    start();
    auto ran = make_event();
    // on_gui() sets the event only when it runs on the GUI thread, so a callback run directly on
    // the worker would show up here as a timeout.
    put(msg::SPEAK_PURGE{text_of(200), on_gui(ran)});  // 400 ms of speech
    ASSERT_TRUE(ran->wait_for(2s));
    ASSERT_EQ(speaks().size(), 1u);
    EXPECT_LT(recording->seconds() - speaks()[0].t, 0.3);  // reported while still speaking

    // A blank text speaks nothing and cuts nothing, but its callback still runs.
    auto blank_ran = make_event();
    put(msg::SPEAK_PURGE{" \t ", on_gui(blank_ran)});
    EXPECT_TRUE(blank_ran->wait_for(2s));
    ASSERT_TRUE(drained());
    EXPECT_EQ(speaks().size(), 1u);
}

TEST_F(SpeechWorkerTest, BlockingHoldsTheWorkerUntilSpokenAndSetsTheEventItself) {
    // This is set before start() so that no callback can slip through to the GUI thread; posts
    // pile up in held instead. The done event can then only come from the worker itself, which
    // matters when the waiting thread is the GUI thread and could not run a posted callback.
    gui_held = true;  // nothing posted to the GUI thread runs
    start();
    auto done = make_event();
    auto t0 = Clock::now();
    put(msg::SPEAK_BLOCKING{text_of(60), 56, done});  // 120 ms
    // The flag on the next line means something only once the worker has taken the item, so the
    // test first waits for the Speak call.
    ASSERT_TRUE(wait_speaks(1));
    EXPECT_TRUE(worker->is_in_blocking_speak());
    EXPECT_FALSE(done->wait_for(50ms));
    ASSERT_TRUE(done->wait_for(2s));
    EXPECT_GE(Clock::now() - t0, 120ms);
    // The done event alone does not show that the handler has returned. The flag is read after
    // drained(), when the item has been marked complete.
    ASSERT_TRUE(drained());
    EXPECT_FALSE(worker->is_in_blocking_speak());

    // Nothing to say: the event is set at once, still without the GUI thread.
    auto blank = make_event();
    put(msg::SPEAK_BLOCKING{"  ", 56, blank});
    EXPECT_TRUE(blank->wait_for(1s));
    ASSERT_TRUE(drained());
    EXPECT_EQ(speaks().size(), 1u);
    EXPECT_FALSE(worker->is_in_blocking_speak());
}

TEST_F(SpeechWorkerTest, BlockingGivesUpWhenSpeakingIsNeverSeen) {
    // The engine factory copies this value into its options, so it has to be set before start().
    never_speaks = true;
    start();
    auto done = make_event();
    auto t0 = Clock::now();
    put(msg::SPEAK_BLOCKING{"hello", 56, done});
    ASSERT_TRUE(done->wait_for(2s));
    auto took = Clock::now() - t0;
    // The five characters would take only 10 ms to speak, so the lower bound comes from the 150 ms
    // grace set in SetUp(): the worker waits that long for speech to begin, then releases the
    // waiter instead of hanging.
    EXPECT_GE(took, timings.blocking_start_grace);
    EXPECT_LT(took, timings.blocking_start_grace + 500ms);
}

TEST_F(SpeechWorkerTest, InterruptEventCutsBlockingSpeechOnlyOnceItHasStarted) {
    start();
    // Set before the item starts: cleared, and the utterance is spoken whole.
    interrupt->set();
    auto whole = make_event();
    auto t0 = Clock::now();
    put(msg::SPEAK_BLOCKING{text_of(40), 56, whole});  // 80 ms
    ASSERT_TRUE(whole->wait_for(2s));
    // Had the stale interrupt been honoured, the event would have come before 80 ms and a purge
    // would have been recorded as a second Speak.
    EXPECT_GE(Clock::now() - t0, 80ms);
    ASSERT_EQ(speaks().size(), 1u);

    // Set during the wait: cut at once, the event set, the interrupt cleared.
    auto cut = make_event();
    put(msg::SPEAK_BLOCKING{text_of(1000), 56, cut});  // 2 s
    ASSERT_TRUE(wait_speaks(2));
    // The pause lets the worker get past clearing a stale interrupt and into its wait for the end
    // of speech. An interrupt set too early would be cleared like the one above, and the cut would
    // not happen.
    std::this_thread::sleep_for(30ms);
    auto at = Clock::now();
    interrupt->set();
    ASSERT_TRUE(cut->wait_for(1s));
    EXPECT_LT(Clock::now() - at, 100ms);
    ASSERT_TRUE(drained());
    auto s = speaks();
    // The three calls are the whole utterance, the long one, and the empty purge that stopped it;
    // cut on the purge tells that something was still sounding when it came.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].text, "");
    EXPECT_EQ(s[2].flags, speak_flags::purge);
    EXPECT_TRUE(s[2].cut);
    EXPECT_FALSE(interrupt->is_set());
}

TEST_F(SpeechWorkerTest, InterruptedCharEchoLeavesTheEventForTheNextUtterance) {
    start();
    put(msg::SPEAK_CHAR_ECHO{text_of(500)});  // 1 s
    ASSERT_TRUE(wait_speaks(1));
    EXPECT_TRUE(worker->is_in_blocking_speak());
    interrupt->set();
    // The echo alone would last 1 s, so a second Speak within 500 ms can only be the purge made in
    // answer to the interrupt.
    ASSERT_TRUE(wait_speaks(2, 500ms));  // the purge
    ASSERT_TRUE(drained());
    // Unlike blocking speech, an interrupted echo does not consume the event. It stays set and
    // acts on the utterance that follows.
    EXPECT_TRUE(interrupt->is_set());
    EXPECT_FALSE(worker->is_in_blocking_speak());

    // The next SPEAK_PURGE_WITH_HANDLE cuts itself once its start wait is over, and clears the event.
    auto done = make_event();
    put(msg::SPEAK_PURGE_WITH_HANDLE{text_of(500), {}, on_gui(done)});
    ASSERT_TRUE(done->wait_for(1s));
    auto s = speaks();
    // In order: the echo, its purge, the new text, and the purge of that text. The last gap is the
    // 60 ms start wait plus overhead, far below the 1 s the text would need.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3].flags, speak_flags::purge);
    EXPECT_LT(s[3].t - s[2].t, 0.3);
    EXPECT_FALSE(interrupt->is_set());

    // A blank echo speaks nothing but still clears the event.
    interrupt->set();
    put(msg::SPEAK_CHAR_ECHO{" "});
    ASSERT_TRUE(drained());
    EXPECT_FALSE(interrupt->is_set());
    EXPECT_EQ(speaks().size(), 4u);
}

TEST_F(SpeechWorkerTest, PurgeWithHandleReportsStartAndEnd) {
    start();
    // The start callback writes this from another thread, so it is atomic. The -1 stands for not
    // yet reported and is replaced by the stream number of the recorded Speak.
    std::atomic<long> started{-1};
    auto done = make_event();
    auto t0 = Clock::now();
    put(msg::SPEAK_PURGE_WITH_HANDLE{text_of(50), [&](long stream) { started = stream; }, on_gui(done)});
    ASSERT_TRUE(done->wait_for(2s));
    EXPECT_GE(Clock::now() - t0, 100ms);  // after the speech ended
    // Flushing runs everything posted so far, so the start callback has stored its stream before
    // the comparison, without relying on its order relative to the end callback.
    gui.flush();
    EXPECT_EQ(started.load(), speaks().at(0).stream);

    // An empty text still goes to the engine; the end follows the start wait.
    auto empty_done = make_event();
    t0 = Clock::now();
    put(msg::SPEAK_PURGE_WITH_HANDLE{"", [&](long stream) { started = stream; }, on_gui(empty_done)});
    ASSERT_TRUE(empty_done->wait_for(2s));
    // No speech is ever seen for an empty text, so the end callback waits out the full 60 ms start
    // wait before it is posted.
    EXPECT_GE(Clock::now() - t0, timings.handle_start_wait);
    EXPECT_EQ(speaks().size(), 2u);
    EXPECT_EQ(started.load(), speaks().at(1).stream);
}

TEST_F(SpeechWorkerTest, CriticalSectionHoldsBackPurgeAndDropsInterrupt) {
    start();
    // The worker sets this shared flag when it carries out a purge. It serves here as a probe:
    // still false while the purge is held back and after the INTERRUPT is dropped, true once
    // "later" has been spoken.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    worker->set_last_char_interrupted(flag);
    worker->_tts_begin_critical();
    worker->_tts_begin_critical();
    put(msg::SPEAK_PURGE{"later", {}});
    auto first = make_event();
    // The blocking item is queued behind the held purge and still gets spoken first, so a held
    // purge must not stall the queue during a critical section.
    put(msg::SPEAK_BLOCKING{"first", 56, first});
    put(msg::INTERRUPT{});
    ASSERT_TRUE(first->wait_for(2s));
    std::this_thread::sleep_for(80ms);  // the held-back purge goes round a few times
    ASSERT_EQ(speaks().size(), 1u);
    // spoken holds the bare words, where text would hold the pitch markup wrapped around them.
    EXPECT_EQ(speaks()[0].spoken, "first");
    EXPECT_FALSE(flag->load());

    worker->_tts_end_critical();  // one end closes both begins
    EXPECT_FALSE(worker->tts_critical_section());
    ASSERT_TRUE(wait_speaks(2));
    ASSERT_TRUE(drained());
    auto s = speaks();
    ASSERT_EQ(s.size(), 2u);  // the INTERRUPT cut nothing and is gone
    EXPECT_EQ(s[1].spoken, "later");
    EXPECT_TRUE(flag->load());

    // The guard ends the section however its scope is left.
    try {
        TtsCriticalSection section(*worker);
        EXPECT_TRUE(worker->tts_critical_section());
        // Throwing leaves the scope by unwinding, so only the guard's destructor can end the
        // section here.
        throw std::runtime_error("box failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(worker->tts_critical_section());
}

TEST_F(SpeechWorkerTest, InterruptCutsPurgeSpeechAndEveryPurgeSetsTheCharFlag) {
    start();
    put(msg::SPEAK_PURGE{text_of(500), {}});
    // SPEAK_PURGE is complete as soon as its speech has started, so the worker reaches this
    // INTERRUPT while the 1 s text is still sounding.
    put(msg::INTERRUPT{});
    ASSERT_TRUE(drained());
    auto s = speaks();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].flags, speak_flags::purge);
    EXPECT_TRUE(s[1].cut);

    // The flag is installed only after the first purge has been handled, so nothing but the empty
    // SPEAK_PURGE can set it. That purge speaks nothing and must set it all the same.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    worker->set_last_char_interrupted(flag);
    put(msg::SPEAK_PURGE{"", {}});
    ASSERT_TRUE(drained());
    EXPECT_TRUE(flag->load());
}

TEST_F(SpeechWorkerTest, WithoutAnEngineEveryItemIsStillCompleted) {
    // The factory's exception must not end the worker. It keeps taking items without an engine,
    // since callers may be blocked on the events and callbacks they queued.
    start([]() -> std::unique_ptr<SpeechEngine> { throw SpeechEngineError("no audio"); });
    auto blocking = make_event(), purge_cb = make_event(), started = make_event(), done = make_event();
    put(msg::SPEAK_BLOCKING{"hello", 56, blocking});
    put(msg::SPEAK_PURGE{"hi", on_gui(purge_cb)});
    put(msg::SPEAK_PURGE_WITH_HANDLE{"x", [started](long) { started->set(); }, on_gui(done)});
    put(msg::SPEAK_CHAR_ECHO{"y"});
    put(msg::INTERRUPT{});
    put(msg::APPLY_SETTINGS{});
    put(msg::TEST_VOICE{{}, "test"});
    EXPECT_TRUE(blocking->wait_for(1s));
    EXPECT_TRUE(purge_cb->wait_for(1s));
    EXPECT_TRUE(started->wait_for(1s));
    EXPECT_TRUE(done->wait_for(1s));
    EXPECT_TRUE(drained());
    auto n = notes_seen();
    // The engine failure is reported once; the seven items that follow add no notes of their own.
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0], "ERROR: TTS worker thread error: no audio");
}

TEST_F(SpeechWorkerTest, FailuresAreReportedAndTheWorkerGoesOn) {
    recording->set_failing("Speak");
    start();
    gui_held = true;
    auto blocking = make_event(), purge_cb = make_event(), handle_done = make_event();
    put(msg::SPEAK_BLOCKING{"hello", 56, blocking});
    EXPECT_TRUE(blocking->wait_for(1s));  // set on the worker thread, the GUI being held
    put(msg::SPEAK_PURGE{"hello", on_gui(purge_cb)});
    put(msg::SPEAK_CHAR_ECHO{"e"});
    put(msg::SPEAK_PURGE_WITH_HANDLE{"h", {}, on_gui(handle_done)});
    put(msg::INTERRUPT{});
    ASSERT_TRUE(drained());
    EXPECT_FALSE(worker->is_in_blocking_speak());
    gui_held = false;
    // held is filled by the worker thread. It is read here only after drained(), when no queued
    // item is left that could add to it.
    for (auto& f : held) gui.post(std::move(f));
    auto n = notes_seen();
    // The notes come in queue order. The last two belong to SPEAK_PURGE_WITH_HANDLE and INTERRUPT,
    // whose failures reach the worker loop's general report and so name no handler.
    const std::vector<std::string> expected = {
        "ERROR: _handle_blocking_speak failed: simulated failure of Speak",
        "ERROR: _handle_purge_speak failed: simulated failure of Speak",
        "ERROR: _handle_char_echo_speak failed: simulated failure of Speak",
        "ERROR: TTS worker thread error: simulated failure of Speak",
        "ERROR: TTS worker thread error: simulated failure of Speak",
    };
    EXPECT_EQ(n, expected);
    // A failed start runs no start or end callback, whereas the blocking event is set even on
    // failure because a thread may be waiting on it.
    EXPECT_FALSE(purge_cb->is_set());
    EXPECT_FALSE(handle_done->is_set());

    recording->set_failing("Speak", false);
    auto after = make_event();
    put(msg::SPEAK_BLOCKING{"again", 56, after});
    EXPECT_TRUE(after->wait_for(2s));
    // Speak calls that failed are not among the recorded ones, so only "again" counts.
    EXPECT_EQ(speaks().size(), 1u);
}

TEST_F(SpeechWorkerTest, ListsTheVoicesAtStart) {
    start();
    // The INTERRUPT serves as a barrier: once it is complete, the worker is past its start-up and
    // the voice list is filled.
    put(msg::INTERRUPT{});
    ASSERT_TRUE(drained());
    const std::vector<std::string> expected = {"Czech", "English (America)", "Slovak", "Spanish (Spain)"};
    EXPECT_EQ(worker->available_voices(), expected);
    EXPECT_EQ(worker->_pitch_period_to_absmiddle(76), -10);  // no voice pitch applied yet: 10
}

TEST_F(SpeechWorkerTest, StopEndsTheWorkerAndReleasesWaiters) {
    start();
    auto t0 = Clock::now();
    worker->stop();
    EXPECT_LT(Clock::now() - t0, 150ms);
    EXPECT_FALSE(worker->is_alive());

    // A blocking utterance in progress runs to its end; what is still queued
    // is dropped, its waiters released.
    stop_event->clear();
    start();
    auto speaking = make_event(), queued = make_event();
    put(msg::SPEAK_BLOCKING{text_of(50), 56, speaking});  // 100 ms
    put(msg::SPEAK_BLOCKING{"never", 56, queued});
    ASSERT_TRUE(wait_speaks(1));
    worker->stop();
    EXPECT_TRUE(speaking->is_set());
    EXPECT_TRUE(queued->is_set());
    EXPECT_EQ(speaks().size(), 1u);
    // Dropped items must be marked complete too, or anyone joining the queue would wait for ever.
    EXPECT_TRUE(queue->join_for(0ms));

    // One that would outlast the close's wait is cut so that the worker ends.
    stop_event->clear();
    start();
    auto endless = make_event();
    put(msg::SPEAK_BLOCKING{text_of(5000), 56, endless});  // 10 s
    // The recording is shared by all three workers, so this is the second Speak overall.
    ASSERT_TRUE(wait_speaks(2));
    t0 = Clock::now();
    worker->stop();
    EXPECT_LT(Clock::now() - t0, timings.stop_wait + 200ms);
    EXPECT_TRUE(endless->is_set());
}
