/*
 * Runs the audio device through opening, playing, sleeping in silence, working without a sound
 * card and loading samples. Two tests measure or wait in real time on an opened device; the one
 * without a card moves a ManualClock by hand and so needs no waiting. Sounds go through play,
 * which returns a channel to ask about, and speech goes through a stream that reports what is
 * still pending.
 */
#include "platform/audio_device.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vontra {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The value is copied before setenv runs, since that call may replace the storage getenv
        // points to.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty if the variable did not exist, which is not the same as an empty value: the destructor
    // then removes it instead of setting it.
    std::optional<std::string> old_;
};

std::filesystem::path sounds() { return std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds"; }

TEST(AudioDevice, OpensOnTheDummyDriverOnceAndCloses) {
    AudioDevice first;
    ASSERT_TRUE(first.open()) << first.open_error();
    EXPECT_TRUE(first.is_open());
    AudioDevice second;
    // Only one device can be open at a time. The refused one stays usable and opens once the first
    // is closed.
    EXPECT_FALSE(second.open());
    EXPECT_FALSE(second.open_error().empty());
    first.close();
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.open()) << second.open_error();
}

TEST(AudioDevice, PlaysThroughTheSoundCardForTheSamplesLength) {
    AudioDevice dev;
    ASSERT_TRUE(dev.open()) << dev.open_error();
    auto beep = dev.load_wav(sounds() / "beep.wav");
    const auto start = std::chrono::steady_clock::now();
    auto ch = dev.play(beep, false);
    ASSERT_TRUE(ch);
    testing::wait_until([&] { return !dev.is_playing(*ch); });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, beep->seconds() * 1000 - 15);  // the mixer runs up to a buffer ahead
    EXPECT_LT(ms, beep->seconds() * 1000 + 250);
}

TEST(AudioDevice, LetsTheSoundCardGoInSilenceAndTakesItAgainForSoundAndSpeech) {
    AudioDevice::Options options;
    options.sleep_after_silence = 50ms;
    AudioDevice dev(options);
    ASSERT_TRUE(dev.open()) << dev.open_error();
    auto beep = dev.load_wav(sounds() / "beep.wav");
    std::atomic<int> heard{0};
    // Counts calls that contain sound, not samples: it returns at the first non-zero value. There
    // are two interleaved channels, hence frames * 2.
    dev.set_output_monitor([&](const int16_t* out, int frames) {
        for (int i = 0; i < frames * 2; ++i)
            if (out[i] != 0) {
                ++heard;
                return;
            }
    });
    ASSERT_TRUE(testing::wait_until([&] { return dev.is_sleeping(); }));
    EXPECT_TRUE(dev.is_open());

    // A sound takes the card again and is heard to its end.
    auto ch = dev.play(beep, false);
    ASSERT_TRUE(ch);
    // There is no wait before this check, so play itself must have woken the device by the time it
    // returns.
    EXPECT_FALSE(dev.is_sleeping());
    EXPECT_TRUE(testing::wait_until([&] { return !dev.is_playing(*ch); }));
    EXPECT_GT(heard, 0);

    // So does speech written to a stream.
    ASSERT_TRUE(testing::wait_until([&] { return dev.is_sleeping(); }));
    auto stream = dev.open_stream(22050, 1);
    // 2205 frames at 22050 per second last a tenth of a second, well within the two seconds
    // allowed for draining.
    const std::vector<int16_t> pcm(2205, 5000);
    stream->write(pcm.data(), pcm.size());
    EXPECT_FALSE(dev.is_sleeping());
    EXPECT_TRUE(stream->wait_drained(2s));

    // Closing is tried from the sleeping state, where it must clear both flags and still allow a
    // new open.
    ASSERT_TRUE(testing::wait_until([&] { return dev.is_sleeping(); }));
    dev.close();
    EXPECT_FALSE(dev.is_open());
    EXPECT_FALSE(dev.is_sleeping());
    EXPECT_TRUE(dev.open()) << dev.open_error();
}

TEST(AudioDevice, WithoutASoundCardEverythingStillTakesItsTime) {
    // Must be set before open, which is when the driver is chosen; a name SDL does not know makes
    // it fail.
    ScopedEnv no_card("SDL_AUDIODRIVER", "no-such-driver");
    auto clock = std::make_shared<ManualClock>();
    AudioDevice dev(AudioDevice::Options{}, clock);
    EXPECT_FALSE(dev.open());
    EXPECT_FALSE(dev.open_error().empty());
    EXPECT_FALSE(dev.is_open());

    auto beep = dev.load_wav(sounds() / "beep.wav");
    auto ch = dev.play(beep, false);
    ASSERT_TRUE(ch);
    // Stops one millisecond before the end of the sample; the next step of two goes one past it.
    clock->advance(std::chrono::microseconds(static_cast<long>(beep->seconds() * 1e6)) - 1ms);
    EXPECT_TRUE(dev.is_playing(*ch));
    clock->advance(2ms);
    EXPECT_FALSE(dev.is_playing(*ch));

    // A speech stream drains in real time too: 22050 frames are one second.
    auto stream = dev.open_stream(22050, 1);
    std::vector<int16_t> pcm(22050, 1);
    stream->write(pcm.data(), pcm.size());
    clock->advance(500ms);
    // After half a second 22050 - 11025 frames are left, give or take two for rounding.
    EXPECT_NEAR(static_cast<double>(stream->pending_frames()), 11025.0, 2.0);
    clock->advance(501ms);
    EXPECT_EQ(stream->pending_frames(), 0u);
}

TEST(AudioDevice, LoadingReportsMissingAndBrokenFiles) {
    AudioDevice dev;
    EXPECT_THROW(dev.load_wav(sounds() / "no-such.wav"), AudioError);
    const auto broken = std::filesystem::temp_directory_path() / ("vontra-broken-" + std::to_string(getpid()) + ".wav");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // load_wav reads them. The process id in the name keeps parallel runs apart.
    std::ofstream(broken) << "RIFF, but not really a wave file";
    EXPECT_THROW(dev.load_wav(broken), AudioError);
    std::filesystem::remove(broken);
}

TEST(AudioDevice, LoadsToTheDeviceFormatAndMakesSamplesFromFrames) {
    // The device is never opened here: loading and converting do not depend on it.
    AudioDevice dev;
    auto s = dev.load_wav(sounds() / "snd0.wav");  // a mono file
    EXPECT_EQ(s->data().channels, 2);
    EXPECT_EQ(s->data().rate, 44100);
    EXPECT_EQ(s->frames(), 2205u);

    auto mono = dev.make_sample(SampleData{44100, 1, {1, 2, 3}});
    // Each mono value is doubled for left and right. Unlike load_wav, make_sample refuses a rate
    // of 8000, and it refuses empty data too.
    EXPECT_EQ(mono->data().samples, (std::vector<int16_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_THROW(dev.make_sample(SampleData{44100, 2, {}}), AudioError);
    EXPECT_THROW(dev.make_sample(SampleData{8000, 2, {1, 1}}), AudioError);
}

}  // namespace
}  // namespace vontra
