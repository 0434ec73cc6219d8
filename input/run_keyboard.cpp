/*
 * Turns the key events of a running program into one pending key, which _get_key_buffer takes, and
 * into sets of held keys, which _get_inp_keyboard_state reports as port bits. Key-down delivers
 * action keys at once, collects Braille keys and leaves arrow combinations to a delayed
 * evaluate_combo; character events deliver typed text; key-up completes Braille chords and a plain
 * Space. The pending key and the held sets have a mutex each, and the two are never locked
 * together. Losing the focus clears what is held, since the releases then go elsewhere.
 */
#include "input/run_keyboard.h"

#include <wx/event.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "basic/kamenicky.h"
#include "basic/memory_map.h"
#include "console/virtual_screen.h"
#include "core/codepoints.h"
#include "input/braille_input_handler.h"
#include "lang/lang.h"
#include "platform/key_state.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

// The program key codes of the keys delivered at once.
constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_SHIFT_BACKSPACE = 25;
constexpr int KEY_DELETE = 7;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;

// Port $89: the keys F, D, S, J, K and L as dots 1 to 6 (bits 1 to 32),
// whatever the language's Braille table says, and Space.
constexpr int BKB_ROW0 = 0x89;
// The second row reports Backspace, Delete and Enter, the third the arrows and Shift.
constexpr int BKB_ROW1 = 0x8A;
constexpr int BKB_ROW2 = 0x8C;
constexpr std::pair<int, int> _BRAILLE_BITS[] = {{70, 1}, {68, 2}, {83, 4}, {74, 8}, {75, 16}, {76, 32}};

bool is_arrow(int code) { return code == WXK_UP || code == WXK_DOWN || code == WXK_LEFT || code == WXK_RIGHT; }

// A lone Up or Down opens no virtual screen while this cell is above 0.
constexpr int VIRTUAL_SCREEN_OFF_CELL = 50730;
// A delivered combination with an arrow makes no click while this cell is above 0.
constexpr int ARROW_CLICK_CELL = 51257;
// How long a lone Up or Down waits before it opens the virtual screen, and
// the combination's delay while it began with Right.
constexpr std::chrono::milliseconds kVirtualScreenDelay(50);
constexpr double kRightSeedDelay = 0.03;

// The virtual screen's deadline is kept as plain seconds, so arming and checking must both convert
// the time of the same clock, later_.now().
double seconds_of(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

bool is_up_or_down(int code) { return code == WXK_UP || code == WXK_DOWN; }

}  // namespace

RunKeyboard::RunKeyboard(Dependencies deps)
    : full_key_map(build_full_key_map(WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT)), deps_(std::move(deps)) {}

RunKeyboard::~RunKeyboard() = default;

bool RunKeyboard::braille_active() const { return deps_.typing && deps_.typing->_is_braille_currently_active(); }

bool RunKeyboard::is_braille_key(int key_code) const {
    BrailleInputHandler* handler = deps_.braille_handler ? deps_.braille_handler() : nullptr;
    return handler && handler->is_braille_key(key_code);
}

// `keys` must be one of the sets guarded by held_keys_lock. The mutex is not recursive, so neither
// hold nor let_go may be called with it held. Being a set, it takes the repeats of a held key
// without growing.
void RunKeyboard::hold(std::set<int>& keys, int key_code) {
    std::lock_guard<std::mutex> lock(held_keys_lock);
    keys.insert(key_code);
}

void RunKeyboard::let_go(std::set<int>& keys, int key_code) {
    std::lock_guard<std::mutex> lock(held_keys_lock);
    keys.erase(key_code);
}

void RunKeyboard::click() const { play_key_click(*deps_.sound_queue); }

// Without a memory map every cell reads 0, so the arrows click and may open the virtual screen.
int RunKeyboard::peek(int address) const { return deps_.memory_map ? deps_.memory_map->peek(address) : 0; }

// There is a single slot: a key that was not read yet is replaced by the newer one. Callers pass
// either an int program code or UTF-8 text.
void RunKeyboard::store_key(PendingKey key) {
    std::lock_guard<std::mutex> lock(key_buffer_lock);
    last_key_pressed = std::move(key);
}

