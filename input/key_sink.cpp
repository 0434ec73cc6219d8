#include "input/key_sink.h"

#include "input/run_keyboard.h"

namespace vontra {

KeySink::KeySink(wxWindow* parent, RunKeyboard& keyboard)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE) {
    Bind(wxEVT_KEY_DOWN, &RunKeyboard::on_key_down, &keyboard);
    Bind(wxEVT_CHAR, &RunKeyboard::on_char, &keyboard);
    Bind(wxEVT_KEY_UP, &RunKeyboard::on_key_up, &keyboard);
    Bind(wxEVT_KILL_FOCUS, &RunKeyboard::on_kill_focus, &keyboard);
}

}  // namespace vontra
