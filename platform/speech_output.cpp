/*
 * Provides the two places speech samples can go: a stream of the audio device, or a silent output
 * that only keeps time. The silent one stores no samples, just the moment at which the last frame
 * would end; writing pushes that moment later, clearing pulls it back to now, and the pending
 * count and the wait are worked out from it. The device one passes each call on to its stream.
 */
#include "platform/speech_output.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/audio_device.h"

namespace vontra {

namespace {

// Plays nothing, but keeps the time at which the last written frame would
// have finished.
class SilentSpeechOutput final : public SpeechOutput {
    using Clock = std::chrono::steady_clock;

public:
    SilentSpeechOutput(int rate, bool paced) : rate_(rate), paced_(paced) {}

    void write(const int16_t*, size_t frames) override {
        // Unpaced output never moves end_, so nothing is ever pending and waits return at once.
        if (!paced_ || frames == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        auto now = Clock::now();
        auto length = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(frames) / rate_));
        // Frames queue behind what is still playing, or start now after a gap. At a rate of 22050,
        // 2205 frames add 100 ms.
        end_ = std::max(end_, now) + length;
    }

    void clear() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The minimum keeps an end that has already passed from moving forward to now.
            end_ = std::min(end_, Clock::now());
        }
        changed_.notify_all();
    }

    size_t pending_frames() override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto left = end_ - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        // Adding 0.5 rounds to the nearest frame instead of cutting off the fraction.
        return static_cast<size_t>(std::chrono::duration<double>(left).count() * rate_ + 0.5);
    }

    bool wait_drained(Clock::duration timeout) override {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = Clock::now() + timeout;
        for (;;) {
            auto now = Clock::now();
            if (now >= end_) return true;
            if (now >= deadline) return false;
            // Wakes at the end of playback, at the deadline or on clear. The loop then reads end_
            // again, as a write may have moved it meanwhile.
            changed_.wait_until(lock, std::min(end_, deadline));
        }
    }

private:
    const int rate_;
    const bool paced_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point end_{};
};

class DeviceSpeechOutput final : public SpeechOutput {
public:
    DeviceSpeechOutput(std::shared_ptr<AudioDevice> device, int rate)
        : device_(std::move(device)), stream_(device_->open_stream(rate, 1)) {}
    // The stream is held by a shared pointer and may outlive this object, so its unplayed frames
    // are dropped here.
    ~DeviceSpeechOutput() override { stream_->clear(); }

    void write(const int16_t* samples, size_t frames) override { stream_->write(samples, frames); }
    void clear() override { stream_->clear(); }
    size_t pending_frames() override { return stream_->pending_frames(); }
    bool wait_drained(std::chrono::steady_clock::duration timeout) override { return stream_->wait_drained(timeout); }

private:
    // Must stay declared before stream_, whose initializer opens the stream through this member.
    std::shared_ptr<AudioDevice> device_;
    std::shared_ptr<PcmStream> stream_;
};

}  // namespace

SpeechOutputFactory device_speech_output(std::shared_ptr<AudioDevice> device) {
    // The lambda holds its own shared pointer, so the device lives at least as long as the
    // factory.
    return [device](int rate) -> std::unique_ptr<SpeechOutput> {
        return std::make_unique<DeviceSpeechOutput>(device, rate);
    };
}

std::unique_ptr<SpeechOutput> make_silent_speech_output(int sample_rate, bool paced) {
    return std::make_unique<SilentSpeechOutput>(sample_rate, paced);
}

}  // namespace vontra