// The order of the tests decides who gets a key: a user's pause, then the virtual screen, the
// shortcuts, Braille, the action keys and last the arrows and Space. A branch that returns without
// Skip() consumes the key, so the toolkit sends no character event for it and on_char cannot
// deliver it twice.
void RunKeyboard::on_key_down(wxKeyEvent& event) {
    const InteractiveState& s = *deps_.state;
    const bool paused = deps_.program_is_paused_by_user && deps_.program_is_paused_by_user();
    // Any key cuts the speech or sound under way.
    const bool speaking = (deps_.is_in_blocking_speak && deps_.is_in_blocking_speak()) ||
                          (deps_.is_sound_playing && deps_.is_sound_playing());
    if (speaking || s.virtual_screen_active || paused) deps_.tts_interrupt_event->set();
    // A key while the user's pause holds resumes the run and goes nowhere.
    if (paused) {
        if (deps_.on_resume_program) deps_.on_resume_program();
        return;
    }

    const int code = event.GetKeyCode();
    const bool shift = event.ShiftDown();
    const bool ctrl = event.ControlDown();

    if (code == WXK_TAB) return;
    if (code == WXK_F2 && shift) {
        if (deps_.on_pause_program) deps_.on_pause_program();
        return;
    }
    // Must run before hold_arrow_or_space records the arrow, because arming requires that no arrow
    // is held yet.
    arm_virtual_screen(code, shift);
    if (s.virtual_screen_active) {
        if (deps_.virtual_screen) {
            deps_.virtual_screen->vs_pending = false;
            deps_.virtual_screen->_handle_virtual_screen_key(code, ctrl);
        }
        return;
    }
    if (ctrl && !shift && code == 'B') {
        deps_.typing->toggle_braille_keyboard();
        return;
    }
    if (ctrl && !shift && code == 'E') {
        deps_.typing->toggle_key_echo();
        return;
    }
    // Control codes for the program: Ctrl+Shift+A gives 65 - 64 = 1 and Ctrl+Shift+Z gives 90 - 64
    // = 26.
    if (ctrl && shift && s.interpreter_is_running && code >= 'A' && code <= 'Z') {
        store_key(code - 64);
        return;
    }
    // The key is only collected here; its text comes at the first release. Clearing the flag on
    // each press lets a key added after a finished chord start another one, even while older keys
    // are still down.
    if (braille_active() && is_braille_key(code)) {
        hold(active_braille_keys, code);
        braille_chord_processed = false;
        return;
    }
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        click();
        deps_.typing->_trigger_word_speak();
        store_key(KEY_ENTER);
        // Both Enter keys are held under WXK_RETURN, so the port and the release deal with one
        // code.
        hold(_held_action_keys, WXK_RETURN);
        return;
    }
    if (code == WXK_BACK) {
        click();
        store_key(shift ? KEY_SHIFT_BACKSPACE : KEY_BACKSPACE);
        hold(_held_action_keys, WXK_BACK);
        return;
    }
    if (code == WXK_DELETE) {
        click();
        store_key(KEY_DELETE);
        hold(_held_action_keys, WXK_DELETE);
        return;
    }
    if (code == WXK_ESCAPE) {
        store_key(KEY_ESCAPE);
        return;
    }
    // False means the key was not taken: a lone Up or Down waiting for the virtual screen, or a
    // plain Space, which goes on to on_char.
    if (hold_arrow_or_space(code, shift)) return;
    if (code == WXK_SHIFT) _shift_is_down = true;
    event.Skip();
}

// Starts the wait of a lone Up or Down. An arrow already held, Shift or Space means a combination,
// and a repeat of the held arrow finds it in pressed_arrows, so neither arms the screen.
void RunKeyboard::arm_virtual_screen(int code, bool shift) {
    VirtualScreen* screen = deps_.virtual_screen;
    if (!screen || !is_up_or_down(code) || deps_.state->virtual_screen_active || shift || space_is_down) return;
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        if (!pressed_arrows.empty()) return;
    }
    if (peek(VIRTUAL_SCREEN_OFF_CELL) != 0) return;
    screen->vs_pending = true;
    // An arrow pressed at 12.000 s gets the deadline 12.050 s, which commit_vs compares with the
    // clock when its call arrives.
    screen->vs_pending_deadline = seconds_of(later_.now()) + std::chrono::duration<double>(kVirtualScreenDelay).count();
    later_.call_later(kVirtualScreenDelay, [this] { commit_vs(); });
}

