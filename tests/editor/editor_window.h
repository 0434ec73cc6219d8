// A main window for the program editor's window tests (English, both
// workers stopped, so that what the editor queues stays on the two queues):
// key events handed to the editor as the toolkit hands them, and the
// window's delayed calls run in virtual time.
#pragma once

#include <wx/textctrl.h>

#include <map>
#include <string>
#include <vector>

#include "editor/program_editor.h"
#include "input/input_window.h"
#include "speech/speech_worker.h"

namespace vontra::testing {

using Trace = std::vector<std::string>;

inline const std::string EDGE = "CLICK:2";
inline const std::string ROW_EDGE = "CLICK:1";
inline const std::string LINE_BREAK = "SOUND:123/155/185/150/2";
inline const std::string CLEARED = "SOUND:200/50/5";
inline const std::string CANNOT = "SOUND:300/100/3";

// What went on the speech queue: "INTERRUPT", "purge:text" (a line's last
// character, spoken with its click, too), "blocking:word@56". An utterance
// with a completion event is taken as spoken: its event is set.
inline Trace speech_of(TtsQueue& queue) {
    Trace out;
    while (auto m = queue.get_nowait()) {
        if (auto* b = std::get_if<msg::SPEAK_BLOCKING>(&*m); b && b->completion_event) b->completion_event->set();
        if (auto* c = std::get_if<msg::SPEAK_PURGE_WITH_HANDLE>(&*m))
            out.push_back("purge:" + c->text.payload);
        else
            out.push_back(testing::text_of(*m));
    }
    return out;
}

// A key as "Left", "C-Right" (Ctrl), "S-Home" (Shift), "C-S-e", "a", ...
struct KeyName {
    int code = 0;
    int unicode = WXK_NONE;
    bool ctrl = false;
    bool shift = false;
};

inline KeyName key_named(std::string name) {
    KeyName key;
    for (;;) {
        if (name.rfind("C-", 0) == 0 && name.size() > 2) {
            key.ctrl = true;
            name = name.substr(2);
        } else if (name.rfind("S-", 0) == 0 && name.size() > 2) {
            key.shift = true;
            name = name.substr(2);
        } else {
            break;
        }
    }
    static const std::map<std::string, int> named = {
        {"Left", WXK_LEFT},   {"Right", WXK_RIGHT},     {"Up", WXK_UP},     {"Down", WXK_DOWN},
        {"Home", WXK_HOME},   {"End", WXK_END},         {"PgUp", WXK_PAGEUP}, {"PgDn", WXK_PAGEDOWN},
        {"Back", WXK_BACK},   {"Del", WXK_DELETE},      {"Tab", WXK_TAB},   {"Enter", WXK_RETURN},
        {"Ctrl", WXK_CONTROL}, {"KpLeft", WXK_NUMPAD_LEFT},
    };
    if (auto it = named.find(name); it != named.end()) {
        key.code = it->second;
        return key;
    }
    if (name == "Space") name = " ";
    const auto c = static_cast<unsigned char>(name.at(0));
    key.code = std::toupper(c);
    key.unicode = key.ctrl ? (std::toupper(c) - 64) : c;
    return key;
}

class EditorWindowTest : public InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        if (IsSkipped()) return;
        frame->tts_worker->stop();
        frame->tts_queue->clear();
        frame->active_mode = std::string("editor");
        ASSERT_TRUE(focus(frame->editor));
    }
    ProgramEditor& editor() { return frame->program_editor(); }
    wxTextCtrl& control() { return *frame->editor; }
    void set_text(const std::string& text, long caret = 0) {
        control().SetValue(wxString::FromUTF8(text));
        control().SetInsertionPoint(caret);
        settle_queues();
    }
    void select(long from, long to) { control().SetSelection(from, to); }
    std::string text() const { return frame->editor->GetValue().utf8_string(); }
    long caret() const { return frame->editor->GetInsertionPoint(); }
    void settle_queues() {
        wxTheApp->ProcessPendingEvents();
        frame->tts_queue->clear();
        frame->sound_queue->clear();
    }
    // Hands one event of `type` for `name` to the editor, then lets 50 ms
    // of virtual time pass; true when the editor consumed it.
    bool send(wxEventType type, const std::string& name) {
        const KeyName key = key_named(name);
        wxKeyEvent event(type);
        event.m_keyCode = key.code;
        event.m_uniChar = static_cast<wxChar>(key.unicode);
        event.m_controlDown = key.ctrl;
        event.m_shiftDown = key.shift;
        event.SetEventObject(frame->editor);
        frame->editor->ProcessWindowEvent(event);
        wxTheApp->ProcessPendingEvents();
        virtual_time->advance(std::chrono::milliseconds(50));
        return !event.GetSkipped();
    }
    bool down(const std::string& name) { return send(wxEVT_KEY_DOWN, name); }
    bool typed(const std::string& name) { return send(wxEVT_CHAR, name); }
    bool up(const std::string& name) { return send(wxEVT_KEY_UP, name); }
    Trace speech() { return speech_of(*frame->tts_queue); }
    void echo(const std::string& mode) { frame->key_echo_mode = mode; }
    void braille_keyboard() { frame->keyboard_mode = std::string("braille"); }

    // The window's delayed calls run in virtual time.
    std::shared_ptr<ManualClock> virtual_time = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime delayed{virtual_time};
};

}  // namespace vontra::testing
