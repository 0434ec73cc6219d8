// The real espeak-ng engine: on silent outputs, and on the audio device, which
// runs on SDL's dummy driver where there is no sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/audio_device.h"
#include "platform/espeak_engine.h"

using namespace vontra;
using namespace std::chrono_literals;

namespace {

// Collects what the engine synthesises.
struct Tap {
    // Guards the samples, because a test may read them while an asynchronous utterance is still
    // being synthesised.
    std::mutex mutex;
    std::vector<int16_t> samples;
    std::function<void(const int16_t*, size_t)> fn() {
        // The function keeps a pointer to this Tap, so the Tap must outlive the engine that calls
        // it. The tests declare the Tap first, which destroys it last.
        return [this](const int16_t* s, size_t n) {
            std::lock_guard<std::mutex> lock(mutex);
            samples.insert(samples.end(), s, s + n);
        };
    }
    std::vector<int16_t> take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Leaves an empty vector behind, so each take returns just what was synthesised since the
        // one before and one engine can serve several measurements.
        return std::exchange(samples, {});
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return samples.size();
    }
};

enum class Pace { instant, real_time };

EspeakEngine::Options options(Tap& tap, const char* language = "cs", Pace pace = Pace::instant) {
    EspeakEngine::Options o;
    o.default_language = language;
    // The pace is captured by value because the options, and this function in them, are used after
    // the call has returned.
    o.make_output = [pace](int rate) { return make_silent_speech_output(rate, pace == Pace::real_time); };
    o.sample_tap = tap.fn();
    return o;
}

