// How soon sounds reach the audio device: from putting a message on
// sound_queue to the first device buffer that carries the sound, and from
// cutting a speech stream to the first silent buffer. The time of a buffer
// is when the mixer fills it, which is when the device starts playing it.
// Runs on the driver SDL_AUDIODRIVER names (dummy when unset).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio_device.h"
#include "speech/sound_worker.h"

namespace {

using namespace vontra;
using Clk = std::chrono::steady_clock;

int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clk::now().time_since_epoch()).count(); }

std::shared_ptr<AudioDevice> open_device(benchmark::State& state, AudioDevice::Options options = {}) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = std::make_shared<AudioDevice>(options);
    if (!audio->open()) state.SkipWithError(("no audio device: " + audio->open_error()).c_str());
    return audio;
}

void report(benchmark::State& state, const std::vector<double>& ms) {
    if (ms.empty()) return;
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
}

// Latency of a sound message that the worker plays: the interface click
// (with its speech cut and 5 ms pause) or a tone. After silence: each one
// waits until the device has let the sound card go, so that the sound
// takes it again first.
void latency_of(benchmark::State& state, const std::function<SoundMessage(EventPtr)>& make,
                bool after_silence = false) {
    AudioDevice::Options options;
    if (after_silence) options.sleep_after_silence = std::chrono::milliseconds(20);
    auto audio = open_device(state, options);
    if (!audio->is_open()) return;
    std::atomic<int64_t> heard{0};
    audio->set_output_monitor([&](const int16_t* out, int frames) {
        if (heard.load() != 0) return;
        for (int i = 0; i < frames * 2; ++i)
            if (out[i] != 0) {
                heard = now_ns();
                return;
            }
    });
    SoundWorker::Dependencies d;
    d.audio_device = audio;
    d.sounds_directory = std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds";
    d.sound_queue = std::make_shared<SoundQueue>();
    SoundWorker worker(d);
    worker.start();
    std::vector<double> ms;
    for (auto _ : state) {
        if (after_silence) {
            state.PauseTiming();
            while (!audio->is_sleeping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state.ResumeTiming();
        }
        heard = 0;
        auto done = make_event();
        const int64_t t0 = now_ns();
        d.sound_queue->put(make(done));
        done->wait_for(std::chrono::seconds(2));
        const double seconds = heard ? static_cast<double>(heard - t0) / 1e9 : 2.0;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    worker.stop();
    report(state, ms);
}

SoundMessage interface_click(EventPtr e) { return msg::CLICK{2, std::nullopt, std::move(e)}; }

void BM_InterfaceClickLatency(benchmark::State& state) { latency_of(state, interface_click); }
BENCHMARK(BM_InterfaceClickLatency)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_InterfaceClickLatencyAfterSilence(benchmark::State& state) { latency_of(state, interface_click, true); }
BENCHMARK(BM_InterfaceClickLatencyAfterSilence)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ToneLatency(benchmark::State& state) {
    latency_of(state, [](EventPtr e) { return msg::SOUND{{{290}, 30, 5}, e}; });
}
BENCHMARK(BM_ToneLatency)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// From PcmStream::clear() (the speech engine's cut) to the first silent buffer.
void BM_SpeechStreamCutLatency(benchmark::State& state) {
    auto audio = open_device(state);
    if (!audio->is_open()) return;
    std::atomic<int64_t> cut_at{0}, silent{0};
    std::atomic<bool> sounding{false};
    audio->set_output_monitor([&](const int16_t* out, int frames) {
        bool any = false;
        for (int i = 0; i < frames * 2 && !any; ++i) any = out[i] != 0;
        sounding = any;
        if (!any && cut_at.load() != 0 && silent.load() == 0) silent = now_ns();
    });
    auto stream = audio->open_stream(22050, 1);
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1) + 9000);
    std::vector<double> ms;
    for (auto _ : state) {
        cut_at = 0;
        silent = 0;
        stream->write(tone.data(), tone.size());
        const auto t_start = Clk::now();
        while (!sounding && Clk::now() - t_start < std::chrono::seconds(1)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (ms.size() * 1370) % 11000));  // anywhere in a buffer
        cut_at = now_ns();
        stream->clear();
        while (silent == 0 && Clk::now() - t_start < std::chrono::seconds(2)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds = silent ? static_cast<double>(silent - cut_at) / 1e9 : 2.0;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_SpeechStreamCutLatency)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
