#include "speech/sound_worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include "lang/lang.h"

namespace vontra {

namespace {

using std::chrono::milliseconds;

// Every wait is made of slices this long at most, so that stop() is seen
// soon; a cut ends a slice at once.
constexpr milliseconds kWaitSlice{10};
// After INTERRUPT is queued, the speech worker gets this long to stop the
// utterance before the sound starts.
constexpr milliseconds kCutPause{5};
// A one-shot sound that the device still reports as playing this long
// after its length is halted: a stalled device cannot hold the worker.
constexpr milliseconds kPlayOverrun{1000};
// _speedx refuses results above this many frames (about 25 minutes).
constexpr size_t kMaxResampledFrames = size_t{64} << 20;

// The length of `frames` at `rate`, rounded up to the clock's tick.
Clock::duration frames_duration(size_t frames, int rate) {
    using ns = std::chrono::nanoseconds;
    if (rate <= 0) return Clock::duration::zero();
    const long long n = static_cast<long long>(frames);
    const long long whole = n / rate, rest = n % rate;
    const ns d{whole * 1'000'000'000LL + (rest * 1'000'000'000LL + rate - 1) / rate};
    return std::chrono::duration_cast<Clock::duration>(d);
}

}  // namespace

SoundWorker::SoundWorker(Dependencies deps) : deps_(std::move(deps)) {
    if (!deps_.sound_queue) deps_.sound_queue = std::make_shared<SoundQueue>();
    if (!deps_.tts_queue) deps_.tts_queue = std::make_shared<TtsQueue>();
    if (!deps_.tts_interrupt_event) deps_.tts_interrupt_event = make_event();
    if (!deps_.sound_playing) deps_.sound_playing = std::make_shared<SoundPlayingFlag>();
    if (!deps_.first_key_after_mode_change) deps_.first_key_after_mode_change = std::make_shared<std::atomic<bool>>(false);
    if (!deps_.clock) deps_.clock = Clock::system();
    if (!deps_.audio_device) deps_.audio_device = std::make_shared<AudioDevice>(AudioDevice::Options{}, deps_.clock);
    if (!deps_.sound_log) deps_.sound_log = SoundLog::from_environment();
}

SoundWorker::~SoundWorker() { stop(); }

void SoundWorker::start() {
    if (thread_.joinable()) return;
    stop_requested_ = false;
    thread_ = std::thread([this] { _sound_manager_loop(); });
}

