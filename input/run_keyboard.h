// The keyboard of a running program and the main window's own key
// handlers (carried by the window's key sink, which has the focus while a
// run locks the three text controls): the one pending key that KEY$ takes
// (`last_key_pressed` under `key_buffer_lock`), the held keys that the
// Braille keyboard ports report to INP, held arrow and Space combinations
// as one key code (`full_key_map`), Braille chords, and a lone Up or Down
// that opens the virtual screen. The window owns one RunKeyboard, forwards
// on_char, on_key_down, on_key_up, _get_key_buffer and
// _get_inp_keyboard_state to it, and the runs clear its state when a run
// starts or ends.
//
// Not built yet: the arrow combinations and the virtual screen from a lone
// Up or Down (arrow keys go on to the toolkit).
//
// Threads: the handlers run on the GUI thread. KEY$ and INP come from the
// interpreter's thread (a run's, or the command loop's for a typed
// command): the pending key is taken under key_buffer_lock, and every held
// set is changed and read under held_keys_lock, each held only for that one
// change or read, so that a program polling KEY$ or INP never waits for the
// GUI thread. The held flags are atomic.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "console/interactive_state.h"
#include "core/messages.h"
#include "input/full_key_map.h"
#include "input/typing_modes.h"

class wxFocusEvent;
class wxKeyEvent;

namespace vontra {

class BrailleInputHandler;
class SpeechCalls;

class RunKeyboard {
public:
    struct Dependencies {
        // The keyboard type, the cycles and the echo of delivered keys.
        TypingModes* typing = nullptr;
        // interpreter_is_running, inline_input_active, virtual_screen_active.
        std::shared_ptr<InteractiveState> state;
        std::shared_ptr<SoundQueue> sound_queue;
        SpeechCalls* speech = nullptr;
        // Setting it cuts what sounds now.
        EventPtr tts_interrupt_event;
        // Any thread: a blocking utterance or a sound is under way.
        std::function<bool()> is_in_blocking_speak;
        std::function<bool()> is_sound_playing;
        // The user's pause of the run: whether it holds, and the two steps.
        std::function<bool()> program_is_paused_by_user;
        std::function<void()> on_pause_program;
        std::function<void()> on_resume_program;
        // The window's Braille handler (null: no key is a Braille key).
        std::function<BrailleInputHandler*()> braille_handler;
        // The virtual screen's key table, while it is open; it takes every key.
        std::function<void(wxKeyEvent&)> virtual_screen_key;
        // A character typed at the window while an INPUT waits: it goes into
        // the input line (with its echo), which takes the focus.
        std::function<void(char32_t)> type_into_input_line;
    };

    // A pending KEY$ key: a program key code, or the text of one typed
    // character; the empty text is none.
    using PendingKey = std::variant<std::string, int>;

    explicit RunKeyboard(Dependencies deps);
    ~RunKeyboard();
    RunKeyboard(const RunKeyboard&) = delete;
    RunKeyboard& operator=(const RunKeyboard&) = delete;

    // The window's key events (its key sink's).
    void on_char(wxKeyEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    // The key sink lost the focus: keys released elsewhere never come back
    // to it, so every held key is let go.
    void on_kill_focus(wxFocusEvent& event);

    // One character typed or chorded at the window: into the input line
    // while an INPUT waits, else the pending KEY$ key with its echo.
    void _handle_character_input(char32_t ch);

    // KEY$ (the interpreter's key_callback): takes the pending key under
    // key_buffer_lock. A key code n gives the character that CHR$(n) gives
    // (the code page's character of byte n); a typed character is given as
    // it is; none gives "". Any thread.
    std::string _get_key_buffer();
    // INP of the Braille keyboard ports (the interpreter's
    // inp_keyboard_callback): the byte of port 137, 138 or 140 now, 0 for
    // any other port. Any thread.
    int _get_inp_keyboard_state(int port);

    // Stores the pending key (a newer key replaces an unread one). Any thread.
    void store_key(PendingKey key);

    // What the runs clear. Any thread: the pending key.
    void clear_pending_key();
    // The held arrows and Space (a run starts).
    void reset_held_arrows();
    // Every held key (a run ends).
    void release_held_keys();

    // Guards last_key_pressed.
    std::mutex key_buffer_lock;
    PendingKey last_key_pressed;  // under key_buffer_lock
    // Guards the held sets below.
    mutable std::mutex held_keys_lock;
    std::set<int> pressed_arrows;       // under held_keys_lock
    std::set<int> active_braille_keys;  // under held_keys_lock
    std::set<int> _held_action_keys;    // under held_keys_lock: Enter, Backspace, Delete
    std::atomic<bool> space_is_down{false};
    std::atomic<bool> _shift_is_down{false};

    // GUI thread only.
    bool braille_chord_processed = false;
    bool arrow_with_space_combo = false;
    double combo_eval_delay = 0.02;  // seconds before a held combination is evaluated
    std::optional<int> combo_seed_key;
    std::optional<FullKeyMapKey> last_combo_signature;
    // Held arrows, Shift and Space to the key byte; never changes.
    const FullKeyMap full_key_map;
    // The input line's Braille keys pressed since its last chord.
    std::set<int> braille_chord_keys;

private:
    bool braille_active() const;
    bool is_braille_key(int key_code) const;
    void hold(std::set<int>& keys, int key_code);
    void let_go(std::set<int>& keys, int key_code);
    void click() const;

    Dependencies deps_;
};

}  // namespace vontra
