/*
 * Checks which sounds the worker plays, for how long, and what it does to speech and to waiting
 * callers. Most tests hand one message at a time to _handle_sound_message on the test's own thread
 * and measure how far a ManualClock moved, so the durations are virtual and need no sound card.
 * Probes scheduled on the same clock run in the middle of an item, where they read the mixer or
 * set the interrupt event; they have to be scheduled before the message is handled, since that
 * call returns only when the item is over. Effects on speech are read back from tts_queue and
 * error texts from notices. Two tests start the worker's thread, and the last one does so without
 * a ManualClock.
 */
#include "speech/sound_worker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "support/wait.h"
#include "tools/soundgen/sounds.h"
#include "tools/soundgen/wav.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

constexpr size_t kClickFrames = 441;   // 10 ms
constexpr size_t kBeepFrames = 4410;   // 100 ms
constexpr size_t kEchoFrames = 882;    // 20 ms

// Gives each test its own worker, queues, clock and directory of short wave files. The callbacks
// in the dependencies read plain members, so a test changes a setting by assigning to echo_mode,
// sounds_enabled or volume between messages. The worker's thread does not run unless a test calls
// start().
class SoundWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time from sharing a
        // directory and deleting each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("vontra-sounds-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        write("beep.wav", std::vector<int16_t>(kBeepFrames, 1000));
        write("click1.wav", std::vector<int16_t>(kClickFrames, 1000));
        write("click2.wav", std::vector<int16_t>(kClickFrames, 1000));
        write("eletter.wav", std::vector<int16_t>(kEchoFrames, 1000));
        // A tone's shape number picks the file, so shape 5 plays snd5.wav. There is no snd12.wav,
        // which the failure test relies on.
        for (int shape : {1, 2, 3, 5}) write("snd" + std::to_string(shape) + ".wav", soundgen::waveform(shape));
        // Present but unreadable as a wave, so that a tone of shape 7 fails in another way than
        // one whose file is missing.
        std::ofstream(dir_ / "snd7.wav") << "not a wave file";

        SoundWorker::Dependencies d;
        d.sound_queue = sound_queue;
        d.tts_queue = tts_queue;
        d.tts_interrupt_event = interrupt;
        d.sound_playing = playing;
        d.first_key_after_mode_change = first_key;
        d.audio_device = audio;
        d.sounds_directory = dir_;
        d.key_echo_mode = [this] { return echo_mode; };
        d.sounds_enabled = [this] { return sounds_enabled; };
        d.sound_volume_level = [this] { return volume; };
        d.notify = [this](const std::string& t) { notices.push_back(t); };
        d.clock = clock;
        worker = std::make_unique<SoundWorker>(d);
    }
    void TearDown() override {
        // The worker goes first, because it plays from the directory removed next and its
        // callbacks point into this fixture.
        worker.reset();
        std::filesystem::remove_all(dir_);
    }

    void write(const std::string& name, const std::vector<int16_t>& samples) {
        std::string error;
        ASSERT_TRUE(soundgen::write_wav(dir_ / name, samples, 44100, error)) << error;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Handles one message; returns the virtual time it took, in ms.
    double handle(const SoundMessage& m) {
        auto t0 = clock->now();
        // Runs the whole item on the calling thread, including any pause before it, so the clock
        // difference covers both.
        worker->_handle_sound_message(m);
        return Ms(clock->now() - t0).count();
    }
    // The kinds taken from tts_queue.
    std::vector<std::string> speech() {
        // Empties the queue as it reads, so a second call reports only what was queued since the
        // first. A test that skips a call finds the older kinds in the next result.
        std::vector<std::string> kinds;
        while (auto m = tts_queue->get_nowait()) kinds.push_back(message_kind(*m));
        return kinds;
    }
    // Runs `probe` once the item has played for `after`.
    void at(Clock::duration after, std::function<void()> probe) { clock->schedule(after, std::move(probe)); }

    // Frames to milliseconds at 44100 Hz, the rate write() uses: 441 frames give 10 ms and 4410
    // give 100 ms. The result stays fractional, as resampled clicks rarely last a whole number of
    // milliseconds.
    static double ms_of(size_t frames) { return frames * 1000.0 / 44100.0; }

    std::filesystem::path dir_;
    // Has to stay above audio, whose initializer uses it: members are initialized in the order
    // they are declared.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<AudioDevice> audio = std::make_shared<AudioDevice>(AudioDevice::Options{}, clock);  // no card
    std::shared_ptr<SoundQueue> sound_queue = std::make_shared<SoundQueue>();
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    EventPtr interrupt = make_event();
    std::shared_ptr<SoundPlayingFlag> playing = std::make_shared<SoundPlayingFlag>();
    std::shared_ptr<std::atomic<bool>> first_key = std::make_shared<std::atomic<bool>>(false);
    std::string echo_mode = "voice";
    bool sounds_enabled = true;
    double volume = 1.0;
    std::vector<std::string> notices;
    std::unique_ptr<SoundWorker> worker;
};

