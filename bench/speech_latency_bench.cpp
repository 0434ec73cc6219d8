// How quickly speech starts and stops, through the whole road: a message on
// tts_queue, the speech worker, espeak-ng and the audio device. Speak: from
// the put to the first device buffer that carries speech. Cut: from setting
// tts_interrupt_event during blocking speech to the first silent buffer.
// A buffer's time is when the mixer fills it, when the device starts playing
// it; the device buffer (512 frames, 11.6 ms) comes on top for the ear.
// Runs on the driver SDL_AUDIODRIVER names (dummy when unset).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio_device.h"
#include "platform/espeak_engine.h"
#include "speech/speech_worker.h"

namespace {

using namespace vontra;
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

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
}

const char* const kText = "The program has ended; ready for the next command.";

// After silence: each utterance waits until the device has let the sound
// card go, so that the speech takes it again first.
void speak_to_first_sample(benchmark::State& state, bool blocking, bool after_silence = false) {
    SpeechRig rig;
    if (after_silence) {
        AudioDevice::Options options;
        options.sleep_after_silence = std::chrono::milliseconds(20);
        rig.audio = std::make_shared<AudioDevice>(options);
    }
    if (!rig.start(state)) return;
    std::vector<double> ms;
    for (auto _ : state) {
        rig.silence();
        if (after_silence) {
            rig.wait_until([&] { return rig.audio->is_sleeping(); }, std::chrono::seconds(2));
        } else {
            // Anywhere inside a device buffer.
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + (ms.size() * 1370) % 11000));
        }
        rig.first_sound_ns = 0;
        rig.watch_sound = true;
        const int64_t t0 = SpeechRig::now_ns();
        if (blocking)
            rig.queue->put(msg::SPEAK_BLOCKING{kText, 56, make_event()});
        else
            rig.queue->put(msg::SPEAK_PURGE{kText, {}});
        rig.wait_until([&] { return rig.first_sound_ns.load() != 0; }, std::chrono::seconds(2));
        double seconds = rig.first_sound_ns ? static_cast<double>(rig.first_sound_ns - t0) / 1e9 : 2.0;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        rig.interrupt->set();
    }
    report(state, ms);
}

void BM_SpeakPurgeToFirstSample(benchmark::State& state) { speak_to_first_sample(state, false); }
BENCHMARK(BM_SpeakPurgeToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_SpeakBlockingToFirstSample(benchmark::State& state) { speak_to_first_sample(state, true); }
BENCHMARK(BM_SpeakBlockingToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_SpeakPurgeToFirstSampleAfterSilence(benchmark::State& state) { speak_to_first_sample(state, false, true); }
BENCHMARK(BM_SpeakPurgeToFirstSampleAfterSilence)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_InterruptEventToSilence(benchmark::State& state) {
    SpeechRig rig;
    if (!rig.start(state)) return;
    std::vector<double> ms;
    for (auto _ : state) {
        rig.silence();
        auto done = make_event();
        rig.queue->put(msg::SPEAK_BLOCKING{kText, 56, done});
        rig.wait_until([&] { return rig.sounding.load(); }, std::chrono::seconds(2));
        // Somewhere inside a device buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + (ms.size() * 1370) % 11000));
        rig.first_silence_ns = 0;
        rig.watch_silence = true;
        const int64_t t0 = SpeechRig::now_ns();
        rig.interrupt->set();
        rig.wait_until([&] { return rig.first_silence_ns.load() != 0; }, std::chrono::seconds(2));
        double seconds = rig.first_silence_ns ? static_cast<double>(rig.first_silence_ns - t0) / 1e9 : 2.0;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        done->wait_for(std::chrono::seconds(2));
    }
    report(state, ms);
}
BENCHMARK(BM_InterruptEventToSilence)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
