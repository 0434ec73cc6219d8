// The window's key sink: a focusable child of the main window without a
// face of its own, which takes the keyboard focus while a run holds the
// three text controls disabled. Under GTK a frame whose children are all
// disabled does not reliably keep the focus, and key events do not travel
// up from a child; the sink gives the keys of a running program a window
// that receives them, and its parents' accelerators (the window's
// shortcuts) work from it as from any control.
//
// It carries the running program's key handlers: its key-down, character
// and key-up events go to the window's RunKeyboard. GUI thread.
#pragma once

#include <wx/window.h>

namespace vontra {

class RunKeyboard;

class KeySink : public wxWindow {
public:
    // A child of `parent` (the window's panel), outside its sizer.
    KeySink(wxWindow* parent, RunKeyboard& keyboard);

    // Only code gives it the focus (a run start): Tab never lands on it.
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The window closes: its RunKeyboard goes before the sink does, and GTK
    // may still move the focus away from the sink after that. From here on
    // the sink's events reach the keyboard no more.
    void release();

private:
    RunKeyboard* keyboard_;
};

}  // namespace vontra