void SoundWorker::stop() {
    stop_requested_ = true;
    deps_.sound_queue->wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SoundWorker::_sound_manager_loop() {
    // No time-out: a message or stop() ends the wait.
    while (auto item = deps_.sound_queue->get_until([this] { return stop_requested_.load(); })) {
        _handle_sound_message(*item);
        deps_.sound_queue->task_done();
    }
}

void SoundWorker::report(const std::string& text) const {
    if (!deps_.notify) return;
    try {
        deps_.notify(text);
    } catch (...) {
        // A failed report must not stop the worker.
    }
}

double SoundWorker::effective_volume() const {
    bool enabled = true;
    if (deps_.sounds_enabled) enabled = deps_.sounds_enabled();
    if (!enabled) return 0.0;
    double level = deps_.sound_volume_level ? deps_.sound_volume_level() : 1.0;
    if (!(level > 0.0)) return 0.0;  // also NaN
    return std::min(level, 1.0);
}

void SoundWorker::_handle_sound_message(const SoundMessage& message) {
    Event& interrupt = *deps_.tts_interrupt_event;
    const EventPtr& event = std::visit([](const auto& m) -> const EventPtr& { return m.event; }, message);
    try {
        if (deps_.sound_log) deps_.sound_log->record(message);
        // Which kinds cut the speech first.
        const bool first_key = deps_.first_key_after_mode_change->load();
        bool cut = std::holds_alternative<msg::BEEP>(message);
        if (auto* click = std::get_if<msg::CLICK>(&message)) cut = !click->pitch_period.has_value();
        if (std::holds_alternative<msg::PLAY_ECHO>(message)) {
            const std::string mode = deps_.key_echo_mode ? deps_.key_echo_mode() : "voice";
            cut = mode != "slova" || first_key;
        }
        if (cut) {
            try {
                deps_.tts_queue->put(msg::INTERRUPT{});
            } catch (...) {
                // The sound plays even when the cut could not be asked for.
            }
            deps_.clock->wait_until(nullptr, deps_.clock->now() + kCutPause);
        }
        // A cut asked for before this item began does not cut it.
        interrupt.clear();
        deps_.sound_playing->set(true);
        if (std::holds_alternative<msg::PLAY_ECHO>(message)) deps_.first_key_after_mode_change->store(false);

        if (auto* m = std::get_if<msg::SOUND>(&message)) {
            play_sound_from_params(m->params);
        } else if (auto* m = std::get_if<msg::SOUND_THEN_TTS>(&message)) {
            play_sound_from_params(m->params);
            // Spoken also when the sound was cut.
            if (!m->text.empty()) {
                if (deps_.speak) deps_.speak(m->text);
                else deps_.tts_queue->put(msg::SPEAK_PURGE{m->text, {}});
            }
        } else if (std::holds_alternative<msg::BEEP>(message)) {
            _play_and_wait(_load_sound_file("beep.wav"));
        } else if (auto* m = std::get_if<msg::CLICK>(&message)) {
            play_click(m->number, m->pitch_period.value_or(kNeutralPitchPeriod));
        } else if (auto* m = std::get_if<msg::PLAY_ECHO>(&message)) {
            _play_and_wait(_load_sound_file(m->sound_name + ".wav"));
        }
    } catch (const std::exception& e) {
        deps_.audio_device->halt_all();
        report(_f("ERROR playing SOUND: %s", e.what()));
    } catch (...) {
        deps_.audio_device->halt_all();
    }
    // Completion, whatever happened: so that a cut that ended this sound
    // does not cut what follows, and a producer waiting is released.
    deps_.sound_playing->set(false);
    interrupt.clear();
    if (event) event->set();
}

void SoundWorker::play_click(int number, int pitch_period) {
    SamplePtr sound = _load_sound_file("click" + std::to_string(number) + ".wav");
    if (sound && pitch_period != kNeutralPitchPeriod) {
        // Inside the window the period sets the speed; outside it the click
        // plays unchanged.
        const double factor = pitch_period / static_cast<double>(kNeutralPitchPeriod);
        if (factor > 0.2 && factor < 4.0) {
            try {
                sound = deps_.audio_device->make_sample(_speedx(sound->data(), factor));
            } catch (const std::exception& e) {
                report(_f("ERROR changing CLICK sound speed: %s", e.what()));
            }
        }
    }
    _play_and_wait(sound);
}

bool SoundWorker::wait_or_cut(double seconds) {
    Clock& clock = *deps_.clock;
    if (!(seconds > 0.0)) return false;
    const auto deadline =
        clock.now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        const auto now = clock.now();
        if (now >= deadline) return false;
        if (stop_requested_) return true;
        if (clock.wait_until(deps_.tts_interrupt_event.get(), std::min(deadline, now + kWaitSlice))) return true;
    }
}