// Records the arrow or Space, then schedules evaluate_combo instead of delivering at once, so that
// keys pressed within the delay join the same combination. Returns true when the key was taken.
bool RunKeyboard::hold_arrow_or_space(int code, bool shift) {
    const bool arrow = is_arrow(code);
    bool newly_pressed = false;
    std::size_t arrows_held = 0;
    bool only_up_or_down = false;
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        // insert() reports false for the repeat of a held arrow, which therefore neither cancels
        // the pending screen nor begins a new combination.
        if (arrow) newly_pressed = pressed_arrows.insert(code).second;
        arrows_held = pressed_arrows.size();
        only_up_or_down = arrows_held == 1 && is_up_or_down(*pressed_arrows.begin());
    }
    VirtualScreen* screen = deps_.virtual_screen;
    // A second arrow cancels a pending virtual screen.
    if (arrow && newly_pressed && screen && screen->vs_pending && arrows_held >= 2) screen->vs_pending = false;
    if (code == WXK_SPACE && !space_is_down) space_is_down = true;

    // A lone Up or Down that armed the virtual screen waits for it.
    const bool block_single_vs = screen && screen->vs_pending && only_up_or_down && !shift && !space_is_down;
    // Space counts as part of a combination only with an arrow held or with Shift; alone it is
    // delivered at its release.
    const bool should_evaluate = arrow || (code == WXK_SPACE && (arrows_held > 0 || shift));
    if (!should_evaluate || block_single_vs) return false;

    if (arrow && newly_pressed && arrows_held == 1 && !shift && !space_is_down) {
        // A new combination begins with this arrow.
        combo_seed_key = code;
        // Forgetting the last combination lets the same arrow be delivered again when it is
        // pressed anew.
        last_combo_signature.reset();
    }
    double delay = combo_eval_delay;
    // A combination begun with Right waits at least 30 ms for its other keys. Adding 0.5 rounds to
    // the nearest millisecond: 0.03 s becomes 30.5 and is cut to 30.
    if (combo_seed_key == WXK_RIGHT) delay = std::max(delay, kRightSeedDelay);
    later_.call_later(std::chrono::milliseconds(static_cast<int>(delay * 1000 + 0.5)), [this] { evaluate_combo(); });
    return true;
}

// Runs when the wait is over and opens the screen only if nothing cancelled it meanwhile. No arrow
// held is accepted too, since a quick tap is released before the 50 ms have passed.
void RunKeyboard::commit_vs() {
    VirtualScreen* screen = deps_.virtual_screen;
    if (!screen) return;
    bool arrows_allow = false;
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        arrows_allow = pressed_arrows.empty() || (pressed_arrows.size() == 1 && is_up_or_down(*pressed_arrows.begin()));
    }
    const bool due = seconds_of(later_.now()) >= screen->vs_pending_deadline;
    if (screen->vs_pending && !deps_.state->virtual_screen_active && due && arrows_allow) {
        screen->_enter_virtual_screen();
    }
    screen->vs_pending = false;
}

// Looks up the keys held at this moment, not those at the time of the key press, and stores the
// program key of that exact combination. A combination absent from the map delivers nothing.
void RunKeyboard::evaluate_combo() {
    FullKeyMapKey held;
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        held.arrows = pressed_arrows;
    }
    // Shift as the keyboard has it now: a Shift pressed while the arrows
    // were held sent no key event that the arrows' events could carry.
    held.shift = key_state()->is_down(Key::shift).value_or(_shift_is_down.load());
    held.space = space_is_down;
    const auto found = full_key_map.find(held);
    if (found == full_key_map.end()) {
        combo_seed_key.reset();
        return;
    }
    // Every key-down of an arrow schedules a call, so several may find the same keys held; only
    // the first delivers. An empty signature differs from any combination.
    if (held != last_combo_signature) {
        // Without an arrow, as for Space with Shift, the click does not depend on the cell.
        if (held.arrows.empty() || peek(ARROW_CLICK_CELL) <= 0) click();
        // Marks Space as used up, so that its release does not store a space as well.
        if (held.space) arrow_with_space_combo = true;
        store_key(found->second);
        last_combo_signature = held;
    }
    combo_seed_key.reset();
}

