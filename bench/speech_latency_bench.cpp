// How quickly speech starts and stops, through the whole road: a message on
// tts_queue, the speech worker, espeak-ng and the audio device. Speak: from
// the put to the first device buffer that carries speech, for a sentence
// and for a letter (a navigation key's word; "P" opens with a plosive's
// closure, which the engine sounds as silence). Cut: from setting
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

#include "bench/speech_rig.h"

namespace {

using namespace vontra;
using bench::SpeechRig;

const char* const kText = "The program has ended; ready for the next command.";
const char* const kLetter = "P";

// After silence: each utterance waits until the device has let the sound
// card go, so that the speech takes it again first.
void speak_to_first_sample(benchmark::State& state, bool blocking, bool after_silence = false,
                           const char* text = kText) {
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
            rig.queue->put(msg::SPEAK_BLOCKING{text, 56, make_event()});
        else
            rig.queue->put(msg::SPEAK_PURGE{text, {}});
        rig.wait_until([&] { return rig.first_sound_ns.load() != 0; }, std::chrono::seconds(2));
        double seconds = rig.first_sound_ns ? static_cast<double>(rig.first_sound_ns - t0) / 1e9 : 2.0;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        rig.interrupt->set();
    }
    bench::report(state, ms);
}

void BM_SpeakPurgeToFirstSample(benchmark::State& state) { speak_to_first_sample(state, false); }
BENCHMARK(BM_SpeakPurgeToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_SpeakPurgeLetterToFirstSample(benchmark::State& state) { speak_to_first_sample(state, false, false, kLetter); }
BENCHMARK(BM_SpeakPurgeLetterToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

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
    bench::report(state, ms);
}
BENCHMARK(BM_InterruptEventToSilence)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
