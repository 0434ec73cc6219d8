// Where the speech engine's samples go: a stream that takes mono 16-bit
// frames as they are made, plays them in real time, can be cut at once and
// tells how much is still to play. The program's output is a stream of the
// audio device; the silent outputs serve when there is no device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vontra {

class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // Queues `frames` mono frames at the output's rate.
    virtual void write(const int16_t* samples, size_t frames) = 0;
    // Drops every frame not yet played.
    virtual void clear() = 0;
    // Frames written and not yet played.
    virtual size_t pending_frames() = 0;
    // Waits until every written frame has played; false on time-out.
    virtual bool wait_drained(std::chrono::steady_clock::duration timeout) = 0;
};

// Makes the output for a sample rate.
using SpeechOutputFactory = std::function<std::unique_ptr<SpeechOutput>(int sample_rate)>;

class AudioDevice;

// Outputs that are streams of the program's audio device, mixed with its
// sounds (halting the sounds does not cut them).
SpeechOutputFactory device_speech_output(std::shared_ptr<AudioDevice> device);

// No sound: `paced` plays every frame for its real length (so utterances keep
// their duration), else frames count as played the moment they are written.
std::unique_ptr<SpeechOutput> make_silent_speech_output(int sample_rate, bool paced = true);

}  // namespace vontra
