// The one audio device of the program, opened through SDL2_mixer. Sounds
// and the speech engine's output share it: sounds play on its mixing
// channels, speech as a PCM stream (open_stream), so halting the channels
// never cuts speech. When no sound card can be opened the device still
// works without sound: everything "plays" for its real length, so waits
// and program timing stay as they would be with sound. While nothing has
// sounded for a while the sound card is let go (the device stays open) and
// the next sound or speech takes it again.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/audio_mixer.h"
#include "platform/clock.h"

namespace vontra {

// A sound file that cannot be read, or sample data the device cannot play.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioDevice {
public:
    struct Options {
        int rate = 44100;
        int channels = 2;
        // Frames of one device buffer: 512 frames are 11.6 ms at 44.1 kHz,
        // so a new sound or a cut is heard within about one buffer.
        int buffer_frames = 512;
        int mixing_channels = 8;
        // After this long with nothing to play the sound card is let go, so
        // that an idle program does not wake up for every buffer of
        // silence; the next sound takes it again (a few milliseconds).
        std::chrono::milliseconds sleep_after_silence{2000};
    };

    explicit AudioDevice(Options options, std::shared_ptr<Clock> clock = Clock::system());
    AudioDevice() : AudioDevice(Options{}) {}
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the sound card with the options given at construction; the
    // format stays the same with or without a sound card. On failure returns false and keeps the reason
    // in open_error(); the device then works without sound. Only one device
    // of the process can hold the sound card at a time.
    bool open();
    // Stops every sound and releases the sound card (again silent).
    void close();
    bool is_open() const;
    // Open, and the sound card let go for the silence (see Options).
    bool is_sleeping() const;
    std::string open_error() const;
    AudioFormat format() const;
    int mixing_channels() const;

    // Loads a WAV file decoded to the device's format; throws AudioError
    // with the reason when the file is missing or not a readable WAV.
    SamplePtr load_wav(const std::filesystem::path& path);
    // A sample from frames; mono or stereo frames are turned into the
    // device's channels. Throws AudioError for data it cannot play.
    SamplePtr make_sample(SampleData data);

    // Plays on the first free channel, once or looped without end;
    // nullopt when no channel is free.
    std::optional<int> play(const SamplePtr& sample, bool loop);
    bool is_playing(int channel);
    // Halts every channel (a short fade, no click). Speech streams go on.
    void halt_all();
    int playing_channels();
    std::vector<SamplePtr> playing_samples();
    // See AudioMixer::set_output_monitor.
    void set_output_monitor(std::function<void(const int16_t* out, int frames)> monitor);

    // A stream for the speech engine's PCM at its own rate and channels.
    std::shared_ptr<PcmStream> open_stream(int rate, int channels);

    Clock& clock() { return *clock_; }

private:
    struct State;
    // Without a sound card: moves the mixer on by the time elapsed.
    void pump();
    // Lets the sound card go while nothing sounds; ends when the device closes.
    void sleep_keeper();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<State> state_;
    std::thread keeper_;
};

}  // namespace vontra
