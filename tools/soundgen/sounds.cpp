#include "tools/soundgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vontra::soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double seconds_of(int frame) { return static_cast<double>(frame) / kRate; }
int frames_of(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

std::vector<int16_t> to_pcm(const std::vector<double>& x) {
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double v = std::clamp(x[i], -1.0, 1.0) * 32767.0;
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// Raised-cosine rise over `frames` (0 at the first frame, 1 at the last).
double rise(int i, int frames) {
    if (frames <= 0 || i >= frames) return 1.0;
    if (i <= 0) return 0.0;
    return 0.5 - 0.5 * std::cos(kPi * i / frames);
}

// A soft start and an end that reaches exact silence: every one-shot sound
// goes through this, so none starts or stops on a step.
void shape_edges(std::vector<double>& x, double attack_s, double release_s) {
    const int n = static_cast<int>(x.size());
    const int a = std::min(n / 2, frames_of(attack_s));
    const int r = std::min(n / 2, frames_of(release_s));
    for (int i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] *= rise(i, a) * rise(n - 1 - i, r);
    }
}

// Deterministic noise (a linear congruential generator), white in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    uint32_t state_;
};

// ---- Waveforms --------------------------------------------------------------

// Harmonic amplitudes of the ten shapes (harmonic 1 first). All sine-phase,
// so every waveform starts at 0; all band-limited, so resampled tones stay
// clean over the range the program uses.
const std::vector<std::vector<double>>& shape_harmonics() {
    static const std::vector<std::vector<double>> table = {
        {1.0},                                                        // 0 pure
        {1.0, 0, -1.0 / 9, 0, 1.0 / 25, 0, -1.0 / 49},                // 1 soft triangle
        {1.0, 0.5, 0.3, 0.15, 0.08},                                  // 2 warm organ
        {1.0, 0, 0.31, 0, 0.16, 0, 0.08},                             // 3 rounded square
        {1.0, 0.48, 0.3, 0.2, 0.13, 0.08, 0.05, 0.03},                // 4 rounded saw
        {1.0, 0.15, 0.5, 0.1, 0.3, 0.05, 0.12},                       // 5 reed
        {1.0, 0.12, 0.04},                                            // 6 flute
        {1.0, 0.75, 0.55, 0.4, 0.28, 0.18, 0.1, 0.05},                // 7 brass
        {0.5, 1.0, 0.2, 0.5, 0.1, 0.2},                               // 8 nasal
        {1.0, 0, 0.7, 0, 0.5, 0, 0.35, 0, 0.22, 0, 0.12},             // 9 hollow, bright
    };
    return table;
}

// ---- Clicks -----------------------------------------------------------------

struct ClickDesign {
    double freq;          // main resonance, Hz
    double decay_ms;      // time constant of the decay
    double noise;         // share of filtered noise (texture)
    double partial_ratio; // second resonance relative to the first
    double partial_amp;
    double amp;           // peak level
};

ClickDesign click_design(int n) {
    // The interface clicks get their own character: 0 a Braille prefix
    // chord, 1 the first or last line, 2 the key click heard on every key
    // (the softest and shortest), 16 the edge of the virtual screen.
    switch (n) {
        case 0: return {1600, 3.0, 0.10, 1.5, 0.40, 0.42};
        case 1: return {520, 6.0, 0.15, 2.76, 0.35, 0.50};
        case 2: return {2300, 1.2, 0.30, 1.7, 0.30, 0.32};
        case 16: return {330, 9.0, 0.20, 2.3, 0.40, 0.50};
        default: break;
    }
    // The others spread over four octaves, alternating textures.
    const double freq = 350.0 * std::pow(2.0, n * 3.5 / 19.0);
    const double decay = 10.0 * std::sqrt(350.0 / freq);
    const double ratios[3] = {2.0, 2.76, 1.5};
    return {freq, decay, (n % 2) ? 0.25 : 0.08, ratios[n % 3], 0.3, 0.45};
}

std::vector<double> resonant_burst(const ClickDesign& d, uint32_t seed) {
    const double tau = d.decay_ms / 1000.0;
    const int n = frames_of(std::min(0.12, 7.0 * tau) + 0.002);
    std::vector<double> x(static_cast<size_t>(n));
    Noise noise(seed);
    double lp = 0.0;
    // One-pole low-pass keeps the noise near the resonance, not hissing.
    const double alpha = 1.0 - std::exp(-kTwoPi * std::min(8000.0, d.freq * 1.5) / kRate);
    for (int i = 0; i < n; ++i) {
        const double t = seconds_of(i);
        const double env = std::exp(-t / tau);
        lp += alpha * (noise.next() - lp);
        const double tone = std::sin(kTwoPi * d.freq * t) + d.partial_amp * std::sin(kTwoPi * d.freq * d.partial_ratio * t);
        x[static_cast<size_t>(i)] = env * ((1.0 - d.noise) * tone / (1.0 + d.partial_amp) + d.noise * 2.0 * lp);
    }
    shape_edges(x, 0.0004, std::min(0.004, n / 3.0 / kRate));
    return x;
}

void normalise(std::vector<double>& x, double peak) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::fabs(v));
    if (m > 0.0)
        for (double& v : x) v *= peak / m;
}

