#include "input/input_line.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "basic/memory_map.h"
#include "console/console_output.h"
#include "console/field_focus.h"
#include "console/virtual_screen.h"
#include "core/codepoints.h"
#include "input/braille_input_handler.h"
#include "input/field_speech.h"
#include "input/run_keyboard.h"
#include "input/text_clipboard.h"
#include "input/typing_modes.h"
#include "lang/lang.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {

namespace {
// A lone Up or Down does not open the virtual screen while this cell is above 0.
constexpr int VIRTUAL_SCREEN_OFF_CELL = 50730;
// The arrow keys make no key click while this cell is above 0.
constexpr int ARROW_CLICK_CELL = 51257;
// The Ctrl key cuts speech at once and queues INTERRUPT this much later.
constexpr std::chrono::milliseconds kInterruptDelay{10};
}  // namespace

InputLine::InputLine(Dependencies deps) : deps_(std::move(deps)) {}

BrailleInputHandler* InputLine::active_braille() const {
    // Without a loaded table no key could make a chord: the line takes
    // ordinary keys instead of refusing every one.
    if (!deps_.typing || !deps_.keyboard || !deps_.braille_handler) return nullptr;
    BrailleInputHandler* handler = deps_.braille_handler();
    if (!handler || handler->wx_key_map().empty()) return nullptr;
    return deps_.typing->_is_braille_currently_active() ? handler : nullptr;
}

void InputLine::reset_braille_prefix() const {
    if (BrailleInputHandler* handler = active_braille()) handler->reset_prefix_state();
}

void InputLine::speak(const std::string& text) {
    ctrl_cut_.cancel_all();
    if (deps_.speech) deps_.speech->speak(text);
}

std::string InputLine::spoken(char32_t c) const {
    static const PronunciationMap none;
    return spoken_character(std::u32string_view(&c, 1), deps_.pronunciation_map ? *deps_.pronunciation_map : none);
}

void InputLine::edge_beep() const { play_field_edge_beep(*deps_.sound_queue); }

void InputLine::arrow_click() const {
    const MemoryMap* memory = deps_.memory_map.get();
    if (!memory || memory->peek(ARROW_CLICK_CELL) == 0) play_key_click(*deps_.sound_queue);
}

void InputLine::clear_tracked_selection() {
    if (input_field_sel_from == -1) return;
    play_selection_cleared_sound(*deps_.sound_queue);
    input_field_sel_from = -1;
    input_field_sel_to = -1;
}

void InputLine::on_input_field_char(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const int unicode = event.GetUnicodeKey();
    if (BrailleInputHandler* braille = active_braille()) {
        if (braille->is_braille_key(code)) return;
        if (unicode != WXK_NONE && unicode > 32 && unicode != 127) {
            speak(_("Invalid key in Braille keyboard mode."));
            return;
        }
        if (unicode == WXK_SPACE) braille->reset_prefix_state();
    }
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
    if (code == WXK_TAB) return;
    if (!deps_.input_field) {
        event.Skip();
        return;
    }
    const FieldKey key(event, *deps_.input_field);
    if (key.ctrl && !key.shift && (code == 'A' || code == 'C' || code == 'X' || code == 'V')) {
        clipboard_key(code);
        return;
    }
    switch (code) {
        case WXK_CONTROL:
            cut_speech();
            event.Skip();
            return;
        case WXK_UP:
        case WXK_DOWN: _virtual_screen_arrow(); return;
        case WXK_ESCAPE: escape(); return;
        case WXK_LEFT: left(key, event); return;
        case WXK_RIGHT: right(key, event); return;
        case WXK_HOME: home(key, event); return;
        case WXK_END: end(key, event); return;
        case WXK_BACK: deletion(key, event, true); return;
        case WXK_DELETE: deletion(key, event, false); return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: _hand_over_input_line(); return;
        default: break;
    }
    if (key.ctrl && code == 'E') {
        if (deps_.typing) deps_.typing->toggle_key_echo();
        return;
    }
    if (key.ctrl && code == 'B') {
        if (deps_.typing) deps_.typing->toggle_braille_keyboard();
        return;
    }
    if (BrailleInputHandler* braille = active_braille(); braille && braille->is_braille_key(code)) {
        RunKeyboard& keyboard = *deps_.keyboard;
        {
            std::lock_guard<std::mutex> lock(keyboard.held_keys_lock);
            keyboard.active_braille_keys.insert(code);
        }
        keyboard.braille_chord_keys.insert(code);
        keyboard.braille_chord_processed = false;
        return;
    }
    if (deps_.is_in_blocking_speak && deps_.tts_interrupt_event && deps_.is_in_blocking_speak())
        deps_.tts_interrupt_event->set();
    event.Skip();
}