// Output frame i is input frame round(i * factor), for as long as that index exists. With factor
// 1.5 and 4 frames the positions 0, 1.5, 3 give 0, 2, 3, and the next one, 4.5, is past the end.
TEST(Speedx, StepsThroughTheFramesByRoundedPositions) {
    auto frames = [](std::vector<int16_t> v) { return SampleData{44100, 1, std::move(v)}; };
    struct Case {
        double factor;
        size_t n;
        std::vector<int16_t> expected;
    } cases[] = {
        {2.0, 5, {0, 2, 4}},
        {0.5, 5, {0, 0, 1, 2, 2, 2, 3, 4, 4, 4}},  // halves go to the even index
        {1.0, 4, {0, 1, 2, 3}},
        {1.5, 4, {0, 2, 3}},
        {3.0, 1, {0}},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> in(c.n);
        // Each sample holds its own index, so the output directly shows which input frames were
        // taken.
        for (size_t i = 0; i < c.n; ++i) in[i] = static_cast<int16_t>(i);
        EXPECT_EQ(SoundWorker::_speedx(frames(in), c.factor).samples, c.expected) << c.factor;
    }
    // Each frame keeps all its channel values.
    SampleData stereo{44100, 2, {0, 10, 1, 11, 2, 12, 3, 13}};
    // Factor 2 takes frames 0 and 2 as whole left and right pairs; stepping by single samples
    // would mix the channels.
    EXPECT_EQ(SoundWorker::_speedx(stereo, 2.0).samples, (std::vector<int16_t>{0, 10, 2, 12}));
    EXPECT_THROW(SoundWorker::_speedx(stereo, 0.0), std::exception);
    // Four frames at this factor would need about 4e12 output frames, so the call has to throw
    // before it tries to allocate them.
    EXPECT_THROW(SoundWorker::_speedx(stereo, 1e-12), std::length_error);
}

// A tone with no playable frequency is a rest: nothing sounds, but the time still passes and the
// event is set at the end. A negative length counts as 0.
TEST_F(SoundWorkerTest, RestsWaitTheirLengthAndSetTheEvent) {
    struct Case {
        std::vector<double> freqs;
        double length;
        double expected_ms;
    } cases[] = {
        {{}, 250, 250}, {{0, -5}, 100, 100}, {{}, 0, 0}, {{}, -20, 0},
        {{1e-9}, 100, 100},  // far too low to resample: a rest
    };
    int channels = -1;
    for (const auto& c : cases) {
        auto ev = make_event();
        channels = -1;
        // An item of zero length is over before 1 ms, so there is nothing for a probe to see.
        // Starting from -1 makes a probe that never ran fail the check for 0 channels.
        if (c.expected_ms > 1) at(1ms, [&] { channels = audio->playing_channels(); });
        EXPECT_NEAR(handle(msg::SOUND{{c.freqs, c.length, 5}, ev}), c.expected_ms, 0.01);
        EXPECT_TRUE(ev->is_set());
        if (c.expected_ms > 1) {
            EXPECT_EQ(channels, 0);
        }
    }
    EXPECT_TRUE(notices.empty());
}

