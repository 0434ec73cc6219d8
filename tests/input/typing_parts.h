// The key echo without a window: the two queues (nothing takes from them,
// so a test reads what was queued), the speech calls over them and a
// TypingModes with a clock of its own.
#pragma once

#include <memory>

#include "input/typing_modes.h"
#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra::testing {

struct TypingParts {
    TypingParts() {
        lang::set_language("en");
        SpeechCalls::Dependencies s;
        s.tts_queue = tts_queue;
        s.sound_queue = sound_queue;
        speech = std::make_unique<SpeechCalls>(std::move(s));
        TypingModes::Dependencies d;
        d.state = typing_state;
        d.interactive = interactive;
        d.speech = speech.get();
        d.tts_queue = tts_queue;
        d.sound_queue = sound_queue;
        d.pronunciation_map = &pronunciation;
        d.pitch_period = [this] { return pitch; };
        d.update_menu_state = [this] { ++menu_refreshes; };
        d.clock = clock;
        modes = std::make_unique<TypingModes>(std::move(d));
    }

    std::shared_ptr<TypingState> typing_state = std::make_shared<TypingState>();
    std::shared_ptr<InteractiveState> interactive = std::make_shared<InteractiveState>();
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    std::shared_ptr<SoundQueue> sound_queue = std::make_shared<SoundQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PronunciationMap pronunciation;
    int pitch = kNeutralPitchPeriod;
    int menu_refreshes = 0;
    std::unique_ptr<SpeechCalls> speech;
    std::unique_ptr<TypingModes> modes;
};

}  // namespace vontra::testing
