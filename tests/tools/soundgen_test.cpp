/*
 * Checks the generated sounds from two sides: the WAV files in the program folder must load with
 * the frame counts the generator gives, and the generator's samples must meet limits on pitch,
 * length, loudness and smoothness. The looped waveforms are judged by their spectrum, the one-shot
 * sounds by their edges and steps. Both helpers work on raw 16-bit samples, and the tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/audio_device.h"
#include "tools/soundgen/sounds.h"

namespace vontra {
namespace {

using soundgen::kWaveformFrames;
using soundgen::kWaveformPeriods;

double peak(const std::vector<int16_t>& x) {
    int m = 0;
    for (int16_t v : x) m = std::max(m, std::abs(static_cast<int>(v)));
    // A sample of -32768 gives slightly more than 1.0.
    return m / 32767.0;
}

// Energy of DFT bin k over the whole buffer.
double bin_energy(const std::vector<int16_t>& x, int k) {
    // Correlating with both cosine and sine makes the result independent of phase. It is not
    // normalised, so only ratios between bins of the same buffer mean anything.
    double re = 0, im = 0;
    const double w = 2 * M_PI * k / static_cast<double>(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        re += x[n] * std::cos(w * static_cast<double>(n));
        im -= x[n] * std::sin(w * static_cast<double>(n));
    }
    return re * re + im * im;
}

TEST(GeneratedSounds, TheFolderHoldsEveryFileAndEachLoads) {
    const auto dir = std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds";
    AudioDevice device;
    std::set<std::string> names;
    for (const auto& s : soundgen::all_sounds()) {
        names.insert(s.file_name);
        auto sample = device.load_wav(dir / s.file_name);
        EXPECT_EQ(sample->frames(), s.samples.size()) << s.file_name;
    }
    std::set<std::string> expected = {"beep.wav", "eletter.wav", "ecapital.wav", "enumber.wav", "esign.wav", "menu.wav"};
    for (int n = 0; n <= 19; ++n) expected.insert("click" + std::to_string(n) + ".wav");
    for (int n = 0; n <= 9; ++n) expected.insert("snd" + std::to_string(n) + ".wav");
    // Comparing whole sets catches an extra name as well as a missing one: 6 + 20 + 10 = 36.
    EXPECT_EQ(names, expected);
}

TEST(GeneratedSounds, WaveformsAre440HzAndLoopWithoutASeam) {
    for (int shape = 0; shape <= 9; ++shape) {
        const auto x = soundgen::waveform(shape);
        ASSERT_EQ(x.size(), static_cast<size_t>(kWaveformFrames));
        // All energy sits on the harmonics of 440 Hz, i.e. on whole numbers of
        // periods over the loop: the loop's end runs on into its start.
        double total = 0, off_harmonic = 0;
        for (int k = 1; k <= 300; ++k) {
            const double e = bin_energy(x, k);
            total += e;
            // Harmonic h completes h * kWaveformPeriods cycles over the loop, so it falls on a
            // multiple of that bin.
            if (k % kWaveformPeriods != 0) off_harmonic += e;
        }
        EXPECT_LT(off_harmonic, total * 1e-6) << shape;
        // Shape 8 has the weakest fundamental for its overtones: 0.25 of 1.59 in squared
        // amplitudes, about 16%.
        EXPECT_GT(bin_energy(x, kWaveformPeriods), total * 0.05) << shape;  // the fundamental is there
        EXPECT_EQ(x.front(), 0) << shape;
        EXPECT_LE(peak(x), soundgen::kWaveformPeak + 0.001) << shape;
    }
}

TEST(GeneratedSounds, OneShotSoundsAreShortSoftAndStartAndEndInSilence) {
    // The first matching prefix wins, so click2.wav must stand before the general click entry.
    struct Limit {
        std::string prefix;
        double max_ms;
    } limits[] = {{"click2.wav", 15}, {"click", 100}, {"beep", 200}, {"e", 80}, {"menu", 400}};
    std::set<std::vector<int16_t>> distinct;
    for (const auto& s : soundgen::all_sounds()) {
        // Inserted before the skip below, so the looped waveforms count as distinct sounds too.
        distinct.insert(s.samples);
        if (s.file_name.rfind("snd", 0) == 0) continue;
        const double ms = s.samples.size() * 1000.0 / soundgen::kRate;
        for (const auto& l : limits) {
            if (s.file_name.rfind(l.prefix, 0) == 0) {
                EXPECT_LE(ms, l.max_ms) << s.file_name;
                break;
            }
        }
        EXPECT_EQ(s.samples.front(), 0) << s.file_name;
        EXPECT_EQ(s.samples.back(), 0) << s.file_name;
        // The loudest clicks are normalised to 0.50; the margin leaves room for rounding.
        EXPECT_LE(peak(s.samples), 0.51) << s.file_name;
        // No jump anywhere near full scale: soft edges inside too.
        int step = 0;
        for (size_t i = 1; i < s.samples.size(); ++i) step = std::max(step, std::abs(s.samples[i] - s.samples[i - 1]));
        EXPECT_LT(step / 32767.0, 0.4) << s.file_name;
    }
    EXPECT_EQ(distinct.size(), soundgen::all_sounds().size());  // each sound its own
}

}  // namespace
}  // namespace vontra