double rms(const std::vector<int16_t>& s) {
    double sum = 0;
    // The squares are summed as doubles, since a long utterance would soon overflow an int: a
    // single full-scale sample already adds about a billion.
    for (int16_t v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// The median fundamental frequency of the voiced frames, by autocorrelation.
double median_f0(const std::vector<int16_t>& s, int rate) {
    // At a rate of 22050 a frame of 800 samples is about 36 ms, long enough for several periods of
    // a voice.
    const int frame = 800;
    std::vector<double> found;
    // The bound leaves room for the frame and for the longest lag after it, so s[at + i + lag]
    // stays inside the samples. At a rate of 22050 the lag stays below 441. Input shorter than
    // that gives no frames and a result of 0.
    for (size_t at = 0; at + frame + rate / 50 < s.size(); at += 1500) {
        double energy = 0;
        for (int i = 0; i < frame; ++i) energy += double(s[at + i]) * s[at + i];
        // Skips frames whose mean square is below a million, which is an RMS of 1000: silence and
        // faint sounds would only add random pitches.
        if (energy < frame * 1e6) continue;
        int best_lag = 0;
        double best = 0;
        // The lags cover pitches from 400 Hz down to just above 50 Hz; at a rate of 22050 they run
        // from 55 to 440 samples.
        for (int lag = rate / 400; lag < rate / 50; ++lag) {
            double a = 0, b = 0;
            for (int i = 0; i < frame; ++i) {
                a += double(s[at + i]) * s[at + i + lag];
                b += double(s[at + i + lag]) * s[at + i + lag];
            }
            // Dividing by the energy of both stretches makes the result independent of loudness,
            // with 1 for a perfect repeat. The added 1 keeps the divisor above zero when the
            // shifted stretch is silent.
            double r = a / std::sqrt(energy * b + 1);
            if (r > best) best = r, best_lag = lag;
        }
        // A weak repeat means an unvoiced frame, which is left out. A best above 0.7 also means
        // that a lag was stored, so the division is never by zero. At a rate of 22050 a lag of 100
        // gives 220.5 Hz.
        if (best > 0.7) found.push_back(double(rate) / best_lag);
    }
    if (found.empty()) return 0;
    // Only the middle element has to be in its place, so a full sort is not needed. The median
    // keeps a few frames measured an octave off from moving the result; with an even count it is
    // the upper of the two middle values.
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    return found[found.size() / 2];
}

}  // namespace

TEST(EspeakEngine, StartingTheLibraryLeavesTheLocaleAsItWasAndCzechIsStillSpoken) {
    // ctest runs each test in a process of its own: the library starts here.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // Setting the locale to "C" first gives a known state, so a change made by the library's start
    // would show in the next check. Calling setlocale with a null pointer only asks for the
    // current locale.
    prepare_espeak_library();
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    Tap tap;
    EspeakEngine engine(options(tap));
    engine.Speak("Příliš žluťoučký kůň úpěl ďábelské ódy", 0);
    ASSERT_TRUE(engine.WaitUntilDone(10000));
    EXPECT_GT(tap.size(), 22050u);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

TEST(EspeakEngine, SpeaksTheFourLanguagesWithTheirOwnVoices) {
    struct Case {
        const char* language;
        const char* text;
        const char* language_id;  // in the default voice's Language attribute
    } cases[] = {
        {"cs", "Dobrý den, tady je Vontra.", "405"},
        {"en", "Good morning, this is Vontra.", "409"},
        {"sk", "Dobrý deň, tu je Vontra.", "41B"},
        {"es", "Buenos días, aquí está Vontra.", "40A"},
    };
    for (const auto& c : cases) {
        Tap tap;
        EspeakEngine engine(options(tap, c.language));
        auto language = engine.Voice().GetAttribute("Language").value_or("");
        // The identifier is searched for anywhere in the attribute, so the attribute may hold
        // other text around it.
        EXPECT_NE(language.find(c.language_id), std::string::npos) << c.language << ": " << language;
        engine.Speak(c.text, speak_flags::purge + speak_flags::plain);  // synchronous
        EXPECT_EQ(engine.RunningState(), running_state::done);
        auto samples = tap.take();
        // At least half a second of audible speech.
        EXPECT_GT(samples.size(), size_t(engine.sample_rate() / 2)) << c.language;
        // The length alone would also be met by silence, so the loudness is checked as well.
        EXPECT_GT(rms(samples), 300.0) << c.language;
    }
}

TEST(EspeakEngine, PitchMarkupMovesThePitch) {
    Tap tap;
    EspeakEngine engine(options(tap, "en"));
    auto f0_at = [&](int absmiddle) {
        engine.Speak("<speak version=\"1.0\"><pitch absmiddle=\"" + std::to_string(absmiddle) +
                         "\">Hello there, how are you today, my friend?</pitch></speak>",
                     speak_flags::purge + speak_flags::markup);
        // Without the asynchronous flag the utterance is complete when Speak returns, so the
        // samples can be taken at once. Taking them also empties the tap for the next pitch.
        return median_f0(tap.take(), engine.sample_rate());
    };
    // The same sentence is spoken at both ends and in the middle of the pitch scale. Each step
    // must raise the median by more than 15 percent, so high has to lie over 1.32 times above low.
    double low = f0_at(-10), mid = f0_at(0), high = f0_at(10);
    EXPECT_GT(mid, low * 1.15) << low << " " << mid;
    EXPECT_GT(high, mid * 1.15) << mid << " " << high;
}

TEST(EspeakEngine, MarkupPausesAndPlainTextAreSpokenAsMeant) {
    Tap tap;
    EspeakEngine engine(options(tap, "en"));
    engine.Speak("<speak>one two</speak>", speak_flags::purge + speak_flags::markup);
    // The length of the same two words without a break is the measure for the second utterance.
    // The break asks for 600 ms and the check demands more than 500 ms extra, which leaves some
    // room for differences in how the words are joined.
    size_t without = tap.take().size();
    engine.Speak(R"(<speak>one<break time="600ms"/>two</speak>)", speak_flags::purge + speak_flags::markup);
    size_t with = tap.take().size();
    EXPECT_GT(with, without + size_t(engine.sample_rate() / 2));  // the pause is heard

    // Plain text is not read as markup: the tag's letters are spoken.
    engine.Speak("<b>", speak_flags::purge + speak_flags::plain);
    EXPECT_GT(tap.take().size(), size_t(engine.sample_rate() / 10));
}

// The silence espeak-ng opens an utterance with, a first plosive's closure
// included, is not heard: a letter's sound starts at its first sample, at
// every rate and pitch. A pause the text asks for at the start stays.
TEST(EspeakEngine, SpeechStartsAtTheFirstSampleUnlessThePauseIsAskedFor) {
    auto leading_zeros_ms = [](const std::vector<int16_t>& s, int rate) {
        size_t i = 0;
        while (i < s.size() && s[i] == 0) ++i;
        // Output that is silent throughout, or empty, gives -1 instead of a length. That fails
        // both the check for exactly 0 and the one for more than 40 ms, so a mute engine cannot
        // pass. Otherwise 441 zeros at a rate of 22050 are 20 ms.
        return i == s.size() ? -1.0 : i * 1000.0 / rate;
    };
    struct Case {
        const char* language;
        int rate;
        const char* text;
    };
    const Case cases[] = {
        {"en", 0, "P"},
        {"en", -10, R"(<pitch absmiddle="3">T</pitch>)"},
        {"cs", 10, "K"},
        {"sk", 0, R"(<pitch absmiddle="-2">PRINT</pitch>)"},
        {"en", 0, "The program has ended."},
    };
    for (const auto& c : cases) {
        Tap tap;
        EspeakEngine engine(options(tap, c.language));
        engine.SetRate(c.rate);
        // The flags name neither plain text nor markup, while the cases hold both kinds, so the
        // engine has to tell them apart by the text itself.
        engine.Speak(c.text, speak_flags::purge);
        auto samples = tap.take();
        EXPECT_EQ(leading_zeros_ms(samples, engine.sample_rate()), 0.0) << c.text;
        EXPECT_GT(samples.size(), size_t(engine.sample_rate() / 10)) << c.text;  // the rest is all there
    }

    Tap tap;
    EspeakEngine engine(options(tap, "en"));
    engine.Speak(R"(<speak><break time="300ms"/>P</speak>)", speak_flags::purge);
    EXPECT_GT(leading_zeros_ms(tap.take(), engine.sample_rate()), 40.0);
}

TEST(EspeakEngine, RateAndVolumeShapeTheSamples) {
    Tap tap;
    EspeakEngine engine(options(tap, "en"));
    const char* text = "The quick brown fox jumps over the lazy dog.";
    engine.SetRate(-10);
    engine.Speak(text, speak_flags::purge + speak_flags::plain);
    size_t slow = tap.take().size();
    engine.SetRate(10);
    engine.Speak(text, speak_flags::purge + speak_flags::plain);
    size_t fast = tap.take().size();
    // The same text is spoken at the two ends of the rate scale, and the slow one must take more
    // than twice as many samples.
    EXPECT_GT(slow, fast * 2);

    engine.SetRate(0);
    engine.SetVolume(0);
    engine.Speak(text, speak_flags::purge + speak_flags::plain);
    auto muted = tap.take();
    // Volume 0 has to zero the samples and not drop them, so that a muted utterance still takes
    // its time.
    EXPECT_GT(muted.size(), size_t(engine.sample_rate()));  // still its full length
    EXPECT_EQ(rms(muted), 0.0);

    // Each value lies one step outside its range: the rates used above go down to -10, and a
    // volume of 100 is the highest allowed.
    EXPECT_THROW(engine.SetRate(-11), SpeechEngineError);
    EXPECT_THROW(engine.SetVolume(101), SpeechEngineError);
    EXPECT_THROW(engine.SetVoice(VoiceToken{"no/such", "Nobody", "Nobody", ""}), SpeechEngineError);
}

TEST(EspeakEngine, ListsVoicesAndFindsThemByName) {
    Tap tap;
    EspeakEngine engine(options(tap));
    auto all = engine.GetVoices();
    EXPECT_GT(all.size(), 4u);
    for (const char* name : {"Czech", "Slovak"}) {
        auto found = engine.GetVoices(std::string("Name=") + name);
        // Each name has to give exactly one voice, so a filter that also returned variants or near
        // matches would fail here.
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0].GetDescription(), name);
        EXPECT_EQ(found[0].GetAttribute("Name"), name);
    }
    EXPECT_TRUE(engine.GetVoices("Name=No such voice").empty());
    EXPECT_FALSE(engine.GetVoices("Language=41B").empty());
}