void InputLine::on_input_field_key_up(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    BrailleInputHandler* braille = active_braille();
    if (!braille || !braille->is_braille_key(code)) {
        event.Skip();
        return;
    }
    RunKeyboard& keyboard = *deps_.keyboard;
    {
        std::lock_guard<std::mutex> lock(keyboard.held_keys_lock);
        keyboard.active_braille_keys.erase(code);
        if (!keyboard.active_braille_keys.empty()) return;
    }
    // A chord is taken once, at the release of the last held key of its
    // group: every Braille key pressed since the chord before.
    if (keyboard.braille_chord_processed) return;
    keyboard.braille_chord_processed = true;
    const std::optional<std::string> typed = braille->process_chord(keyboard.braille_chord_keys);
    keyboard.braille_chord_keys.clear();
    if (!typed || typed->empty() || !deps_.input_field) return;

    wxTextCtrl& field = *deps_.input_field;
    const std::u32string chars = field_characters(wxString::FromUTF8(*typed));
    const std::u32string text = field_characters(field.GetValue());
    const long caret = std::clamp(field.GetInsertionPoint(), 0L, static_cast<long>(text.size()));
    std::u32string after = text.substr(0, static_cast<std::size_t>(caret)) + chars +
                           text.substr(static_cast<std::size_t>(caret));
    std::string utf8;
    for (const char32_t c : after) append_utf8(utf8, c);
    field.SetValue(wxString::FromUTF8(utf8));
    field.SetInsertionPoint(caret + static_cast<long>(chars.size()));
    input_field_sel_from = -1;
    input_field_sel_to = -1;
    if (deps_.is_in_blocking_speak && deps_.tts_interrupt_event && deps_.is_in_blocking_speak())
        deps_.tts_interrupt_event->set();
    for (const char32_t c : chars) {
        deps_.typing->_speak_character(c);
        deps_.typing->_update_word_buffer(c);
    }
    if (*typed == " ") {
        braille->reset_prefix_state();
        deps_.typing->_trigger_word_speak();
    }
}

void InputLine::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

void InputLine::cut_speech() {
    try {
        if (deps_.tts_interrupt_event) deps_.tts_interrupt_event->set();
        ctrl_cut_.call_later(kInterruptDelay, [queue = deps_.tts_queue] {
            try {
                if (queue) queue->put(msg::INTERRUPT{});
            } catch (...) {
            }
        });
    } catch (...) {
        // The key goes on whether or not the speech could be stopped.
    }
}

void InputLine::clipboard_key(int code) {
    wxTextCtrl& field = *deps_.input_field;
    if (code == 'A') {
        field.SetSelection(-1, -1);
        const std::u32string text = field_characters(field.GetValue());
        input_field_sel_from = 0;
        input_field_sel_to = static_cast<long>(text.size());
        if (text.empty())
            edge_beep();
        else
            speak(text_or_count(text, N_("Selected %s"), N_("Selected %s characters.")));
        return;
    }
    if (code == 'V') {
        const std::optional<std::string> pasted = text_clipboard().get_text();
        // Nothing to paste says nothing, as a clipboard that cannot be read.
        if (!pasted || pasted->empty()) return;
        const wxString written = wxString::FromUTF8(pasted_as_one_line(*pasted));
        field.WriteText(written);
        input_field_sel_from = -1;
        input_field_sel_to = -1;
        speak(text_or_count(field_characters(written), N_("Pasted, %s"), N_("Pasted, %s characters.")));
        return;
    }
    long from = 0, to = 0;
    field.GetSelection(&from, &to);
    if (from == to) return;
    const wxString selected = field.GetStringSelection();
    // What could not reach the clipboard is neither announced as copied
    // nor taken out of the line.
    if (!text_clipboard().set_text(selected.utf8_string())) {
        speak(_("Clipboard not available."));
        return;
    }
    const std::u32string text = field_characters(selected);
    if (code == 'C') {
        speak(text_or_count(text, N_("Copied, %s"), N_("Copied, %s characters.")));
        return;
    }
    field.Remove(from, to);
    input_field_sel_from = -1;
    input_field_sel_to = -1;
    speak(text_or_count(text, N_("Cut, %s"), N_("Cut %s characters.")));
}

void InputLine::escape() {
    reset_braille_prefix();
    InteractiveState& s = *deps_.state;
    if (!s.line_edit_mode) return;
    s.line_edit_mode = false;
    s.inline_input_active = false;
    // The edited line is dropped; the prompt comes back once "Cancelled"
    // has been heard, so that its "Ready" does not cut it.
    deps_.input_field->Clear();
    input_field_sel_from = -1;
    input_field_sel_to = -1;
    auto prompt = [prepare = deps_.prepare_prompt] {
        if (prepare) prepare();
    };
    if (!deps_.tts_queue) {
        speak(_("Cancelled"));
        deps_.post_to_gui(prompt);
        return;
    }
    deps_.tts_queue->put(msg::SPEAK_PURGE_WITH_HANDLE{_("Cancelled"), {}, prompt});
}

