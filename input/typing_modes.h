// Keyboard type and key echo: how typed keys are taken (`keyboard_mode`:
// "classic", "braille" or "automatic") and how they are echoed
// (`key_echo_mode`: "voice" for characters, "sound", "slova" for words),
// chosen from the Input menu and cycled with Ctrl+B and Ctrl+E; neither is
// stored in the settings. The window owns one TypingModes and forwards the
// setters, the cycles, the Braille test and the echo helpers to it; the
// input line, the keyboard of a running program, the editor and the
// single-field dialogs call the same helpers.
//
// The two modes live in TypingState, which the window shares (it names
// them `key_echo_mode` and `keyboard_mode`) with the sound worker and the
// single-field dialogs that read them. GUI thread unless noted.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/interactive_state.h"
#include "core/messages.h"
#include "core/shared_value.h"
#include "lang/language_files.h"
#include "platform/clock.h"

class wxWindow;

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
        // inline_input_active (the automatic type) and
        // interpreter_is_running (how a character is echoed).
        std::shared_ptr<InteractiveState> interactive;
        SpeechCalls* speech = nullptr;
        // The echo's own messages: SPEAK_CHAR_ECHO and the word on
        // tts_queue, the class sounds on sound_queue.
        std::shared_ptr<TtsQueue> tts_queue;
        std::shared_ptr<SoundQueue> sound_queue;
        // A character to the text spoken for it; may be null (none).
        const PronunciationMap* pronunciation_map = nullptr;
        // The running program's pitch period, for the spoken word.
        std::function<int()> pitch_period;
        // The Input menu's radio items follow the modes.
        std::function<void()> update_menu_state;
        // The debounce of the two cycles; empty: the system clock.
        std::shared_ptr<Clock> clock;
    };

    explicit TypingModes(Dependencies deps);
    TypingModes(const TypingModes&) = delete;
    TypingModes& operator=(const TypingModes&) = delete;

    // The window's own typing controls, once they exist: with the focus in
    // either, the automatic type reads ordinary keys.
    void attach_controls(wxWindow* input_field, wxWindow* editor);

    // Whether keys are read as Braille chords now: never with "classic",
    // always with "braille"; with "automatic", not while the input line, the
    // editor or anything in a dialog has the focus, and otherwise whenever
    // no INPUT or line edit owns the input line.
    bool _is_braille_currently_active() const;
    // The same test without the focus, for a thread that holds none (the
    // keyboard ports): "braille", or "automatic" while no INPUT or line
    // edit owns the input line. Any thread; touches no widget.
    bool braille_active_without_focus() const;

    // The Input menu's "Keyboard type" items: sets the type and announces
    // it (queued); the type already in force says nothing.
    void on_set_keyboard_type(const std::string& mode);
    // The Input menu's "Keyboard echo" items: sets the echo and speaks it at
    // once; the echo already in force says nothing.
    void on_set_echo_mode(const std::string& mode);
    // Ctrl+B: the next type ("classic", "braille", "automatic", round).
    // Ctrl+E: the next echo ("voice", "sound", "slova", round), announced
    // (queued). Both are ignored within debounce_period of the last
    // accepted press of either; an ignored press does not move the stamp.
    void toggle_braille_keyboard();
    void toggle_key_echo();
    // Ctrl+E in the program editor: the same cycle on the same debounce,
    // but the new echo is spoken at once (cutting what sounds), and the
    // step to words sets `first_key_after_mode_change` when given (the
    // sound worker reads and clears it).
    void toggle_key_echo_at_once(std::atomic<bool>* first_key_after_mode_change);
    // The echo in force.
    std::string key_echo_mode() const { return deps_.state->key_echo_mode; }

    // The whole echo of one typed character: its echo by the mode, the word
    // of the word echo, and the word spoken after a space.
    void _process_char_echo(char32_t ch);
    // The echo of one character: "voice" speaks its spoken form (queued
    // behind the program's speech while a program runs, else at once);
    // "sound" and "slova" play its class sound.
    void _speak_character(char32_t ch);
    // Queues the class sound of a character: lower case, upper case, digit,
    // anything else.
    void _play_char_type_sound(char32_t ch);
    // The word echo: letters and digits are added, blanks leave the word,
    // anything else empties it. Only in "slova".
    void _update_word_buffer(char32_t ch);
    // Queues the collected word (in "slova", not empty) at the program's
    // pitch, without cutting what is spoken; empties it in every mode.
    void _trigger_word_speak();

    // When the last accepted cycle happened; none before the first.
    std::optional<Clock::time_point> last_toggle_time;
    double debounce_period = 1.0;  // seconds
    // The word typed so far, for the echo of words (UTF-8).
    std::string word_buffer;

private:
    // Whether a cycle may go ahead now; moves the stamp when it may.
    bool accept_toggle();
    // Puts the echo after the one in force in force and returns it;
    // none when the debounce refuses the step.
    std::optional<std::string> next_key_echo();
    std::string spoken_form(char32_t ch) const;

    Dependencies deps_;
    wxWindow* input_field_ = nullptr;
    wxWindow* editor_ = nullptr;
};

}  // namespace vontra