TEST(EspeakEngine, CutStopsSynthesisAndTheRunningState) {
    Tap tap;
    EspeakEngine engine(options(tap, "en", Pace::real_time));
    std::string long_text;
    for (int i = 0; i < 20; ++i) long_text += "This sentence is here to make a long utterance. ";
    // The returned stream number is kept, because the cutting call below has to get the next one
    // although it has no text to speak.
    long stream = engine.Speak(long_text, speak_flags::asynchronous + speak_flags::purge + speak_flags::plain);
    EXPECT_EQ(engine.RunningState(), running_state::speaking);
    EXPECT_FALSE(engine.WaitUntilDone(150));  // played in real time, so still speaking
    EXPECT_GT(tap.size(), 0u);

    EXPECT_EQ(engine.Speak("", speak_flags::purge), stream + 1);
    EXPECT_TRUE(engine.WaitUntilDone(100));
    EXPECT_EQ(engine.RunningState(), running_state::done);
    size_t after_cut = tap.size();
    // About 150 ms have been played by now. Less than a second of samples shows that synthesis
    // waits for the output and does not run through all twenty sentences.
    EXPECT_LT(after_cut, size_t(engine.sample_rate()));  // synthesis stayed a short way ahead
    // Nothing more is synthesised for the cut utterance (but the block in hand).
    std::this_thread::sleep_for(50ms);
    // The tap is not emptied in this test, so its size only grows and the unsigned difference
    // cannot wrap.
    EXPECT_LE(tap.size() - after_cut, 1200u);
}

