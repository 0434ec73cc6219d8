// The speech engine as the speech worker sees it: a voice object that lists
// its voices, keeps a voice, a rate and a volume, and speaks texts or speech
// markup asynchronously with a running state to watch. Two implementations:
// espeak-ng played through the program's audio device (espeak_engine.h), and
// a recording engine that only logs and simulates (recording_speech_engine.h).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vontra {

// Every failing engine call throws this (a refused value, a dead engine).
class SpeechEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flags of SpeechEngine::Speak, combined by addition.
namespace speak_flags {
inline constexpr unsigned asynchronous = 1;  // return at once instead of when spoken
inline constexpr unsigned purge = 2;         // cut what is sounding and drop what waits first
inline constexpr unsigned markup = 8;        // the text is speech markup
inline constexpr unsigned plain = 16;        // the text is plain text, even when it starts with "<"
}  // namespace speak_flags

// Values of SpeechEngine::RunningState.
namespace running_state {
inline constexpr int done = 1;
inline constexpr int speaking = 2;
}  // namespace running_state

// One installed voice.
struct VoiceToken {
    std::string id;           // the engine's own key of the voice
    std::string description;  // shown to the user and stored as the chosen voice
    std::string name;         // the "Name" attribute (equal to the description)
    std::string language;     // the "Language" attribute: hexadecimal language ids joined by ";"

    const std::string& GetDescription() const { return description; }
    // "Name" or "Language"; nullopt for an attribute the voice does not carry.
    std::optional<std::string> GetAttribute(std::string_view attribute) const;
};

// The voice object. One thread uses it at a time (the speech worker).
//
// Markup is the engine's XML: an optional <speak version="1.0"> root,
// <pitch absmiddle="N"> with N from -10 to 10 (0 is the voice's own pitch),
// and <break time="250ms"/> pauses; entities &lt; &gt; &amp; &quot; &apos;.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // The installed voices in the engine's order. `required_attributes` is
    // empty (all voices) or "Attribute=value" pairs joined by ";"; a voice
    // qualifies when each named attribute equals the value ("Language" also
    // matches one of its ids).
    virtual std::vector<VoiceToken> GetVoices(std::string_view required_attributes = {}) = 0;

    virtual VoiceToken Voice() = 0;
    virtual void SetVoice(const VoiceToken& voice) = 0;
    // -10 (slowest) to 10 (fastest), 0 normal; other values are refused.
    virtual int Rate() = 0;
    virtual void SetRate(int rate) = 0;
    // 0 (silent, yet spoken for its full length) to 100; other values are refused.
    virtual int Volume() = 0;
    virtual void SetVolume(int volume) = 0;

    // Speaks `text` (UTF-8) with speak_flags; returns the new utterance's
    // stream number. An empty text with `purge` only cuts.
    virtual long Speak(std::string_view text, unsigned flags) = 0;
    // running_state::speaking from Speak until the last sample has played.
    virtual int RunningState() = 0;
    // True when nothing is left to speak within `milliseconds` (-1: no limit).
    virtual bool WaitUntilDone(long milliseconds) = 0;
};

// Whether `voice` has every attribute that `required_attributes` (as for
// SpeechEngine::GetVoices) asks for.
bool voice_qualifies(const VoiceToken& voice, std::string_view required_attributes);

// Throws SpeechEngineError naming `what` when `value` lies outside lo..hi:
// how every engine refuses a rate or a volume.
void require_in_range(int value, int lo, int hi, const char* what);

class AudioDevice;

struct SpeechEngineOptions {
    // The language of the default voice ("cs", "en", "sk", "es", ...).
    std::string default_language = "cs";
    // Where espeak-ng plays; none: silently, in real time.
    std::shared_ptr<AudioDevice> audio_device;
};

// The environment variable that selects the recording engine: its value is
// the path of the log to write (one JSON object a line).
inline constexpr const char* kSpeechLogVariable = "VONTRA_SPEECH_LOG";
// Optional: the recording engine's simulated milliseconds per character.
inline constexpr const char* kSpeechMsPerCharVariable = "VONTRA_SPEECH_MS_PER_CHAR";

// The program's voice object: the recording engine when VONTRA_SPEECH_LOG is
// set, else espeak-ng playing on the audio device. Throws SpeechEngineError when
// no engine can start.
std::unique_ptr<SpeechEngine> make_speech_engine(const SpeechEngineOptions& options = {});

// Starts the library behind make_speech_engine's engine, once for the
// process, on the calling thread: the window calls it before it starts any
// thread, so that espeak-ng's start-up, which sets the process's locale,
// meets no thread that reads it. Later engines find the library started.
// Nothing to start for the recording engine; a library that cannot start
// fails later, when an engine is made.
void prepare_speech_engine();

}  // namespace vontra
