// The sound worker: the only consumer of `sound_queue`. It takes the sound
// messages one at a time and plays them on the audio device: tones and
// chords from the 440 Hz waveform samples, resampled to each frequency and
// looped for the length; clicks, the beep and the key-echo sounds once.
// Some kinds first cut the speech; every sound can be cut through
// `tts_interrupt_event`. The main window owns one and forwards to it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/messages.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "speech/sound_log.h"

namespace vontra {

// `is_sound_playing` under `sound_lock`: true while the worker handles an
// item. The key handlers read it to decide that a key press cuts the sound.
struct SoundPlayingFlag {
    bool get() const {
        std::lock_guard<std::mutex> lock(sound_lock);
        return is_sound_playing;
    }
    void set(bool value) {
        std::lock_guard<std::mutex> lock(sound_lock);
        is_sound_playing = value;
    }

    mutable std::mutex sound_lock;
    bool is_sound_playing = false;
};

class SoundWorker {
public:
    // Bounds on tone parameters, which may come from program text. A tone
    // below kMinToneFrequency (inaudible, and its resampled loop would grow
    // without bound) does not sound; a chord keeps at most as many tones as
    // the device has channels (the rest would be silent anyway); a tone or
    // rest lasts at most kMaxToneLengthMs.
    static constexpr double kMinToneFrequency = 20.0;
    static constexpr double kMaxToneLengthMs = 60'000.0;

    struct Dependencies {
        std::shared_ptr<SoundQueue> sound_queue;
        std::shared_ptr<TtsQueue> tts_queue;  // receives INTERRUPT before sounds that cut speech
        EventPtr tts_interrupt_event;
        std::shared_ptr<SoundPlayingFlag> sound_playing;
        // Set by the editor when it switches the key echo to words; the
        // worker reads and clears it.
        std::shared_ptr<std::atomic<bool>> first_key_after_mode_change;
        std::shared_ptr<AudioDevice> audio_device;
        std::filesystem::path sounds_directory;
        std::function<std::string()> key_echo_mode;  // "voice", "sound" or "slova"; empty: "voice"
        std::function<bool()> sounds_enabled;        // the setting, read at each play; empty: true
        std::function<double()> sound_volume_level;  // 0.0 to 1.0 (clamped); empty: 1.0
        // Hands an error text to the GUI thread (MyFrame.notify there).
        std::function<void(const std::string&)> notify;
        // MyFrame.speak; empty: the worker queues SPEAK_PURGE itself.
        std::function<void(const std::string&)> speak;
        std::shared_ptr<Clock> clock;  // empty: the system clock
        // Where each message taken is written; empty: the log that
        // VONTRA_SOUND_LOG names, or none.
        std::shared_ptr<SoundLog> sound_log;
    };

    explicit SoundWorker(Dependencies deps);
    ~SoundWorker();
    SoundWorker(const SoundWorker&) = delete;
    SoundWorker& operator=(const SoundWorker&) = delete;

    // Starts the worker thread on _sound_manager_loop.
    void start();
    // Ends the worker: a sound that plays is cut, the thread is joined.
    // Call before the audio device closes.
    void stop();
    bool is_running() const { return thread_.joinable(); }

    // Body of the worker thread: each message in turn until stop().
    void _sound_manager_loop();
    // One message: the cut of speech, the play, and the completion (flags
    // cleared, event set) whatever happened.
    void _handle_sound_message(const SoundMessage& message);

    // A chord of the frequencies for the length, or a rest; returns when it
    // has ended or been cut.
    void play_sound_from_params(const msg::SoundParams& params);
    // Plays a sample once; returns when it has ended or been cut.
    void _play_and_wait(const SamplePtr& sound_obj);
    // `filename` from the sounds folder; on failure reports it, returns null.
    SamplePtr _load_sound_file(const std::string& filename);
    // The frames at the indices round(k × factor), k = 0, 1, … (halves to
    // even), while below the frame count: above 1 higher and shorter, below
    // 1 lower and longer. Throws for a factor that is not above 0 or a
    // result that would not fit in memory.
    static SampleData _speedx(const SampleData& sound_array, double factor);

    bool is_sound_playing() const { return deps_.sound_playing->get(); }

private:
    // A click at a pitch period (56 for an interface click).
    void play_click(int number, int pitch_period);
    // Waits `seconds` or until cut (or stop); true when cut short.
    bool wait_or_cut(double seconds);
    double effective_volume() const;
    void report(const std::string& text) const;

    Dependencies deps_;
    std::atomic<bool> stop_requested_{false};
    std::thread thread_;
};

}  // namespace vontra
