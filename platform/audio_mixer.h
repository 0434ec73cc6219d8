// The mixing of the one audio device: a fixed number of sample channels
// (play once or looped, per-sample volume, halt) and any number of PCM
// streams (the speech engine's output), added into one buffer of
// interleaved signed 16-bit frames. Nothing here touches SDL, so the whole
// mixing can be driven and checked without a sound card.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vontra {

// The device's sample format: interleaved signed 16-bit frames.
struct AudioFormat {
    int rate = 44100;
    int channels = 2;
};

// PCM frames: `channels` interleaved signed 16-bit values a frame.
struct SampleData {
    int rate = 44100;
    int channels = 2;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// A sound ready to play: frames in the device's format and a volume.
class Sample {
public:
    explicit Sample(SampleData data) : data_(std::move(data)) {}

    const SampleData& data() const { return data_; }
    size_t frames() const { return data_.frames(); }
    double seconds() const { return data_.rate > 0 ? static_cast<double>(frames()) / data_.rate : 0.0; }

    // 0.0 (silent) to 1.0 (full); values outside are clamped, NaN is silent.
    void set_volume(double level);
    double volume() const { return volume_.load(std::memory_order_relaxed); }

private:
    SampleData data_;
    std::atomic<float> volume_{1.0f};
};
using SamplePtr = std::shared_ptr<Sample>;

// A stream of PCM that a producer writes as it goes (the speech engine's
// output), resampled to the device by linear interpolation as it plays.
class PcmStream {
public:
    PcmStream(int rate, int channels, AudioFormat device);
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // Queues `frames` interleaved frames at the stream's rate and channels.
    void write(const int16_t* samples, size_t frames);
    // Drops every frame not yet played: the cut is heard with the next
    // device buffer.
    void clear();
    // Frames written and not yet played.
    size_t pending_frames();
    bool is_playing() { return pending_frames() > 0; }
    // Waits until every written frame has played; false on time-out.
    bool wait_drained(std::chrono::steady_clock::duration timeout);
    // 0.0 to 1.0, clamped.
    void set_volume(double level);

private:
    friend class AudioMixer;
    friend class AudioDevice;

    size_t pending_locked() const;
    void drop_played_locked();
    // Adds the next `frames` device frames into `acc` (device channels).
    void mix_into(int32_t* acc, int frames);
    // Moves on by `frames` device frames without output.
    void skip(int64_t frames);

    const int rate_;
    const int channels_;
    const AudioFormat device_;
    const double step_;  // source frames per device frame
    std::mutex mutex_;
    std::condition_variable drained_;
    std::vector<int16_t> buffer_;  // interleaved source samples
    size_t head_ = 0;              // first unplayed frame in buffer_
    double frac_ = 0.0;            // position between frame head_ and head_ + 1
    std::atomic<float> volume_{1.0f};
    // Set by the device while no sound card plays: moves virtual time on
    // before a question about what has played.
    std::function<void()> pump_;
    // Set by the device: after frames were written, wakes a sound card that
    // was let go while nothing sounded.
    std::function<void()> wake_;
};

class AudioMixer {
public:
    // A halted channel fades out over this long instead of stopping on a
    // step, which would be heard as a click; a looped sample (a tone) fades
    // in over as long, since it may start anywhere in its waveform.
    static constexpr double kReleaseSeconds = 0.002;

    AudioMixer(AudioFormat format, int channels);

    AudioFormat format() const { return format_; }
    int channels() const { return static_cast<int>(voices_.size()); }

    // Plays on the first free channel; nullopt when every channel is busy.
    std::optional<int> play(const SamplePtr& sample, bool loop);
    // A halted channel no longer counts as playing, even while it fades.
    bool is_playing(int channel);
    void halt_all();
    int playing_channels();
    // The samples on the channels that play now, in channel order.
    std::vector<SamplePtr> playing_samples();

    std::shared_ptr<PcmStream> open_stream(int rate, int channels);

    // Called with every buffer mixed, on the thread that mixes (the audio
    // callback): for measuring when a sound reaches the device.
    void set_output_monitor(std::function<void(const int16_t* out, int frames)> monitor);

    // Fills `out` with `frames` mixed device frames (what the audio callback runs).
    void mix(int16_t* out, int frames);
    // True while nothing sounds: no channel plays or fades, no stream holds
    // unplayed frames.
    bool idle();
    // Moves every channel and stream on by `frames` frames without output.
    void advance(int64_t frames);

private:
    struct Voice {
        SamplePtr sample;  // kept until a caller thread reuses the channel
        size_t pos = 0;
        bool loop = false;
        bool active = false;
        int attack_left = 0;   // > 0: fading in (looped samples)
        int release_left = 0;  // > 0: fading out after a halt
    };
    void mix_block(int16_t* out, int frames);

    const AudioFormat format_;
    const int release_frames_;
    std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<std::weak_ptr<PcmStream>> streams_;
    std::vector<int32_t> acc_;
    std::function<void(const int16_t*, int)> monitor_;
};

}  // namespace vontra
