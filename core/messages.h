// The messages that travel on the two hand-off queues: `tts_queue` (speech,
// consumed only by the speech worker) and `sound_queue` (sounds, consumed
// only by the sound worker). Each kind is a small struct named after it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/sync.h"

namespace vontra {

// The neutral pitch period: speech and clicks at it sound as the voice and
// the sounds themselves do (larger periods are lower).
inline constexpr int kNeutralPitchPeriod = 56;

// A text to speak: plain text, or speech markup when is_ssml is true.
struct SpeechText {
    std::string payload;
    bool is_ssml = false;

    SpeechText() = default;
    SpeechText(std::string text, bool ssml = false) : payload(std::move(text)), is_ssml(ssml) {}
    SpeechText(const char* text) : payload(text ? text : "") {}
};

// The five voice settings carried by APPLY_SETTINGS and TEST_VOICE.
struct VoiceSettings {
    bool voice_enabled = true;
    std::optional<std::string> voice_name;  // none: keep the current voice
    int voice_rate = 10;
    int voice_pitch = 10;
    int voice_volume = 100;
};

namespace msg {

// Cut what is sounding and speak at once; the callback runs on the GUI
// thread once speaking has started.
struct SPEAK_PURGE {
    SpeechText text;
    std::function<void()> completion_callback;
};
// Queued speech at a pitch period; the event is set once it has been
// spoken or cut.
struct SPEAK_BLOCKING {
    SpeechText text;
    int pitch_period = kNeutralPitchPeriod;
    EventPtr completion_event;
};
// The echo of a typed character or word, plain text.
struct SPEAK_CHAR_ECHO {
    std::string text;
};
// Cut and speak; the start (with the engine's stream number) and the end
// are reported on the GUI thread.
struct SPEAK_PURGE_WITH_HANDLE {
    SpeechText text;
    std::function<void(long stream_number)> on_started_cb;
    std::function<void()> on_done_cb;
};
// Stop what is sounding now (unless a critical section is open).
struct INTERRUPT {};
struct APPLY_SETTINGS {
    VoiceSettings settings;
};
struct TEST_VOICE {
    VoiceSettings settings;
    std::string text;
};

// Tone parameters of SOUND and SOUND_THEN_TTS.
struct SoundParams {
    std::vector<double> frequencies;
    double length_ms = 0;
    int shape = 0;
};
struct SOUND {
    SoundParams params;
    EventPtr event;
};
struct SOUND_THEN_TTS {
    SoundParams params;
    std::string text;
    EventPtr event;
};
struct BEEP {
    EventPtr event;
};
// An interface click (no pitch period: it cuts speech) or a program click
// resampled by its pitch period.
struct CLICK {
    int number = 0;
    std::optional<int> pitch_period;
    EventPtr event;
};
struct PLAY_ECHO {
    std::string sound_name;
    EventPtr event;
};

}  // namespace msg

using SpeechMessage = std::variant<msg::SPEAK_PURGE, msg::SPEAK_BLOCKING, msg::SPEAK_CHAR_ECHO,
                                   msg::SPEAK_PURGE_WITH_HANDLE, msg::INTERRUPT, msg::APPLY_SETTINGS,
                                   msg::TEST_VOICE>;
using SoundMessage = std::variant<msg::SOUND, msg::SOUND_THEN_TTS, msg::BEEP, msg::CLICK, msg::PLAY_ECHO>;

using TtsQueue = Queue<SpeechMessage>;
using SoundQueue = Queue<SoundMessage>;

// The kind of a message as its upper-case name ("SPEAK_BLOCKING", "CLICK", ...).
const char* message_kind(const SpeechMessage& m);
const char* message_kind(const SoundMessage& m);

// The event a message's consumer sets when it is done with it; null for
// kinds that carry none (or when the sender gave none).
EventPtr completion_event(const SpeechMessage& m);
EventPtr completion_event(const SoundMessage& m);

}  // namespace vontra