// Finishes what the presses began. The chord and the plain Space are settled first, because both
// need the Space flags that are cleared further down.
void RunKeyboard::on_key_up(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool is_space = code == WXK_SPACE;
    const bool braille = braille_active();
    BrailleInputHandler* handler = deps_.braille_handler ? deps_.braille_handler() : nullptr;

    if (braille && handler && handler->is_braille_key(code)) {
        // The chord is taken at the first release of the group, with every
        // Braille key then held.
        if (!(is_space && arrow_with_space_combo) && !braille_chord_processed) {
            // Copied before let_go, so the chord still contains the key being released. With F and
            // D held, releasing F takes both; the later release of D finds the chord processed and
            // only removes D. The copy also lets process_chord run outside the lock.
            std::set<int> chord;
            {
                std::lock_guard<std::mutex> lock(held_keys_lock);
                chord = active_braille_keys;
            }
            const std::optional<std::string> typed = handler->process_chord(chord, space_is_down);
            // The chord used Space as one of its keys, so its release must not deliver a space
            // too.
            if (handler->space_consumed) arrow_with_space_combo = true;
            if (typed && !typed->empty()) {
                if (*typed == " ") handler->reset_prefix_state();
                std::size_t pos = 0;
                _handle_character_input(next_code_point(*typed, pos));
            }
            braille_chord_processed = true;
        }
        let_go(active_braille_keys, code);
    }

    // Space waits for its release because until then it may still join an arrow or a chord. During
    // an INPUT on_char has already passed it on.
    if (is_space && !deps_.state->inline_input_active && !arrow_with_space_combo) {
        store_key(KEY_SPACE);
        if (braille && handler) handler->reset_prefix_state();
    }

    if (is_arrow(code)) {
        bool none_left = false;
        {
            std::lock_guard<std::mutex> lock(held_keys_lock);
            pressed_arrows.erase(code);
            none_left = pressed_arrows.empty();
        }
        // The combination ends only when the last arrow goes up; until then the signature keeps
        // repeats from being delivered again.
        if (none_left) {
            combo_seed_key.reset();
            last_combo_signature.reset();
        }
    }
    if (is_space) {
        // Cleared only now, after the chord and the space above have read them.
        space_is_down = false;
        arrow_with_space_combo = false;
        bool no_arrow = false;
        {
            std::lock_guard<std::mutex> lock(held_keys_lock);
            no_arrow = pressed_arrows.empty();
        }
        if (no_arrow) {
            combo_seed_key.reset();
            last_combo_signature.reset();
        }
    }
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) let_go(_held_action_keys, WXK_RETURN);
    if (code == WXK_BACK || code == WXK_DELETE) let_go(_held_action_keys, code);
    if (code == WXK_SHIFT) _shift_is_down = false;
    event.Skip();
}

// Delivers printable characters to KEY$ or to a waiting INPUT. Enter, Backspace, Delete and Escape
// do not come here from a running program, since on_key_down consumed them.
void RunKeyboard::on_char(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const int unicode = event.GetUnicodeKey();
    if (braille_active() && code != WXK_SPACE) {
        // Chord keys were consumed at key-down, so a printable character arriving here is no
        // Braille key and is answered with speech instead of being delivered.
        if (unicode != WXK_NONE && unicode > 32 && unicode != 127 && deps_.speech) {
            deps_.speech->speak(_("Invalid key in Braille keyboard mode."));
        }
        event.Skip();
        return;
    }
    const InteractiveState& s = *deps_.state;
    if (!s.interpreter_is_running && !s.inline_input_active) {
        event.Skip();
        return;
    }
    // A key without a character (a function key, a control character)
    // delivers nothing here; it goes on, since the toolkit looks for the
    // window's shortcuts (F1, Shift+F1, Ctrl+M, ...) only after this event.
    if (unicode == WXK_NONE || unicode < 32) {
        event.Skip();
        return;
    }
    if (unicode == 32) {
        deps_.typing->_trigger_word_speak();
        // Space reaches KEY$ at its release; an INPUT takes it as typed.
        if (!s.inline_input_active) return;
    }
    _handle_character_input(static_cast<char32_t>(unicode));
}

