// The keyboard of a running program and the main window's own key
// handlers: the one pending key that KEY$ takes (`last_key_pressed` under
// `key_buffer_lock`), the held keys that the Braille keyboard ports report
// to INP, held arrow and Space combinations as one key code
// (`full_key_map`), Braille chords, and a lone Up or Down that opens the
// virtual screen. The window owns one RunKeyboard, forwards on_char,
// on_key_down, on_key_up, _get_key_buffer and _get_inp_keyboard_state to
// it, and the runs clear its state when a run starts or ends.
//
// Not built yet: the key handlers (every key goes on to the control) and
// the ports (no key is held). GUI thread unless noted.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "input/full_key_map.h"
#include "input/typing_modes.h"

class wxKeyEvent;
class wxTimer;

namespace vontra {

class RunKeyboard {
public:
    struct Dependencies {
        // The keyboard type: the Braille rows answer only while Braille input is active.
        std::shared_ptr<TypingState> typing;
    };

    explicit RunKeyboard(Dependencies deps);
    ~RunKeyboard();
    RunKeyboard(const RunKeyboard&) = delete;
    RunKeyboard& operator=(const RunKeyboard&) = delete;

    // The window's key events.
    void on_char(wxKeyEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);

    // KEY$ (the interpreter's key_callback): takes the pending key (empty:
    // none) under key_buffer_lock. Any thread.
    std::string _get_key_buffer();
    // INP of the Braille keyboard ports (the interpreter's
    // inp_keyboard_callback): the byte of one row now. Any thread.
    int _get_inp_keyboard_state(int port);

    // What the runs clear. Any thread: the pending key.
    void clear_pending_key();
    // The held arrows and Space (a run starts).
    void reset_held_arrows();
    // Every held key (a run ends).
    void release_held_keys();

    // Guards last_key_pressed.
    std::mutex key_buffer_lock;
    std::string last_key_pressed;  // under key_buffer_lock; empty: no key
    std::set<int> pressed_arrows;
    bool space_is_down = false;
    double combo_eval_delay = 0.02;  // seconds before a held combination is evaluated
    std::optional<int> combo_seed_key;
    std::unique_ptr<wxTimer> combo_eval_timer;
    std::optional<FullKeyMapKey> last_combo_signature;
    // Held arrows, Shift and Space to the key byte; never changes.
    const FullKeyMap full_key_map;
    std::set<int> active_braille_keys;
    bool braille_chord_processed = false;
    std::set<int> braille_chord_keys;
    bool _shift_is_down = false;
    std::set<int> _held_action_keys;
    bool arrow_with_space_combo = false;

private:
    Dependencies deps_;
};

}  // namespace vontra