void SoundWorker::play_sound_from_params(const msg::SoundParams& params) {
    AudioDevice& audio = *deps_.audio_device;
    const size_t max_tones = static_cast<size_t>(std::max(1, audio.mixing_channels()));
    std::vector<double> freqs;
    for (double f : params.frequencies) {
        if (!(f >= kMinToneFrequency) || !std::isfinite(f)) continue;  // 0, below, NaN and infinity do not sound
        if (freqs.size() < max_tones) freqs.push_back(f);
    }
    double length_ms = params.length_ms;
    if (!(length_ms > 0.0)) length_ms = 0.0;
    length_ms = std::min(length_ms, kMaxToneLengthMs);
    const double seconds = length_ms / 1000.0;

    if (freqs.empty()) {
        wait_or_cut(seconds);
        audio.halt_all();
        return;
    }

    const std::filesystem::path path = deps_.sounds_directory / ("snd" + std::to_string(params.shape) + ".wav");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        report(_f("ERROR: File '%s' not found.", path.string()));
        return;
    }
    try {
        // Every tone is ready before the first starts, so a chord begins together.
        std::vector<SamplePtr> tones;
        tones.reserve(freqs.size());
        for (double f : freqs) {
            SamplePtr s = audio.load_wav(path);
            if (f != 440.0) s = audio.make_sample(_speedx(s->data(), f / 440.0));
            tones.push_back(std::move(s));
        }
        const double volume = effective_volume();
        for (const SamplePtr& s : tones) {
            s->set_volume(volume);
            audio.play(s, true);  // no free channel: that tone is silent
        }
        wait_or_cut(seconds);
        audio.halt_all();
    } catch (const std::exception& e) {
        audio.halt_all();
        report(_f("ERROR playing SOUND: %s", e.what()));
    }
}

void SoundWorker::_play_and_wait(const SamplePtr& sound_obj) {
    if (!sound_obj) return;
    AudioDevice& audio = *deps_.audio_device;
    Clock& clock = *deps_.clock;
    // Silent when sounds are off, but just as long.
    sound_obj->set_volume(effective_volume());
    const auto channel = audio.play(sound_obj, false);
    if (!channel) return;
    const auto expected_end = clock.now() + frames_duration(sound_obj->frames(), sound_obj->data().rate);
    const auto give_up = expected_end + kPlayOverrun;
    while (audio.is_playing(*channel)) {
        const auto now = clock.now();
        if (stop_requested_ || now >= give_up) {
            audio.halt_all();
            return;
        }
        // Until the expected end in slices; after it, look again soon.
        const auto until = now < expected_end ? std::min(expected_end, now + kWaitSlice) : now + milliseconds(2);
        if (clock.wait_until(deps_.tts_interrupt_event.get(), until)) {
            audio.halt_all();
            return;
        }
    }
}

SamplePtr SoundWorker::_load_sound_file(const std::string& filename) {
    const std::filesystem::path path = deps_.sounds_directory / filename;
    try {
        return deps_.audio_device->load_wav(path);
    } catch (const std::exception&) {
        report(_f("ERROR: Failed to play file '%s'. The file does not exist or is corrupted.", path.string()));
        return nullptr;
    }
}

SampleData SoundWorker::_speedx(const SampleData& sound_array, double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) throw std::invalid_argument("the speed factor must be above 0");
    const size_t n = sound_array.frames();
    const double count_d = std::ceil(static_cast<double>(n) / factor);
    if (count_d > static_cast<double>(kMaxResampledFrames)) throw std::length_error("the resampled sound is too long");
    const size_t count = static_cast<size_t>(count_d);
    const size_t ch = static_cast<size_t>(std::max(0, sound_array.channels));
    SampleData out;
    out.rate = sound_array.rate;
    out.channels = sound_array.channels;
    out.samples.reserve(count * ch);
    for (size_t k = 0; k < count; ++k) {
        // One multiplication a position (no running sum), halves to even.
        const double idx = std::nearbyint(static_cast<double>(k) * factor);
        if (idx >= static_cast<double>(n)) continue;
        const size_t i = static_cast<size_t>(idx);
        out.samples.insert(out.samples.end(), sound_array.samples.begin() + static_cast<std::ptrdiff_t>(i * ch),
                           sound_array.samples.begin() + static_cast<std::ptrdiff_t>((i + 1) * ch));
    }
    return out;
}

}  // namespace vontra