TEST(EspeakEngine, ASecondEngineNeitherCutsNorWaitsForTheFirst) {
    Tap tap, other_tap;
    EspeakEngine first(options(tap, "en", Pace::real_time));
    first.Speak("A sentence that takes its time to be spoken.",
                speak_flags::asynchronous + speak_flags::purge + speak_flags::plain);
    {
        // Like the voice choice at start-up: a voice object of its own, only to look at the voices.
        EspeakEngine second(options(other_tap, "sk"));
        EXPECT_EQ(second.RunningState(), running_state::done);
        EXPECT_EQ(second.Voice().GetDescription(), "Slovak");
    }
    EXPECT_EQ(first.RunningState(), running_state::speaking);
    first.Speak("", speak_flags::purge);
    EXPECT_EQ(first.RunningState(), running_state::done);
}

TEST(EspeakEngine, PlaysOnTheAudioDeviceAndIsCutThere) {
    // Has to happen before the device is opened, since SDL reads the driver from the environment
    // when its audio starts. A driver that is already set is kept.
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = std::make_shared<AudioDevice>();
    ASSERT_TRUE(device->open()) << device->open_error();
    // The device's own view: the first buffer that carries sound, and the
    // first silent one after the cut.
    auto sounding = std::make_shared<Event>(), silent = std::make_shared<Event>();
    std::atomic<bool> cut{false};
    device->set_output_monitor([=, &cut](const int16_t* out, int frames) {
        bool any = std::any_of(out, out + frames * 2, [](int16_t v) { return v != 0; });
        if (any) sounding->set();
        // Silence counts only once cut is set, because the buffers before the first sound are
        // silent too.
        if (!any && cut) silent->set();
    });
    {
        EspeakEngine::Options o;
        o.default_language = "en";
        o.make_output = device_speech_output(device);
        EspeakEngine engine(o);
        auto t0 = std::chrono::steady_clock::now();
        engine.Speak("This text is played through the audio device for a while.",
                     speak_flags::asynchronous + speak_flags::purge + speak_flags::plain);
        ASSERT_TRUE(sounding->wait_for(1s));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
        EXPECT_FALSE(engine.WaitUntilDone(100));

        t0 = std::chrono::steady_clock::now();
        // Set before the cutting call, so that the first silent buffer after it is not missed by
        // the monitor.
        cut = true;
        engine.Speak("", speak_flags::purge);
        // A wait of 0 ms allows no time at all: the engine must already count as done when the
        // cutting Speak returns, even if the device still has a buffer to play.
        EXPECT_TRUE(engine.WaitUntilDone(0));
        ASSERT_TRUE(silent->wait_for(1s));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);
    }
    device->set_output_monitor(nullptr);
}
