/*
 * Drives the mixer by hand, with no audio device: each test builds a mixer, starts samples or a
 * PCM stream on it, pulls a number of frames and compares the result with exact values. The
 * samples put the same value on left and right, so most checks look at the left channel alone.
 * Mixing is what moves time on, so the order of play, mix, halt and clear calls in a test is its
 * timeline, and a channel's state is read between two pulls.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace vontra {
namespace {

constexpr AudioFormat kStereo{44100, 2};

// A stereo sample whose left and right hold the given values.
SamplePtr stereo_sample(const std::vector<int16_t>& mono) {
    SampleData d{kStereo.rate, 2, {}};
    for (int16_t v : mono) {
        d.samples.push_back(v);
        d.samples.push_back(v);
    }
    return std::make_shared<Sample>(std::move(d));
}

std::vector<int16_t> left_channel(const std::vector<int16_t>& out) {
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
}

std::vector<int16_t> mix(AudioMixer& m, int frames) {
    // The buffer starts out as 12345, not zero, so a frame the mixer leaves unwritten cannot pass
    // for silence.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    m.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, PlaysOnceThenFreesTheChannel) {
    AudioMixer m(kStereo, 2);
    auto ch = m.play(stereo_sample({100, 200, 300}), false);
    ASSERT_TRUE(ch);
    EXPECT_TRUE(m.is_playing(*ch));
    EXPECT_EQ(left_channel(mix(m, 5)), (std::vector<int16_t>{100, 200, 300, 0, 0}));
    EXPECT_FALSE(m.is_playing(*ch));
    EXPECT_EQ(m.playing_channels(), 0);
}

TEST(AudioMixer, LoopRepeatsTheSampleExactlyAfterTheFadeIn) {
    AudioMixer m(kStereo, 1);
    std::vector<int16_t> period = {0, 1000, 2000, 1000, 0, -1000, -2000, -1000};
    m.play(stereo_sample(period), true);
    const int fade = static_cast<int>(std::lround(kStereo.rate * AudioMixer::kReleaseSeconds));
    // After the fade come 40 whole rounds of the 8-frame period, so an error at the loop's seam
    // would show up many times.
    auto out = left_channel(mix(m, fade + 8 * 40));
    // After the fade-in every frame is the sample's frame at that place in the loop.
    for (size_t i = static_cast<size_t>(fade) + 8; i < out.size(); ++i) ASSERT_EQ(out[i], period[i % 8]) << i;
    // The fade-in rises from silence without a step.
    EXPECT_EQ(out[0], 0);
}

TEST(AudioMixer, HaltFadesOutWithoutAStepAndFreesTheChannels) {
    AudioMixer m(kStereo, 2);
    m.play(stereo_sample(std::vector<int16_t>(1000, 20000)), false);
    // Ten frames are played first, so the halt comes while the sample sounds at 20000. With the
    // 200 frames mixed later only 210 of its 1000 are used, so the silence at the end comes from
    // the fade and not from the sample running out.
    mix(m, 10);
    m.halt_all();
    EXPECT_EQ(m.playing_channels(), 0);  // halted at once for the caller
    auto out = left_channel(mix(m, 200));
    const int fade = static_cast<int>(std::lround(kStereo.rate * AudioMixer::kReleaseSeconds));
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(std::abs(out[i] - out[i - 1]), 20000 / fade + 2) << i;
    EXPECT_EQ(out.back(), 0);
    // Both channels are free again.
    EXPECT_TRUE(m.play(stereo_sample({1}), false));
    EXPECT_TRUE(m.play(stereo_sample({1}), false));
}

TEST(AudioMixer, NoFreeChannelMeansNoPlay) {
    AudioMixer m(kStereo, 2);
    EXPECT_EQ(m.play(stereo_sample({1, 2}), true), 0);
    EXPECT_EQ(m.play(stereo_sample({1, 2}), true), 1);
    EXPECT_FALSE(m.play(stereo_sample({1, 2}), true));
}

TEST(AudioMixer, VolumeScalesAndSumsClip) {
    AudioMixer m(kStereo, 3);
    auto half = stereo_sample({10000, 30000});
    half->set_volume(0.5);
    auto full = stereo_sample({0, 30000});
    m.play(half, false);
    m.play(full, false);
    // The first frame is 10000 * 0.5 + 0 = 5000.
    auto out = left_channel(mix(m, 2));
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[1], 32767);  // 15000 + 30000 clipped
    // Volume levels outside 0..1 are clamped, NaN is silent.
    half->set_volume(7.0);
    EXPECT_EQ(half->volume(), 1.0);
    half->set_volume(std::nan(""));
    EXPECT_EQ(half->volume(), 0.0);
}

TEST(AudioMixer, AdvanceMovesOnWithoutOutput) {
    AudioMixer m(kStereo, 2);
    auto once = m.play(stereo_sample(std::vector<int16_t>(100, 1)), false);
    auto loop = m.play(stereo_sample(std::vector<int16_t>(100, 1)), true);
    // After 99 of the 100 frames one is still to come, so the channel counts as playing; the next
    // single frame frees it.
    m.advance(99);
    EXPECT_TRUE(m.is_playing(*once));
    m.advance(1);
    EXPECT_FALSE(m.is_playing(*once));
    // A billion frames are ten million rounds of the 100-frame loop, which must leave it playing.
    m.advance(1'000'000'000);
    EXPECT_TRUE(m.is_playing(*loop));
}

TEST(PcmStream, ResamplesMonoToTheDeviceAndCountsWhatIsLeft) {
    AudioMixer m(kStereo, 1);
    auto s = m.open_stream(22050, 1);
    std::vector<int16_t> pcm = {0, 1000, 2000, 3000};
    s->write(pcm.data(), pcm.size());
    EXPECT_EQ(s->pending_frames(), 4u);
    auto out = mix(m, 4);
    // Twice the rate: every other device frame lies between two source frames.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500}));
    // Four device frames at half the source's step stand at source places 0, 0.5, 1 and 1.5. The
    // next one is 2, so two of the four source frames remain.
    EXPECT_EQ(s->pending_frames(), 2u);
    mix(m, 4);
    EXPECT_EQ(s->pending_frames(), 0u);
    EXPECT_TRUE(s->wait_drained(std::chrono::milliseconds(0)));
}

TEST(PcmStream, ClearCutsAtTheNextBufferAndLeavesSampleChannelsAlone) {
    AudioMixer m(kStereo, 1);
    auto s = m.open_stream(44100, 2);
    std::vector<int16_t> pcm(2000, 700);
    s->write(pcm.data(), 1000);
    m.play(stereo_sample(std::vector<int16_t>(100, 5)), false);
    // The stream's 700 and the sample's 5 add up although the mixer has one channel: a stream
    // takes none of the sample channels.
    EXPECT_EQ(left_channel(mix(m, 1))[0], 705);
    s->clear();
    EXPECT_EQ(s->pending_frames(), 0u);
    EXPECT_EQ(left_channel(mix(m, 1))[0], 5);
    // Halting the sample channels does not cut the stream.
    s->write(pcm.data(), 1000);
    m.halt_all();
    // These 200 frames let the halted sample fade out, so the next frame holds the stream's 700
    // alone.
    mix(m, 200);
    EXPECT_EQ(left_channel(mix(m, 1))[0], 700);
}

}  // namespace
}  // namespace vontra
