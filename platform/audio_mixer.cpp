/*
 * Adds sample channels and PCM streams into one 32-bit accumulator and clips the sum to signed
 * 16-bit output. Time passes in one of two ways: mix() produces sound, while advance() moves
 * channels and streams on without any. The mixer's mutex covers the channels, the stream list and
 * the accumulator; each stream's own mutex covers its buffer and position. Where both are held,
 * the mixer's is taken first. The mixer holds streams weakly, so a stream sounds only while
 * someone else keeps it.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vontra {

namespace {

float clamp_level(double level) {
    if (!(level > 0.0)) return 0.0f;  // also NaN
    return level >= 1.0 ? 1.0f : static_cast<float>(level);
}

// Mixing works in blocks of at most this many frames.
constexpr int kBlockFrames = 4096;

}  // namespace

void Sample::set_volume(double level) { volume_.store(clamp_level(level), std::memory_order_relaxed); }

// ---- PcmStream ------------------------------------------------------------

PcmStream::PcmStream(int rate, int channels, AudioFormat device)
    : rate_(rate > 0 ? rate : device.rate),
      channels_(channels > 0 ? channels : 1),
      device_(device),
      step_(static_cast<double>(rate_) / device.rate) {}

void PcmStream::write(const int16_t* samples, size_t frames) {
    if (!samples || frames == 0) return;
    // Pumping first charges the time already elapsed to the older frames, so the new ones lose
    // none of it.
    if (pump_) pump_();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        buffer_.insert(buffer_.end(), samples, samples + frames * static_cast<size_t>(channels_));
    }
    // Called after the lock is released, so that whatever it runs may ask this stream for its
    // state without a deadlock.
    if (wake_) wake_();
}

void PcmStream::clear() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        buffer_.clear();
        head_ = 0;
        frac_ = 0.0;
    }
    // Dropped frames count as drained: a thread in wait_drained() wakes and gets true.
    drained_.notify_all();
}

// Relies on head_ never passing the buffered frame count, since the unsigned difference would
// wrap; mix_into() and skip() clamp it.
size_t PcmStream::pending_locked() const { return buffer_.size() / static_cast<size_t>(channels_) - head_; }

size_t PcmStream::pending_frames() {
    if (pump_) pump_();
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_locked();
}

bool PcmStream::wait_drained(std::chrono::steady_clock::duration timeout) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    for (;;) {
        // Must run before the lock is taken: moving the mixer on ends in skip(), which takes this
        // same mutex.
        if (pump_) pump_();
        std::unique_lock<std::mutex> lock(mutex_);
        // Tested before the deadline, so a zero timeout still reports an empty stream as drained.
        if (pending_locked() == 0) return true;
        auto now = steady_clock::now();
        if (now >= deadline) return false;
        // With a sound card the mixer wakes us; without one, virtual time
        // moves on only when asked, so look again after a short while.
        auto slice = pump_ ? duration_cast<steady_clock::duration>(milliseconds(5)) : deadline - now;
        drained_.wait_for(lock, std::min(slice, deadline - now));
    }
}

void PcmStream::set_volume(double level) { volume_.store(clamp_level(level), std::memory_order_relaxed); }

void PcmStream::drop_played_locked() {
    // Keep the buffer from growing without end; compact once half is played.
    size_t played = head_ * static_cast<size_t>(channels_);
    // Erasing moves the remaining samples, so it waits until at least as much is played as is
    // left: with 1000 mono frames buffered, nothing moves at head_ 400, and at 500 the front half
    // goes.
    if (played > 0 && played * 2 >= buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(played));
        head_ = 0;
    }
    if (pending_locked() == 0) {
        buffer_.clear();
        head_ = 0;
        frac_ = 0.0;
    }
}

void PcmStream::mix_into(int32_t* acc, int frames) {
    bool drained_now = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t total = buffer_.size() / static_cast<size_t>(channels_);
        if (head_ >= total) return;
        const float vol = volume_.load(std::memory_order_relaxed);
        const int out_ch = device_.channels;
        for (int f = 0; f < frames && head_ < total; ++f) {
            const int16_t* a = &buffer_[head_ * channels_];
            // The newest frame has no successor yet, so it is interpolated with itself and held.
            const int16_t* b = head_ + 1 < total ? a + channels_ : a;
            for (int c = 0; c < out_ch; ++c) {
                // A mono source feeds every output channel; output channels beyond the source's
                // repeat its last one.
                int sc = channels_ == 1 ? 0 : (c < channels_ ? c : channels_ - 1);
                double v = a[sc] + (b[sc] - a[sc]) * frac_;
                acc[f * out_ch + c] += static_cast<int32_t>(std::lround(v * vol));
            }
            // At 22050 Hz into a 44100 Hz device step_ is 0.5, so each source frame serves two
            // device frames. With a step above 1 whole source frames are passed over and head_ may
            // overshoot the end, hence the clamp after the loop.
            frac_ += step_;
            if (frac_ >= 1.0) {
                double whole = std::floor(frac_);
                head_ += static_cast<size_t>(whole);
                frac_ -= whole;
            }
        }
        if (head_ > total) head_ = total;
        drop_played_locked();
        drained_now = pending_locked() == 0;
    }
    if (drained_now) drained_.notify_all();
}

void PcmStream::skip(int64_t frames) {
    bool drained_now = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t total = buffer_.size() / static_cast<size_t>(channels_);
        if (head_ >= total || frames <= 0) return;
        // The walk of mix_into() done in one step: head_ 10, frac_ 0.5 and 3 frames at step 0.5
        // give 12.0, so head_ becomes 12 and frac_ 0.
        double pos = static_cast<double>(head_) + frac_ + static_cast<double>(frames) * step_;
        double whole = std::floor(pos);
        head_ = whole >= static_cast<double>(total) ? total : static_cast<size_t>(whole);
        frac_ = pos - whole;
        drop_played_locked();
        drained_now = pending_locked() == 0;
    }
    if (drained_now) drained_.notify_all();
}

// ---- AudioMixer -----------------------------------------------------------

AudioMixer::AudioMixer(AudioFormat format, int channels)
    : format_(format),
      release_frames_(std::max(1, static_cast<int>(std::lround(format.rate * kReleaseSeconds)))),
      voices_(static_cast<size_t>(std::max(1, channels))),
      acc_(static_cast<size_t>(kBlockFrames * std::max(1, format.channels))) {}

std::optional<int> AudioMixer::play(const SamplePtr& sample, bool loop) {
    // An empty sample is refused because advance() takes a looped position modulo the length.
    if (!sample || sample->frames() == 0) return std::nullopt;
    SamplePtr released;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        // A fading channel is still active and so not free yet, although is_playing() already says
        // false.
        if (v.active) continue;
        released = std::move(v.sample);
        v.sample = sample;
        v.pos = 0;
        v.loop = loop;
        v.attack_left = loop ? release_frames_ : 0;
        v.release_left = 0;
        v.active = true;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

bool AudioMixer::is_playing(int channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel < 0 || channel >= static_cast<int>(voices_.size())) return false;
    const Voice& v = voices_[static_cast<size_t>(channel)];
    return v.active && v.release_left == 0;
}

void AudioMixer::halt_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) {
        // A channel already fading is left alone; setting the count again would restart its fade
        // at full level.
        if (v.active && v.release_left == 0) v.release_left = release_frames_;
    }
}

int AudioMixer::playing_channels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active && v.release_left == 0; }));
}

std::vector<SamplePtr> AudioMixer::playing_samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SamplePtr> out;
    for (const Voice& v : voices_)
        if (v.active && v.release_left == 0) out.push_back(v.sample);
    return out;
}

void AudioMixer::set_output_monitor(std::function<void(const int16_t* out, int frames)> monitor) {
    std::lock_guard<std::mutex> lock(mutex_);
    monitor_ = std::move(monitor);
}

std::shared_ptr<PcmStream> AudioMixer::open_stream(int rate, int channels) {
    auto stream = std::make_shared<PcmStream>(rate, channels, format_);
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(), [](const auto& w) { return w.expired(); }),
                   streams_.end());
    streams_.push_back(stream);
    return stream;
}

void AudioMixer::mix(int16_t* out, int frames) {
    while (frames > 0) {
        // The accumulator holds one block, so 10000 frames go as 4096, 4096 and 1808, with the
        // lock released in between.
        int n = std::min(frames, kBlockFrames);
        mix_block(out, n);
        out += static_cast<ptrdiff_t>(n) * format_.channels;
        frames -= n;
    }
}

void AudioMixer::mix_block(int16_t* out, int frames) {
    const int ch = format_.channels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(ch);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(count), 0);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        const int16_t* data = v.sample->data().samples.data();
        const size_t len = v.sample->frames();
        const float vol = v.sample->volume();
        for (int f = 0; f < frames; ++f) {
            // Checked before reading, so a sample that ends exactly with the block stays active
            // until the next one begins.
            if (v.pos >= len) {
                if (!v.loop) {
                    // The sample pointer stays in place, so its memory is not freed on the mixing
                    // thread.
                    v.active = false;
                    break;
                }
                v.pos = 0;
            }
            float gain = vol;
            if (v.attack_left > 0) {
                // At 44.1 kHz release_frames_ is 88, so the gain climbs from 0 by 1/88 a frame.
                gain *= 1.0f - static_cast<float>(v.attack_left) / static_cast<float>(release_frames_);
                --v.attack_left;
            }
            // The fade starts at 88/88 and its last frame sounds at 1/88, after which the channel
            // is freed.
            if (v.release_left > 0) gain *= static_cast<float>(v.release_left) / static_cast<float>(release_frames_);
            const int16_t* frame = data + v.pos * static_cast<size_t>(ch);
            for (int c = 0; c < ch; ++c) acc_[static_cast<size_t>(f * ch + c)] += static_cast<int32_t>(frame[c] * gain);
            ++v.pos;
            if (v.release_left > 0 && --v.release_left == 0) {
                v.active = false;
                break;
            }
        }
    }
    // Streams mix under the mixer's lock too, which keeps the list steady;
    // each has its own lock for its buffer.
    for (auto& w : streams_) {
        if (auto s = w.lock()) s->mix_into(acc_.data(), frames);
    }
    // Clipping waits until everything is added: 30000 + 10000 - 15000 comes out as 25000, while a
    // final sum of 40000 becomes 32767.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
    // Runs with the mutex held, so the monitor must not call mixer methods that lock it.
    if (monitor_) monitor_(out, frames);
}

bool AudioMixer::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_)
        if (v.active) return false;
    for (auto& w : streams_) {
        if (auto s = w.lock()) {
            std::lock_guard<std::mutex> stream_lock(s->mutex_);
            if (s->pending_locked() > 0) return false;
        }
    }
    return true;
}

void AudioMixer::advance(int64_t frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (v.release_left > 0) {
            if (frames >= v.release_left) v.active = false;
            else v.release_left -= static_cast<int>(frames);
            continue;
        }
        v.attack_left = static_cast<int>(std::max<int64_t>(0, v.attack_left - frames));
        const size_t len = v.sample->frames();
        if (v.loop) {
            // The loop wraps: position 900 of 1000 plus 250 frames lands on 150.
            v.pos = static_cast<size_t>((static_cast<uint64_t>(v.pos) + static_cast<uint64_t>(frames)) % len);
        } else if (static_cast<uint64_t>(frames) >= len - v.pos) {
            v.active = false;
        } else {
            v.pos += static_cast<size_t>(frames);
        }
    }
    for (auto& w : streams_) {
        if (auto s = w.lock()) s->skip(frames);
    }
}

}  // namespace vontra