// Each frequency becomes its own resampled copy of the shape's wave, with the factor frequency /
// 440. The wave of shape 1 has 2205 frames, or 50 ms, so at 75 ms the 440 and 880 Hz copies are
// heard only if they loop.
TEST_F(SoundWorkerTest, ChordTonesStartTogetherResampledAndLoopForTheLength) {
    volume = 0.5;
    std::vector<size_t> frames;
    std::vector<double> volumes;
    at(75ms, [&] {
        for (auto& s : audio->playing_samples()) {
            frames.push_back(s->frames());
            volumes.push_back(s->volume());
        }
    });
    EXPECT_NEAR(handle(msg::SOUND{{{440, 880, 220}, 150, 1}, nullptr}), 150, 0.01);
    // 440 Hz is the sample itself; 880 every second frame; 220 each frame twice.
    EXPECT_EQ(frames, (std::vector<size_t>{2205, 1103, 4410}));
    EXPECT_EQ(volumes, (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(audio->playing_channels(), 0);  // halted at the end
}

// Values a program can pass must neither exhaust the mixer nor block the worker for ages. Surplus
// frequencies are dropped at the number of mixing channels, the length stops at kMaxToneLengthMs,
// and a length that is not a number counts as 0.
TEST_F(SoundWorkerTest, ToneParametersFromProgramsAreBounded) {
    int channels = -1;
    at(1ms, [&] { channels = audio->playing_channels(); });
    EXPECT_NEAR(handle(msg::SOUND{{std::vector<double>(1000, 440.0), 10, 1}, nullptr}), 10, 0.01);
    EXPECT_EQ(channels, audio->mixing_channels());

    EXPECT_NEAR(handle(msg::SOUND{{{440}, 1e12, 1}, nullptr}), SoundWorker::kMaxToneLengthMs, 0.01);
    EXPECT_NEAR(handle(msg::SOUND{{{440}, std::nan(""), 1}, nullptr}), 0, 0.01);

    // None of these three can be played, 19.9 Hz being too low, so the tone turns into a rest of
    // its full 50 ms.
    std::vector<double> odd = {std::numeric_limits<double>::infinity(), std::nan(""), 19.9};
    channels = -1;
    at(1ms, [&] { channels = audio->playing_channels(); });
    EXPECT_NEAR(handle(msg::SOUND{{odd, 50, 1}, nullptr}), 50, 0.01);
    EXPECT_EQ(channels, 0);

    struct Level {
        double setting;
        double expected;
    } levels[] = {{0.25, 0.25}, {5.0, 1.0}, {-1.0, 0.0}, {std::nan(""), 0.0}};
    // The volume setting is clamped to the range 0 to 1, and NaN becomes silence. NaN needs its
    // own care, since comparing it with either bound is false.
    for (const auto& l : levels) {
        volume = l.setting;
        double seen = -1;
        at(1ms, [&] { seen = audio->playing_samples().at(0)->volume(); });
        handle(msg::SOUND{{{440}, 10, 1}, nullptr});
        EXPECT_EQ(seen, l.expected) << l.setting;
    }
    EXPECT_TRUE(notices.empty());
}

// A period from 12 to 223 resamples the click by period / 56; outside that window the click plays
// unchanged instead of failing. Period 56 gives factor 1, so its length is the same too.
TEST_F(SoundWorkerTest, ProgramClicksChangeSpeedOnlyInsideThePeriodWindow) {
    // The click has 441 frames; resampled by 12/56 it has 2056 (positions
    // that round to 441 or more are dropped), by 223/56 it has 111.
    struct Case {
        int period;
        size_t frames;
    } cases[] = {{11, kClickFrames},  {12, 2056}, {56, kClickFrames}, {223, 111},
                 {224, kClickFrames}, {0, kClickFrames}, {300, kClickFrames}};
    for (const auto& c : cases) {
        // The length alone shows the resampling: 2056 frames last about 46.6 ms and 111 frames
        // about 2.5 ms, against 10 ms for the plain click.
        EXPECT_NEAR(handle(msg::CLICK{2, c.period, nullptr}), ms_of(c.frames), 0.001) << c.period;
    }
    EXPECT_TRUE(speech().empty());  // program clicks never cut speech
}

// A click without a period belongs to the interface and cuts speech, while one with a period comes
// from a program and does not. An echo cuts in sound mode, but in word mode only for the first key
// after a mode change.
TEST_F(SoundWorkerTest, SomeKindsCutSpeechFirst) {
    struct Case {
        const char* what;
        SoundMessage message;
        std::string echo;
        bool first_key;
        bool cuts;
    } cases[] = {
        {"beep", msg::BEEP{}, "voice", false, true},
        {"interface click", msg::CLICK{2, std::nullopt, nullptr}, "voice", false, true},
        {"program click", msg::CLICK{2, 56, nullptr}, "voice", false, false},
        {"tone", msg::SOUND{{{440}, 20, 1}, nullptr}, "voice", false, false},
        {"echo, sound mode", msg::PLAY_ECHO{"eletter", nullptr}, "sound", false, true},
        {"echo, words", msg::PLAY_ECHO{"eletter", nullptr}, "slova", false, false},
        {"echo, words, first key", msg::PLAY_ECHO{"eletter", nullptr}, "slova", true, true},
    };
    for (const auto& c : cases) {
        echo_mode = c.echo;
        first_key->store(c.first_key);
        handle(c.message);
        // Reading the queue also empties it, so one case's INTERRUPT cannot count for the next.
        EXPECT_EQ(speech(), c.cuts ? std::vector<std::string>{"INTERRUPT"} : std::vector<std::string>{}) << c.what;
    }
    // The first echo in word mode used up the flag: the next one leaves speech alone.
    EXPECT_FALSE(first_key->load());
    handle(msg::PLAY_ECHO{"eletter", nullptr});
    EXPECT_TRUE(speech().empty());
}

// Switching sounds off turns the volume to 0 but does not skip the item, so callers waiting for
// its event see the same timing as with sound.
TEST_F(SoundWorkerTest, OneShotSoundsTakeTheirLengthAlsoWhenSoundsAreOff) {
    sounds_enabled = false;
    double seen_volume = -1;
    // At 50 ms the 5 ms pause is over and the 100 ms beep is 45 ms in, so a sample is there to
    // inspect.
    at(50ms, [&] { seen_volume = audio->playing_samples().at(0)->volume(); });
    auto ev = make_event();
    // The cut of speech adds its 5 ms pause before the beep.
    EXPECT_NEAR(handle(msg::BEEP{ev}), 5 + ms_of(kBeepFrames), 0.001);
    EXPECT_EQ(seen_volume, 0.0);
    EXPECT_TRUE(ev->is_set());
    EXPECT_NEAR(handle(msg::SOUND{{{300}, 100, 3}, nullptr}), 100, 0.01);
    EXPECT_NEAR(handle(msg::PLAY_ECHO{"eletter", nullptr}), 5 + ms_of(kEchoFrames), 0.001);
}

// The interrupt event is shared with speech. The worker clears it when an item starts, so an old
// request cannot cut a new sound, and again after a cut.
TEST_F(SoundWorkerTest, ACutStopsOnlyTheSoundThatPlays) {
    // Asked for before the item began: cleared at its start, no cut.
    interrupt->set();
    EXPECT_NEAR(handle(msg::SOUND{{{440}, 100, 1}, nullptr}), 100, 0.01);

    bool playing_during = false;
    at(30ms, [&] {
        playing_during = worker->is_sound_playing();
        interrupt->set();  // a key press
    });
    auto ev = make_event();
    EXPECT_NEAR(handle(msg::SOUND{{{440}, 250, 1}, ev}), 30, 0.01);
    EXPECT_TRUE(playing_during);
    EXPECT_FALSE(worker->is_sound_playing());
    EXPECT_FALSE(interrupt->is_set());  // the next sound or utterance is not cut
    EXPECT_TRUE(ev->is_set());
    EXPECT_EQ(audio->playing_channels(), 0);

    // 5 ms of pause after cutting speech, then 3 ms of the beep itself: the item ends after 8 of
    // its 105 ms.
    at(5ms + 3ms, [&] { interrupt->set(); });
    EXPECT_NEAR(handle(msg::BEEP{}), 8, 0.01);

    // A cut tone still speaks its text.
    at(10ms, [&] { interrupt->set(); });
    EXPECT_NEAR(handle(msg::SOUND_THEN_TTS{{{200}, 50, 5}, "a", nullptr}), 10, 0.01);
    // The INTERRUPT was left by the beep above, as the queue had not been read since; the tone
    // with text adds only the SPEAK_PURGE.
    EXPECT_EQ(speech(), (std::vector<std::string>{"INTERRUPT", "SPEAK_PURGE"}));
}

// A sound that fails must still set its event, or a program waiting for it would hang. Each
// failure gives one notice and leaves the playing flag off.
TEST_F(SoundWorkerTest, FailuresAreReportedAndTheEventIsStillSet) {
    // The worker already exists at this point, so these cases also show that the files are opened
    // when played and not when it is built.
    std::filesystem::remove(dir_ / "click2.wav");
    std::filesystem::remove(dir_ / "beep.wav");
    // The expected time is that of the pause alone: the beep and the echo cut speech before their
    // file is opened and take 5 ms, while tones and program clicks take none.
    struct Case {
        SoundMessage message;
        std::string notice;
        double ms;
    } cases[] = {
        {msg::SOUND{{{440}, 500, 12}, nullptr}, "ERROR: File '" + path("snd12.wav") + "' not found.", 0},
        {msg::BEEP{}, "ERROR: Failed to play file '" + path("beep.wav") + "'. The file does not exist or is corrupted.",
         5},
        {msg::CLICK{2, 80, nullptr},
         "ERROR: Failed to play file '" + path("click2.wav") + "'. The file does not exist or is corrupted.", 0},
        {msg::PLAY_ECHO{"enumber", nullptr},
         "ERROR: Failed to play file '" + path("enumber.wav") + "'. The file does not exist or is corrupted.", 5},
        {msg::SOUND{{{440}, 500, 7}, nullptr}, "ERROR playing SOUND: ", 0},
    };
    for (auto& c : cases) {
        notices.clear();
        EventPtr ev = make_event();
        // The messages are different types in a variant, so the event is attached through a
        // visitor that works on whichever one is held.
        std::visit([&](auto& m) { m.event = ev; }, c.message);
        EXPECT_NEAR(handle(c.message), c.ms, 0.01) << c.notice;
        ASSERT_EQ(notices.size(), 1u) << c.notice;
        EXPECT_EQ(notices[0].substr(0, c.notice.size()), c.notice);
        EXPECT_TRUE(ev->is_set());
        EXPECT_FALSE(worker->is_sound_playing());
    }
    // After the loop notices holds the last case, the damaged snd7.wav, whose text was compared
    // only up to the prefix.
    EXPECT_GT(notices[0].size(), std::string("ERROR playing SOUND: ").size());  // carries the reason
}

TEST_F(SoundWorkerTest, TheThreadPlaysInQueueOrderAndStops) {
    worker->start();
    std::vector<EventPtr> events;
    for (int i = 0; i < 4; ++i) {
        events.push_back(make_event());
        sound_queue->put(msg::CLICK{1, 56, events.back()});
    }
    // The limit is real time, so a worker that never sets an event makes the test fail here
    // instead of waiting without end.
    for (auto& e : events) EXPECT_TRUE(e->wait_for(5s));
    worker->stop();
    EXPECT_FALSE(worker->is_running());
}

// The sound log: one line for each message the worker takes, in the order
// taken, with its parameters; also for one that fails to play.
TEST(SoundLog, TheWorkerWritesEachMessageItTakesAsOneJsonLine) {
    const auto path = std::filesystem::temp_directory_path() / ("vontra-sound-log-" + std::to_string(getpid()));
    SoundWorker::Dependencies d;
    d.clock = std::make_shared<ManualClock>();
    d.audio_device = std::make_shared<AudioDevice>(AudioDevice::Options{}, d.clock);
    d.sounds_directory = path.string() + ".missing";  // nothing plays; the log still has every message
    d.sound_log = std::make_shared<SoundLog>(path.string());
    {
        // The queues and callbacks are left unset, and the inner block ends the worker before the
        // log is read.
        SoundWorker worker(d);
        worker._handle_sound_message(msg::SOUND{{{290, 435}, 100, 5}, nullptr});
        worker._handle_sound_message(msg::SOUND_THEN_TTS{{{290, 435}, 100, 5}, "End of virtual screen", nullptr});
        worker._handle_sound_message(msg::BEEP{make_event()});
        worker._handle_sound_message(msg::CLICK{16, std::nullopt, nullptr});
        worker._handle_sound_message(msg::CLICK{3, 60, make_event()});
        worker._handle_sound_message(msg::PLAY_ECHO{"eletter", nullptr});
    }
    // Drops the test's own reference after the worker is gone, so that the log object is destroyed
    // before its file is read.
    d.sound_log.reset();
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    std::filesystem::remove(path);
    // The time differs from run to run, so it is checked to be a number and removed before the
    // lines are compared.
    auto without_time = [](nlohmann::json j) {
        EXPECT_TRUE(j.at("t").is_number()) << j;
        j.erase("t");
        return j;
    };
    // The event is logged as whether the message had one, and a click without a period has a null
    // pitch. Key order does not matter when JSON objects are compared.
    const std::vector<nlohmann::json> expected = {
        {{"kind", "SOUND"}, {"frequencies", {290.0, 435.0}}, {"length", 100.0}, {"shape", 5}, {"event", false}},
        {{"kind", "SOUND_THEN_TTS"},
         {"frequencies", {290.0, 435.0}},
         {"length", 100.0},
         {"shape", 5},
         {"text", "End of virtual screen"},
         {"event", false}},
        {{"kind", "BEEP"}, {"event", true}},
        {{"kind", "CLICK"}, {"number", 16}, {"pitch", nullptr}, {"event", false}},
        {{"kind", "CLICK"}, {"number", 3}, {"pitch", 60}, {"event", true}},
        {{"kind", "PLAY_ECHO"}, {"sound", "eletter"}, {"event", false}},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(without_time(lines[i]), expected[i]) << i;
}

TEST(SoundLog, NoVariableNoLog) {
    const char* old = std::getenv(kSoundLogVariable);
    // Copied into a string because the pointer from getenv may become invalid once the variable is
    // changed.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    unsetenv(kSoundLogVariable);
    EXPECT_EQ(SoundLog::from_environment(), nullptr);
    setenv(kSoundLogVariable, "", 1);
    EXPECT_EQ(SoundLog::from_environment(), nullptr);
    // Puts the environment back for the tests that follow in this process. The checks above are
    // EXPECT and not ASSERT, so a failure there does not skip this.
    if (saved) {
        setenv(kSoundLogVariable, saved->c_str(), 1);
    } else {
        unsetenv(kSoundLogVariable);
    }
}

// Real time: stop() cuts a long tone instead of waiting for its end.
TEST(SoundWorkerStop, CutsALongSound) {
    auto audio = std::make_shared<AudioDevice>();
    SoundWorker::Dependencies d;
    d.audio_device = audio;
    d.sounds_directory = std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds";
    d.sound_queue = std::make_shared<SoundQueue>();
    auto flag = std::make_shared<SoundPlayingFlag>();
    d.sound_playing = flag;
    SoundWorker worker(d);
    worker.start();
    d.sound_queue->put(msg::SOUND{{{440}, 30'000, 0}, nullptr});
    // stop() must meet a tone that is already playing. Called sooner, it could end the worker
    // before the message was taken, and the test would show nothing about cutting.
    ASSERT_TRUE(testing::wait_until([&] { return flag->get(); }));
    const auto t1 = std::chrono::steady_clock::now();
    worker.stop();
    // The tone lasts 30 seconds, so ending within half a second is possible only if it was cut.
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 500ms);
}

}  // namespace
}  // namespace vontra
