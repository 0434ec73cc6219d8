// Keyboard type and key echo: how typed keys are taken (`keyboard_mode`:
// "classic", "braille" or "automatic") and how they are echoed
// (`key_echo_mode`: "voice" for characters, "sound", "slova" for words),
// chosen from the Input menu and toggled by keys; neither is stored in the
// settings. The window owns one TypingModes and forwards on_set_echo_mode
// and on_set_keyboard_type to it.
//
// The two modes live in TypingState, which the window shares (it names
// them `key_echo_mode` and `keyboard_mode`) with the sound worker and the
// single-field dialogs that read them. GUI thread unless noted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/shared_value.h"

namespace vontra {

class SpeechCalls;

struct TypingState {
    // "voice" (characters), "sound" or "slova" (words); read by the sound worker.
    Shared<std::string> key_echo_mode{std::string("voice")};
    // "classic", "braille" or "automatic".
    Shared<std::string> keyboard_mode{std::string("classic")};
};

class TypingModes {
public:
    struct Dependencies {
        std::shared_ptr<TypingState> state;
        SpeechCalls* speech = nullptr;
        // The Input menu's radio items follow the modes.
        std::function<void()> update_menu_state;
    };

    explicit TypingModes(Dependencies deps);
    TypingModes(const TypingModes&) = delete;
    TypingModes& operator=(const TypingModes&) = delete;

    // The Input menu's "Keyboard echo" items: sets the echo and speaks it.
    void on_set_echo_mode(const std::string& mode);
    // The Input menu's "Keyboard type" items: sets the type and announces it.
    void on_set_keyboard_type(const std::string& mode);

    // The keyboard-type and key-echo toggles share one time stamp: either is
    // ignored within debounce_period seconds of the last toggle of either.
    double last_toggle_time = 0;
    double debounce_period = 1.0;
    // The word typed so far, for the echo of words.
    std::string word_buffer;

private:
    Dependencies deps_;
};

}  // namespace vontra
