#include "input/input_line.h"

#include <wx/textctrl.h>

#include <string>

#include "basic/memory_map.h"
#include "console/console_output.h"
#include "console/field_focus.h"
#include "console/virtual_screen.h"
#include "core/codepoints.h"
#include "input/field_speech.h"
#include "input/typing_modes.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {

namespace {
// A lone Up or Down does not open the virtual screen while this cell is above 0.
constexpr int VIRTUAL_SCREEN_OFF_CELL = 50730;
// The arrow keys make no key click while this cell is above 0.
constexpr int ARROW_CLICK_CELL = 51257;
}  // namespace

InputLine::InputLine(Dependencies deps) : deps_(std::move(deps)) {}

void InputLine::on_input_field_char(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const int unicode = event.GetUnicodeKey();
    // A control character goes on to the control without an echo.
    if (code < 32 && unicode != WXK_NONE && unicode < 32) {
        event.Skip();
        return;
    }
    char32_t typed = 0;
    if (unicode != WXK_NONE && unicode >= 32) {
        typed = static_cast<char32_t>(unicode);
    } else if (code >= 32 && code <= 255 && code != 127) {
        typed = static_cast<char32_t>(code);
    }
    if (typed != 0) {
        // The typed character replaces the selection in the control.
        input_field_sel_from = -1;
        input_field_sel_to = -1;
        if (deps_.typing) deps_.typing->_process_char_echo(typed);
    }
    event.Skip();
}

void InputLine::on_input_field_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // The open virtual screen takes every key.
    if (deps_.state->virtual_screen_active && deps_.virtual_screen) {
        deps_.virtual_screen->_handle_virtual_screen_key(code, event.ControlDown());
        return;
    }
    if (code == WXK_UP || code == WXK_DOWN) {
        _virtual_screen_arrow();
        return;
    }
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        _hand_over_input_line();
        return;
    }
    if (event.ControlDown() && code == 'E') {
        if (deps_.typing) deps_.typing->toggle_key_echo();
        return;
    }
    if (event.ControlDown() && code == 'B') {
        if (deps_.typing) deps_.typing->toggle_braille_keyboard();
        return;
    }
    event.Skip();
}
void InputLine::on_input_field_key_up(wxKeyEvent& event) { event.Skip(); }
void InputLine::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

void InputLine::take_typed_ahead(char32_t ch) {
    if (deps_.typing) deps_.typing->_process_char_echo(ch);
    // Queued behind the INPUT's own post, which enables the line.
    deps_.post_to_gui([this, ch] {
        wxTextCtrl* field = deps_.input_field;
        if (!field) return;
        input_field_sel_from = -1;
        input_field_sel_to = -1;
        field->WriteText(wxString(wxUniChar(static_cast<wxUint32>(ch))));
        if (!field->HasFocus()) focus_keeping_caret(field);
    });
}

void InputLine::_announce_word_input_field() {
    _announce_word_in_field(deps_.input_field, [this](const std::string& text) { deps_.speech->speak(text); });
}

void InputLine::_handle_input_field_selection_change() {
    if (!deps_.input_field) return;
    static const PronunciationMap no_entries;
    handle_field_selection_change(
        *deps_.input_field, input_field_sel_from, input_field_sel_to,
        [this](const std::string& text) { deps_.speech->speak(text); },
        deps_.pronunciation_map ? *deps_.pronunciation_map : no_entries);
}

void InputLine::_virtual_screen_arrow() {
    const MemoryMap* memory = deps_.memory_map.get();
    if (memory && memory->peek(VIRTUAL_SCREEN_OFF_CELL) != 0) {
        if (memory->peek(ARROW_CLICK_CELL) == 0) play_key_click(*deps_.sound_queue);
        return;
    }
    if (deps_.virtual_screen) deps_.virtual_screen->_enter_virtual_screen();
}

void InputLine::_hand_over_input_line() {
    InteractiveState& s = *deps_.state;
    play_key_click(*deps_.sound_queue);
    // In the word echo the word typed last is spoken.
    if (deps_.typing) deps_.typing->_trigger_word_speak();
    if (!deps_.input_field) return;
    const std::string line(strip_space(deps_.input_field->GetValue().utf8_string()));
    // Taken: the field is emptied now, so that what the user types next,
    // while the line is being answered, is all kept.
    auto take_line = [this] { deps_.input_field->Clear(); };

    if (s.line_edit_mode) {
        // The edited line runs on the command loop's thread like a typed
        // command, so an edited INPUT or a long PRINT does not hold the
        // window; the loop flushes LPRINT output and restores the prompt.
        s.line_edit_mode = false;
        s.inline_input_active = false;
        take_line();
        s.command_lines.push(line);
        return;
    }
    if (s.inline_input_active) {
        take_line();
        s.input_result = line;
        deps_.post_to_gui([this, line] { deps_.console->simple_append(line + "\n"); });
        s.input_event->set();
        return;
    }
    if (s.interpreter_is_running) {
        // A run holds the window and no INPUT waits: the line is not taken,
        // and the user hears so; it stays in the input line.
        _play_invalid_key_sound(*deps_.sound_queue);
        return;
    }
    take_line();
    deps_.post_to_gui([this, line] { deps_.console->simple_append(line + "\n"); });
    s.command_lines.push(line);
}

}  // namespace vontra
