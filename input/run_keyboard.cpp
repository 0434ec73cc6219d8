#include "input/run_keyboard.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <utility>

namespace vontra {

RunKeyboard::RunKeyboard(Dependencies deps)
    : full_key_map(build_full_key_map(WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT)), deps_(std::move(deps)) {}

RunKeyboard::~RunKeyboard() = default;

// The key handlers replace these; meanwhile every key goes on to the control.
void RunKeyboard::on_char(wxKeyEvent& event) { event.Skip(); }
void RunKeyboard::on_key_down(wxKeyEvent& event) { event.Skip(); }
void RunKeyboard::on_key_up(wxKeyEvent& event) { event.Skip(); }

std::string RunKeyboard::_get_key_buffer() {
    std::lock_guard<std::mutex> lock(key_buffer_lock);
    return std::exchange(last_key_pressed, std::string());
}

// The keyboard ports replace this: no key is held meanwhile.
int RunKeyboard::_get_inp_keyboard_state(int) { return 0; }

void RunKeyboard::clear_pending_key() {
    std::lock_guard<std::mutex> lock(key_buffer_lock);
    last_key_pressed.clear();
}

void RunKeyboard::reset_held_arrows() {
    pressed_arrows.clear();
    space_is_down = false;
}

void RunKeyboard::release_held_keys() {
    _shift_is_down = false;
    _held_action_keys.clear();
    space_is_down = false;
    pressed_arrows.clear();
    active_braille_keys.clear();
}

}  // namespace vontra
