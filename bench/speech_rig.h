// The speech worker on espeak-ng and the audio device, with a monitor of
// what the device plays: the rig of the benchmarks that time speech to its
// first sample. Runs on the driver SDL_AUDIODRIVER names (dummy when unset).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/espeak_engine.h"
#include "speech/speech_worker.h"

namespace vontra::bench {

using Clk = std::chrono::steady_clock;

// The speech worker on espeak-ng and the device, and what the device hears.
struct SpeechRig {
    std::shared_ptr<AudioDevice> audio = std::make_shared<AudioDevice>();
    std::shared_ptr<TtsQueue> queue = std::make_shared<TtsQueue>();
    EventPtr interrupt = make_event();
    std::unique_ptr<SpeechWorker> worker;
    std::atomic<bool> sounding{false};
    std::atomic<int64_t> first_sound_ns{0}, first_silence_ns{0};
    std::atomic<bool> watch_sound{false}, watch_silence{false};

    static int64_t now_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clk::now().time_since_epoch()).count();
    }

    bool start(benchmark::State& state) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!audio->open()) {
            state.SkipWithError(("no audio device: " + audio->open_error()).c_str());
            return false;
        }
        audio->set_output_monitor([this](const int16_t* out, int frames) {
            bool any = std::any_of(out, out + frames * audio->format().channels, [](int16_t v) { return v != 0; });
            sounding = any;
            if (any && watch_sound.exchange(false)) first_sound_ns = now_ns();
            if (!any && watch_silence.exchange(false)) first_silence_ns = now_ns();
        });
        SpeechWorker::Dependencies d;
        d.tts_queue = queue;
        d.tts_interrupt_event = interrupt;
        d.make_speaker = [device = audio] {
            EspeakEngine::Options o;
            o.default_language = "en";
            o.make_output = device_speech_output(device);
            return std::unique_ptr<SpeechEngine>(std::make_unique<EspeakEngine>(o));
        };
        worker = std::make_unique<SpeechWorker>(std::move(d));
        worker->start();
        // The first utterance loads the voice; it is not measured.
        auto warm = make_event();
        queue->put(msg::SPEAK_BLOCKING{"Ready.", 56, warm});
        warm->wait_for(std::chrono::seconds(5));
        return true;
    }

    ~SpeechRig() {
        if (worker) worker->stop();
        audio->set_output_monitor(nullptr);
    }

    // Waits until `flag` holds, at most `limit`.
    template <typename F>
    static bool wait_until(F flag, std::chrono::milliseconds limit) {
        auto end = Clk::now() + limit;
        while (!flag()) {
            if (Clk::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    void silence() {
        queue->put(msg::INTERRUPT{});
        queue->join_for(std::chrono::seconds(2));
        wait_until([&] { return !sounding.load(); }, std::chrono::milliseconds(500));
    }
};

// The mean, the 95th percentile and the largest of the times, as counters.
inline void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
}

}  // namespace vontra::bench
