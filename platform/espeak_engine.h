// The speech engine on espeak-ng. espeak-ng synthesises on a thread of its
// own, a short way ahead of playback, into the engine's output (a stream of
// the program's audio device, shared with the sounds); a cut empties the
// output at once and stops the synthesis at its next block. The running
// state lasts until the output has played the last sample. Engines may
// coexist (each has its own output); they take turns at the synthesiser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/speech_engine.h"
#include "platform/speech_output.h"

namespace vontra {

class EspeakBackend;
struct EspeakChannel;

class EspeakEngine final : public SpeechEngine {
public:
    struct Options {
        std::string default_language = "cs";
        // Makes the output; empty: a silent output that plays in real time.
        SpeechOutputFactory make_output;
        // Every synthesised block, mono 16-bit at sample_rate(), after volume.
        std::function<void(const int16_t* samples, size_t count)> sample_tap;
    };

    // Throws SpeechEngineError when espeak-ng cannot start.
    explicit EspeakEngine(Options options);
    EspeakEngine() : EspeakEngine(Options{}) {}
    ~EspeakEngine() override;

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

    int sample_rate() const;

private:
    std::shared_ptr<EspeakBackend> backend_;
    std::shared_ptr<EspeakChannel> channel_;
    Options options_;
    VoiceToken voice_;
    int rate_ = 0;
    int volume_ = 100;
    long stream_ = 0;
};

// Initialises espeak-ng once for the process, on the calling thread (the
// first engine does it otherwise). Its initialisation sets the process's
// locale for a moment, which other threads may be reading: the program
// calls this while no other thread runs (prepare_speech_engine).
void prepare_espeak_library();

// espeak-ng's speaking rate in words a minute for a rate of -10 to 10.
int espeak_words_per_minute(int rate);

}  // namespace vontra
