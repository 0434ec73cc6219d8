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
// Arrow keys, and Space with an arrow or with Shift, are not delivered at
// once: a one-shot call 0.02 s later (0.03 s while the combination began
// with Right) turns every key then held into one key code, so that keys
// pressed together give one code. While memory cell 50730 is 0, a lone Up
// or Down waits 0.05 s on a second call that decides whether it opens the
// virtual screen. Every call armed runs once; none is cancelled.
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

#include "console/delayed_calls.h"
#include "console/interactive_state.h"
#include "core/messages.h"
#include "input/full_key_map.h"
#include "input/typing_modes.h"

class wxFocusEvent;
class wxKeyEvent;

namespace vontra {

class BrailleInputHandler;
class MemoryMap;
class SpeechCalls;
class VirtualScreen;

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
        // The virtual screen: opened by a lone Up or Down, and while it is
        // open its key table takes every key.
        VirtualScreen* virtual_screen = nullptr;
        // Cells 50730 (a lone Up or Down opens no virtual screen) and 51257
        // (arrows make no key click).
        std::shared_ptr<MemoryMap> memory_map;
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

    // The virtual screen's call, 0.05 s after a lone Up or Down: opens it
    // when that entry is still pending, its time has come and no arrow, or
    // only Up or Down, is held. The entry is no longer pending afterwards.
    void commit_vs();
    // The combination's call: the arrows held, Shift as the keyboard has it
    // now and Space give one key code, delivered with a click unless it is
    // the one delivered last.
    void evaluate_combo();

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
    // The arrow that began the combination, pressed alone.
    std::optional<int> combo_seed_key;
    // The keys of the combination delivered last (its code follows from them).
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
    int peek(int address) const;
    // Rules of key-down: a lone Up or Down arms the virtual screen; arrows
    // and Space are held and their combination called for (true: consumed).
    void arm_virtual_screen(int code, bool shift);
    bool hold_arrow_or_space(int code, bool shift);

    Dependencies deps_;
    // The one-shot calls of the two timers; none outlives the keyboard.
    DelayedCalls later_;
};

}  // namespace vontra
