/*
 * Routes the sink's key-down, character, key-up and focus-loss events straight to the RunKeyboard
 * from construction until release(), which undoes the same four bindings and drops the pointer.
 */
#include "input/key_sink.h"

#include "input/run_keyboard.h"

namespace vontra {

KeySink::KeySink(wxWindow* parent, RunKeyboard& keyboard)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE), keyboard_(&keyboard) {
    Bind(wxEVT_KEY_DOWN, &RunKeyboard::on_key_down, &keyboard);
    Bind(wxEVT_CHAR, &RunKeyboard::on_char, &keyboard);
    Bind(wxEVT_KEY_UP, &RunKeyboard::on_key_up, &keyboard);
    Bind(wxEVT_KILL_FOCUS, &RunKeyboard::on_kill_focus, &keyboard);
}

void KeySink::release() {
    // A second call finds the pointer null and does nothing.
    if (!keyboard_) return;
    Unbind(wxEVT_KEY_DOWN, &RunKeyboard::on_key_down, keyboard_);
    Unbind(wxEVT_CHAR, &RunKeyboard::on_char, keyboard_);
    Unbind(wxEVT_KEY_UP, &RunKeyboard::on_key_up, keyboard_);
    Unbind(wxEVT_KILL_FOCUS, &RunKeyboard::on_kill_focus, keyboard_);
    keyboard_ = nullptr;
}

}  // namespace vontra
