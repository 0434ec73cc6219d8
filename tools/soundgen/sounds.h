// The program's sound samples, synthesised: the beep, the twenty clicks,
// the ten 440 Hz waveforms that the sound worker loops and resamples into
// tones, the four key-echo sounds and the menu's opening sound. All are
// mono 16-bit at 44.1 kHz; one-shot sounds start and end at silence with
// soft envelopes, and each waveform holds a whole number of periods so that
// its loop has no seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vontra::soundgen {

constexpr int kRate = 44100;
constexpr double kToneFrequency = 440.0;
// 2205 frames hold exactly 22 periods of 440 Hz at 44.1 kHz (50 ms).
constexpr int kWaveformFrames = 2205;
constexpr int kWaveformPeriods = 22;
// Peak of one waveform: several tones of a chord add up without clipping.
constexpr double kWaveformPeak = 0.3;

struct NamedSound {
    std::string file_name;  // "beep.wav", "click0.wav", ...
    std::vector<int16_t> samples;
};

std::vector<int16_t> waveform(int shape);  // shapes 0 to 9
std::vector<int16_t> click(int number);    // numbers 0 to 19
std::vector<int16_t> beep();
std::vector<int16_t> key_echo(const std::string& name);  // eletter, ecapital, enumber, esign
std::vector<int16_t> menu_opening();

// Every file of the Sounds folder.
std::vector<NamedSound> all_sounds();

}  // namespace vontra::soundgen
