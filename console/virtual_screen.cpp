#include "console/virtual_screen.h"

#include <wx/textctrl.h>
#include <wx/timer.h>

#include "lang/lang.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {

namespace {

// The chord that opens and closes the screen.
msg::SoundParams screen_chord() { return {{290, 435}, 100, 5}; }
// The click at an edge of the screen (an interface click: it cuts speech).
constexpr int kEdgeClick = 16;
// The Ctrl key cuts speech at once and queues INTERRUPT this much later.
constexpr int kInterruptDelayMs = 10;

std::u32string text_of(const wxTextCtrl* control) {
    const std::wstring w = control->GetValue().ToStdWstring();
    return std::u32string(w.begin(), w.end());
}

}  // namespace

VirtualScreen::VirtualScreen(Dependencies deps) : deps_(std::move(deps)) {
    deps_.state->virtual_screen_active = false;
    interrupt_timer_ = std::make_unique<wxTimer>();
    interrupt_timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        try {
            deps_.tts_queue->put(msg::INTERRUPT{});
        } catch (...) {
        }
    });
}

VirtualScreen::~VirtualScreen() = default;

void VirtualScreen::attach(wxTextCtrl* output_text, wxTextCtrl* input_field) {
    output_text_ = output_text;
    input_field_ = input_field;
}

const PronunciationMap& VirtualScreen::pronunciations() const {
    static const PronunciationMap none;
    return deps_.pronunciation_map ? *deps_.pronunciation_map : none;
}

void VirtualScreen::_enter_virtual_screen() {
    InteractiveState& s = *deps_.state;
    if (s.virtual_screen_active) return;
    vs_pending = false;
    if (s.inline_input_active) {
        // The INPUT goes on waiting for its line; the keys are the screen's.
        input_was_paused_for_vs = true;
        s.inline_input_active = false;
    }
    s.virtual_screen_active = true;
    program_was_paused = false;
    if (s.interpreter_is_running) {
        deps_.pause_event->clear();
        program_was_paused = true;
    }
    sync_virtual_screen_from_output();
    place_after_last_written();
    deps_.sound_queue->put(msg::SOUND{screen_chord(), nullptr});
    // The row follows once the announcement has been spoken or cut, also
    // when the screen was left meanwhile.
    deps_.speech->_speak_nonblocking_with_done(_("Virtual screen"), [this] { _speak_current_line(); });
}

void VirtualScreen::_exit_virtual_screen() {
    InteractiveState& s = *deps_.state;
    if (!s.virtual_screen_active) return;
    vs_pending = false;
    s.virtual_screen_active = false;
    deps_.sound_queue->put(msg::SOUND_THEN_TTS{screen_chord(), _("End of virtual screen"), nullptr});
    if (program_was_paused) {
        deps_.pause_event->set();
        program_was_paused = false;
    }
    if (input_was_paused_for_vs) {
        input_was_paused_for_vs = false;
        // Only an INPUT (or a line being edited) that still waits gets the
        // input line back: a run stopped meanwhile took its INPUT with it,
        // and the typed lines belong to the command loop again.
        auto still_waits = [&s] { return s.input_in_progress || s.line_edit_mode; };
        if (still_waits()) {
            s.inline_input_active = true;
            // An INPUT that ends now, on its own thread, clears its flag
            // before inline_input_active: looking again closes the gap.
            if (!still_waits()) s.inline_input_active = false;
        }
        if (s.inline_input_active) {
            deps_.post_to_gui([this] {
                if (output_text_) output_text_->SetInsertionPointEnd();
            });
        }
    }
    deps_.post_to_gui([this] {
        if (input_field_) input_field_->SetFocus();
    });
}

void VirtualScreen::sync_virtual_screen_from_output() {
    copy_console_text(output_text_ ? text_of(output_text_) : std::u32string());
}

void VirtualScreen::sound_out(const ReviewCue& cue) {
    try {
        switch (cue.kind) {
            case ReviewCue::Kind::silence: break;
            case ReviewCue::Kind::speech: deps_.speech->speak(cue.text); break;
            case ReviewCue::Kind::edge_click:
                deps_.sound_queue->put(msg::CLICK{kEdgeClick, std::nullopt, nullptr});
                break;
        }
    } catch (...) {
        // A step that cannot be heard changes nothing else.
    }
}

void VirtualScreen::_speak_current_line() { sound_out(current_line()); }

void VirtualScreen::_speak_current_word() { sound_out(current_word()); }

void VirtualScreen::_speak_current_char() { sound_out(current_char(pronunciations())); }

void VirtualScreen::_report_cursor_position() { sound_out(cursor_position()); }

void VirtualScreen::_move_virtual_cursor_char(int delta) { sound_out(move_char(delta, pronunciations())); }

void VirtualScreen::_move_virtual_cursor_line(int delta) { sound_out(move_line(delta)); }

void VirtualScreen::_move_virtual_cursor_word(int delta) { sound_out(move_word(delta)); }

void VirtualScreen::_handle_virtual_screen_key(int key_code, bool ctrl_down) {
    switch (key_code) {
        case WXK_ESCAPE: _exit_virtual_screen(); return;
        case WXK_HOME: sound_out(ctrl_down ? top() : home(pronunciations())); return;
        case WXK_END: sound_out(ctrl_down ? bottom() : end()); return;
        case WXK_F2: _report_cursor_position(); return;
        case WXK_LEFT: ctrl_down ? _move_virtual_cursor_word(-1) : _move_virtual_cursor_char(-1); return;
        case WXK_RIGHT: ctrl_down ? _move_virtual_cursor_word(1) : _move_virtual_cursor_char(1); return;
        case WXK_UP: _move_virtual_cursor_line(-1); return;
        case WXK_DOWN: _move_virtual_cursor_line(1); return;
        case WXK_CONTROL:
            try {
                deps_.tts_interrupt_event->set();
                interrupt_timer_->StartOnce(kInterruptDelayMs);
            } catch (...) {
            }
            return;
        default: _play_invalid_key_sound(*deps_.sound_queue); return;
    }
}

}  // namespace vontra
