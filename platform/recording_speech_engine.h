// A speech engine that speaks nothing: it records every call that changes or
// speaks (the time, the text and flags, the pitch of the markup, the voice
// settings in force) and simulates how long each utterance lasts, so that a
// test, or anyone running the whole program with VONTRA_SPEECH_LOG set, can
// check what was said and when.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/speech_engine.h"

namespace vontra {

// What a recording engine was asked, shared with whoever inspects it and
// kept beyond the engine's life. Thread-safe.
class SpeechRecording {
public:
    struct Call {
        double t = 0;         // seconds since the recording began
        std::string call;     // "Speak", "SetVoice", "SetRate", "SetVolume", "GetVoices"
        std::string text;     // Speak: the text as given; GetVoices: the required attributes
        unsigned flags = 0;   // Speak
        bool markup = false;  // Speak: the text was read as markup
        std::string spoken;   // Speak: the words, markup removed
        std::optional<int> pitch;  // Speak: the first absmiddle of the markup
        bool cut = false;     // Speak: its purge cut an utterance that was sounding
        long stream = 0;      // Speak: the stream number returned
        std::string voice;    // the voice settings after the call
        int rate = 0;
        int volume = 100;
    };

    // With a path, every call is also written there as one JSON object a line.
    explicit SpeechRecording(std::string log_path = {});
    ~SpeechRecording();
    SpeechRecording(const SpeechRecording&) = delete;
    SpeechRecording& operator=(const SpeechRecording&) = delete;

    std::vector<Call> calls() const;
    // Only the Speak calls.
    std::vector<Call> speaks() const;
    // Waits until `done(calls())` holds; false after `timeout`.
    bool wait_for(const std::function<bool(const std::vector<Call>&)>& done,
                  std::chrono::milliseconds timeout) const;
    // Makes every later call of `method` ("Speak", "RunningState",
    // "WaitUntilDone", "SetRate", ...) throw SpeechEngineError, or stop doing so.
    void set_failing(const std::string& method, bool failing = true);
    bool is_failing(const std::string& method) const;

    void add(Call call);
    double seconds() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Call> calls_;
    std::set<std::string> failing_;
    std::FILE* log_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

class RecordingSpeechEngine final : public SpeechEngine {
public:
    struct Options {
        std::shared_ptr<SpeechRecording> recording;  // made anew when empty
        std::vector<VoiceToken> voices = default_voices();
        // The first voice of this language (by its language id) is the default.
        std::string default_language = "cs";
        // Simulated speaking time of one character at rate 0; rates scale it
        // (10 is three times as fast). Pauses of the markup are added.
        double ms_per_char = 60;
        // The running state never reads speaking (an engine that reports late).
        bool never_speaks = false;
    };

    // Czech, English (America), Slovak and Spanish (Spain).
    static std::vector<VoiceToken> default_voices();

    explicit RecordingSpeechEngine(Options options);
    RecordingSpeechEngine() : RecordingSpeechEngine(Options{}) {}

    const std::shared_ptr<SpeechRecording>& recording() const { return options_.recording; }

    std::vector<VoiceToken> GetVoices(std::string_view required_attributes = {}) override;
    VoiceToken Voice() override;
    void SetVoice(const VoiceToken& voice) override;
    int Rate() override;
    void SetRate(int rate) override;
    int Volume() override;
    void SetVolume(int volume) override;
    long Speak(std::string_view text, unsigned flags) override;
    int RunningState() override;
    bool WaitUntilDone(long milliseconds) override;

private:
    using Clock = std::chrono::steady_clock;
    void check(const char* method) const;
    SpeechRecording::Call settings_call(const char* name) const;

    Options options_;
    VoiceToken voice_;
    int rate_ = 0;
    int volume_ = 100;
    long stream_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point speaking_until_{};
};

// The recording of the program's engine when VONTRA_SPEECH_LOG names a log:
// one per log path and process, so every engine of the program writes to it.
std::shared_ptr<SpeechRecording> shared_recording(const std::string& log_path);

}  // namespace vontra