// Key releases after this go to another window, so keys left in the sets would look held forever.
void RunKeyboard::on_kill_focus(wxFocusEvent& event) {
    release_held_keys();
    // A chord under way is dropped: a late release then finds it processed and types nothing.
    braille_chord_processed = true;
    arrow_with_space_combo = false;
    combo_seed_key.reset();
    last_combo_signature.reset();
    event.Skip();
}

// The common end of typed characters and Braille chords. An INPUT takes the character without
// touching the pending key or the word buffer.
void RunKeyboard::_handle_character_input(char32_t ch) {
    if (deps_.state->inline_input_active) {
        // Typed while the prompt is spoken, before the focus moves to the
        // input line: it joins the answer there.
        if (deps_.type_into_input_line) deps_.type_into_input_line(ch);
        return;
    }
    store_key(utf8_of(ch));
    deps_.typing->_update_word_buffer(ch);
    // Control characters are stored but not spoken.
    if (ch >= 32) deps_.typing->_speak_character(ch);
}

// Reading takes the key: the slot is left holding empty text, so the next call returns an empty
// string until another key is stored.
std::string RunKeyboard::_get_key_buffer() {
    PendingKey key;
    {
        std::lock_guard<std::mutex> lock(key_buffer_lock);
        key = std::exchange(last_key_pressed, std::string());
    }
    if (const int* code = std::get_if<int>(&key)) {
        // Checked before the cast, which would wrap the number: 300 would turn into 44 and yield a
        // wrong character.
        if (*code < 0 || *code > 255) return std::string();
        return utf8_of(kamenicky_char(static_cast<std::uint8_t>(*code)));
    }
    return std::get<std::string>(std::move(key));
}

// A set bit means the key is held, and an unknown port reads 0. Space with F and D on the first
// row gives 128 + 1 + 2 = 131; Up with Shift on the third gives 1 + 64 = 65.
int RunKeyboard::_get_inp_keyboard_state(int port) {
    int byte = 0;
    switch (port) {
        case BKB_ROW0: {
            if (space_is_down) byte |= 128;
            // Space is reported in either case, the dots only while Braille input is active.
            if (!deps_.typing || !deps_.typing->braille_active_without_focus()) break;
            std::lock_guard<std::mutex> lock(held_keys_lock);
            for (const auto& [key_code, bit] : _BRAILLE_BITS)
                if (active_braille_keys.count(key_code)) byte |= bit;
            break;
        }
        case BKB_ROW1: {
            std::lock_guard<std::mutex> lock(held_keys_lock);
            if (_held_action_keys.count(WXK_BACK)) byte |= 32;
            if (_held_action_keys.count(WXK_DELETE)) byte |= 64;
            if (_held_action_keys.count(WXK_RETURN)) byte |= 128;
            break;
        }
        case BKB_ROW2: {
            {
                std::lock_guard<std::mutex> lock(held_keys_lock);
                if (pressed_arrows.count(WXK_UP)) byte |= 1;
                if (pressed_arrows.count(WXK_DOWN)) byte |= 2;
                if (pressed_arrows.count(WXK_LEFT)) byte |= 4;
                if (pressed_arrows.count(WXK_RIGHT)) byte |= 8;
            }
            if (_shift_is_down) byte |= 64;
            break;
        }
        default: break;
    }
    return byte;
}

// Drops a key not read yet, leaving the same empty text that _get_key_buffer leaves.
void RunKeyboard::clear_pending_key() {
    std::lock_guard<std::mutex> lock(key_buffer_lock);
    last_key_pressed = std::string();
}

// Forgets the arrows and Space only; held action keys, Braille keys and Shift stay as they are.
void RunKeyboard::reset_held_arrows() {
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        pressed_arrows.clear();
    }
    space_is_down = false;
}

void RunKeyboard::release_held_keys() {
    {
        std::lock_guard<std::mutex> lock(held_keys_lock);
        _held_action_keys.clear();
        pressed_arrows.clear();
        active_braille_keys.clear();
    }
    // These flags are separate from the sets and not covered by held_keys_lock.
    _shift_is_down = false;
    space_is_down = false;
}

}  // namespace vontra