void InputLine::shift_move(wxKeyEvent& event, bool ahead) {
    if (!ahead) {
        edge_beep();
        return;
    }
    // The control moves the selection; what changed is said once it has.
    event.Skip();
    deps_.post_to_gui([this] { _handle_input_field_selection_change(); });
}

void InputLine::left(const FieldKey& key, wxKeyEvent& event) {
    arrow_click();
    reset_braille_prefix();
    if (key.shift) {
        shift_move(event, key.has_selection() || key.to > 0);
        return;
    }
    clear_tracked_selection();
    wxTextCtrl& field = *deps_.input_field;
    if (key.ctrl) {
        if (key.caret <= 0) {
            edge_beep();
            return;
        }
        // The toolkit's Ctrl+Left stops at word ends: the caret goes to the
        // start of the word before it here, as the spoken word expects.
        field.SetInsertionPoint(previous_word_start(key.text, key.caret));
        later_.call_later(kFieldWordDelay, [this] { _announce_word_input_field(); });
        return;
    }
    if (key.caret > 0) {
        field.SetInsertionPoint(key.caret - 1);
        speak(spoken(key.text[key.caret - 1]));
        return;
    }
    if (key.text.empty()) {
        edge_beep();
        return;
    }
    // The first character, then the beep once it has been said.
    deps_.speech->_speak_nonblocking_with_done(spoken(key.text[0]), [queue = deps_.sound_queue] {
        play_field_edge_beep(*queue);
    });
}

void InputLine::right(const FieldKey& key, wxKeyEvent& event) {
    arrow_click();
    reset_braille_prefix();
    if (key.shift) {
        shift_move(event, key.to < key.length);
        return;
    }
    clear_tracked_selection();
    if (key.caret >= key.length) {
        edge_beep();
        return;
    }
    wxTextCtrl& field = *deps_.input_field;
    if (key.ctrl) {
        // As for Ctrl+Left: to the start of the next word (or the end).
        field.SetInsertionPoint(next_word_start(key.text, key.caret));
        later_.call_later(kFieldWordDelay, [this] { _announce_word_input_field(); });
        return;
    }
    const long to = key.caret + 1;
    field.SetInsertionPoint(to);
    // One before the end goes to the end in silence.
    if (to < key.length) speak(spoken(key.text[to]));
}

void InputLine::home(const FieldKey& key, wxKeyEvent& event) {
    play_key_click(*deps_.sound_queue);
    reset_braille_prefix();
    if (key.shift) {
        shift_move(event, key.caret > 0);
        return;
    }
    clear_tracked_selection();
    deps_.input_field->SetInsertionPoint(0);
    if (key.text.empty())
        edge_beep();
    else
        speak(spoken(key.text[0]));
}

void InputLine::end(const FieldKey& key, wxKeyEvent& event) {
    play_key_click(*deps_.sound_queue);
    reset_braille_prefix();
    if (key.shift) {
        shift_move(event, key.caret < key.length);
        return;
    }
    clear_tracked_selection();
    deps_.input_field->SetInsertionPointEnd();
    edge_beep();
}

void InputLine::deletion(const FieldKey& key, wxKeyEvent& event, bool backspace) {
    play_key_click(*deps_.sound_queue);
    reset_braille_prefix();
    if (key.has_selection()) {
        speak(text_or_count(field_characters(deps_.input_field->GetStringSelection()), N_("Deleted %s"),
                            N_("Deleted %s characters.")));
        input_field_sel_from = -1;
        input_field_sel_to = -1;
        event.Skip();
        return;
    }
    const long at = backspace ? key.caret - 1 : key.caret;
    if (at < 0 || at >= key.length) {
        edge_beep();
        return;
    }
    later_.call_later(kFieldDeletionDelay, [this, text = spoken(key.text[at])] { speak(text); });
    if (key.ctrl || key.shift) {
        // The toolkit deletes a word on Ctrl+Backspace and Ctrl+Delete, and
        // nothing on Shift+Delete: the one character said goes here.
        deps_.input_field->Remove(at, at + 1);
        return;
    }
    event.Skip();
}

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
    _announce_word_in_field(deps_.input_field, [this](const std::string& text) { speak(text); });
}

void InputLine::_handle_input_field_selection_change() {
    if (!deps_.input_field) return;
    static const PronunciationMap no_entries;
    handle_field_selection_change(
        *deps_.input_field, input_field_sel_from, input_field_sel_to,
        [this](const std::string& text) { speak(text); },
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
    reset_braille_prefix();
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