// A tone with a few harmonics, shaped by attack, exponential decay and release.
std::vector<double> tone(double freq, double seconds, std::initializer_list<double> harmonics, double decay_s,
                         double attack_s, double release_s) {
    std::vector<double> x(static_cast<size_t>(frames_of(seconds)));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = seconds_of(static_cast<int>(i));
        double v = 0.0;
        int k = 1;
        for (double a : harmonics) v += a * std::sin(kTwoPi * freq * k++ * t);
        x[i] = v * (decay_s > 0 ? std::exp(-t / decay_s) : 1.0);
    }
    shape_edges(x, attack_s, release_s);
    return x;
}

void mix_at(std::vector<double>& into, const std::vector<double>& x, double at_s) {
    const size_t off = static_cast<size_t>(frames_of(at_s));
    if (into.size() < off + x.size()) into.resize(off + x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i) into[off + i] += x[i];
}

}  // namespace

std::vector<int16_t> waveform(int shape) {
    const auto& table = shape_harmonics();
    if (shape < 0 || shape >= static_cast<int>(table.size())) throw std::out_of_range("no such waveform shape");
    std::vector<double> x(kWaveformFrames);
    for (int i = 0; i < kWaveformFrames; ++i) {
        // Phase from the frame number over the whole loop: frame
        // kWaveformFrames would be frame 0 again, exactly.
        const double phase = kTwoPi * kWaveformPeriods * i / kWaveformFrames;
        double v = 0.0;
        int k = 1;
        for (double a : table[static_cast<size_t>(shape)]) v += a * std::sin(k++ * phase);
        x[static_cast<size_t>(i)] = v;
    }
    normalise(x, kWaveformPeak);
    return to_pcm(x);
}

std::vector<int16_t> click(int number) {
    if (number < 0 || number > 19) throw std::out_of_range("no such click");
    const ClickDesign d = click_design(number);
    std::vector<double> x = resonant_burst(d, static_cast<uint32_t>(number + 1));
    normalise(x, d.amp);
    return to_pcm(x);
}

std::vector<int16_t> beep() {
    std::vector<double> x = tone(880.0, 0.14, {1.0, 0.15, 0.05}, 0.0, 0.005, 0.04);
    normalise(x, 0.4);
    return to_pcm(x);
}

std::vector<int16_t> key_echo(const std::string& name) {
    std::vector<double> x;
    if (name == "eletter") {
        x = tone(1047.0, 0.035, {1.0, 0.2}, 0.012, 0.002, 0.008);
    } else if (name == "ecapital") {
        // Two rising notes: a letter, then higher.
        mix_at(x, tone(880.0, 0.032, {1.0, 0.2}, 0.012, 0.002, 0.008), 0.0);
        mix_at(x, tone(1319.0, 0.035, {1.0, 0.2}, 0.012, 0.002, 0.008), 0.028);
    } else if (name == "enumber") {
        // Wooden: a lower note with an inharmonic partial.
        std::vector<double> w(static_cast<size_t>(frames_of(0.04)));
        for (size_t i = 0; i < w.size(); ++i) {
            const double t = seconds_of(static_cast<int>(i));
            w[i] = std::exp(-t / 0.01) * (std::sin(kTwoPi * 660.0 * t) + 0.35 * std::sin(kTwoPi * 660.0 * 2.76 * t));
        }
        shape_edges(w, 0.001, 0.008);
        x = w;
    } else if (name == "esign") {
        // A short downward glide.
        std::vector<double> g(static_cast<size_t>(frames_of(0.045)));
        double phase = 0.0;
        for (size_t i = 0; i < g.size(); ++i) {
            const double t = seconds_of(static_cast<int>(i));
            const double f = 1500.0 - (1500.0 - 900.0) * t / 0.045;
            phase += kTwoPi * f / kRate;
            g[i] = std::exp(-t / 0.015) * (std::sin(phase) + 0.15 * std::sin(2 * phase));
        }
        shape_edges(g, 0.002, 0.008);
        x = g;
    } else {
        throw std::out_of_range("no such key echo sound");
    }
    normalise(x, 0.35);
    return to_pcm(x);
}

std::vector<int16_t> menu_opening() {
    // A quick rising arpeggio of soft bell-like notes: C, E, G, C.
    std::vector<double> x;
    const double notes[4] = {523.25, 659.26, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) mix_at(x, tone(notes[i], 0.24 - 0.03 * i, {1.0, 0.3, 0.1}, 0.09, 0.003, 0.03), 0.045 * i);
    normalise(x, 0.4);
    return to_pcm(x);
}

std::vector<NamedSound> all_sounds() {
    std::vector<NamedSound> out;
    out.push_back({"beep.wav", beep()});
    for (int n = 0; n <= 19; ++n) out.push_back({"click" + std::to_string(n) + ".wav", click(n)});
    for (int s = 0; s <= 9; ++s) out.push_back({"snd" + std::to_string(s) + ".wav", waveform(s)});
    for (const char* name : {"eletter", "ecapital", "enumber", "esign"})
        out.push_back({std::string(name) + ".wav", key_echo(name)});
    out.push_back({"menu.wav", menu_opening()});
    return out;
}

}  // namespace vontra::soundgen
