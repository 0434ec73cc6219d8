/*
 * Turns key events of a wxTextCtrl into edits, caret moves, speech and sound cues. A key reaches
 * on_editor_key_down first: it either deals with the key itself, or calls Skip() so that the
 * control acts and, for a typed character, on_editor_char follows. What stands at the new caret
 * can only be read after the control has moved, so the announcers run later, through
 * announce_later or CallAfter. Between events the members remember the last spoken selection, the
 * held Braille keys, whether a selection stood at key down and whether Left was pressed at the
 * text's start. Find, Go to line and the block commands work on character positions and end in a
 * caret move or a selection.
 */
#include "editor/program_editor.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

#include "core/codepoints.h"
#include "dialogs/search_text_dialog.h"
#include "dialogs/text_decoding.h"
#include "editor/editor_text.h"
#include "input/braille_input_handler.h"
#include "input/field_speech.h"
#include "input/text_clipboard.h"
#include "input/typing_modes.h"
#include "lang/lang.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

// One character can take several bytes, so the reserved size is only a lower bound and the string
// may still grow.
std::string utf8_of_characters(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// The editor's text around a position, read through the control's own line
// functions (each reads one line) rather than its whole value.
class EditorLines {
public:
    // Keeps a reference and caches nothing: each call asks the control anew, so an object made
    // before an edit still answers for the text after it. It must not outlive the control.
    explicit EditorLines(const wxTextCtrl& editor) : editor_(editor) {}

    long caret() const { return editor_.GetInsertionPoint(); }
    long last() const { return editor_.GetLastPosition(); }
    long rows() const { return editor_.GetNumberOfLines(); }
    // The row and column of `pos`; false when the control cannot tell.
    bool row_of(long pos, long& row, long& column) const { return editor_.PositionToXY(pos, &column, &row); }
    std::u32string line(long row) const { return field_characters(editor_.GetLineText(row)); }
    // The characters [from, to), cut at the end of the text.
    std::u32string range(long from, long to) const {
        // Both ends are clamped, so callers may ask for one character past the end and test for an
        // empty result. A `to` before `from` also gives an empty string.
        from = std::clamp(from, 0L, last());
        to = std::clamp(to, from, last());
        std::u32string out;
        long row = 0, column = 0;
        if (from == to || !row_of(from, row, column)) return out;
        // Walks row by row and counts each line break as one character. In "ab\ncd", range(1, 4)
        // starts at row 0, column 1: it takes "b" (2 remain), adds the break (1 remains), then
        // takes "c" from column 0 of row 1, giving "b\nc".
        for (long remaining = to - from; remaining > 0; ++row, column = 0) {
            const std::u32string text = line(row);
            const auto start = static_cast<size_t>(std::min<long>(column, static_cast<long>(text.size())));
            const auto take = std::min<size_t>(text.size() - start, static_cast<size_t>(remaining));
            out.append(text, start, take);
            remaining -= static_cast<long>(take);
            if (remaining > 0) {
                out += U'\n';
                --remaining;
            }
            // Past the last row there is nothing to read, so the loop ends even if characters are
            // still owed.
            if (row + 1 >= rows()) break;
        }
        return out;
    }

private:
    const wxTextCtrl& editor_;
};

}  // namespace

ProgramEditor::ProgramEditor(Dependencies deps) : deps_(std::move(deps)) {}

// Without a speech object the editor stays silent, and callers need not check for it.
void ProgramEditor::speak(const std::string& text) const {
    if (deps_.speech) deps_.speech->speak(text);
}

std::string ProgramEditor::spoken_character(char32_t c) const {
    // An empty map stands in when no pronunciations were supplied; being static, it is built once
    // and not for each character.
    static const PronunciationMap none;
    const char32_t text[] = {c};
    return vontra::spoken_character(std::u32string_view(text, 1),
                                    deps_.pronunciation_map ? *deps_.pronunciation_map : none);
}

// A clipboard handed in with the dependencies takes precedence over the shared one.
TextClipboard& ProgramEditor::clipboard() const { return deps_.clipboard ? *deps_.clipboard : text_clipboard(); }

// ---- The keyboard ----

namespace {

// The keypad's navigation keys (without Num Lock) as the main ones.
int main_key_code(int code) {
    // Keys are compared after this mapping, so the handlers need only the main codes. The keypad's
    // Enter is not mapped and has its own case in on_editor_key_down.
    switch (code) {
        case WXK_NUMPAD_LEFT: return WXK_LEFT;
        case WXK_NUMPAD_RIGHT: return WXK_RIGHT;
        case WXK_NUMPAD_UP: return WXK_UP;
        case WXK_NUMPAD_DOWN: return WXK_DOWN;
        case WXK_NUMPAD_HOME: return WXK_HOME;
        case WXK_NUMPAD_END: return WXK_END;
        case WXK_NUMPAD_PAGEUP: return WXK_PAGEUP;
        case WXK_NUMPAD_PAGEDOWN: return WXK_PAGEDOWN;
        case WXK_NUMPAD_DELETE: return WXK_DELETE;
        default: return code;
    }
}

// The keys that Shift turns into selection keys.
bool is_selection_key(int code) {
    return code == WXK_LEFT || code == WXK_RIGHT || code == WXK_UP || code == WXK_DOWN || code == WXK_HOME ||
           code == WXK_END;
}

// The page keys are navigation keys but not selection keys: with Shift they still go to
// navigation() and not to the selection announcer.
bool is_navigation_key(int code) { return is_selection_key(code) || code == WXK_PAGEUP || code == WXK_PAGEDOWN; }

// A key that types a character: a Unicode code above the blank, not DEL.
bool is_printable(int unicode) { return unicode != WXK_NONE && unicode > 32 && unicode != 127; }

}  // namespace

// The one test for whether Braille typing applies. Callers take null as "type normally", so a
// missing dependency, the mode being off and an empty key map all lead to the same path.
BrailleInputHandler* ProgramEditor::active_braille() const {
    if (!deps_.typing || !deps_.braille_handler || !deps_.typing->_is_braille_currently_active()) return nullptr;
    BrailleInputHandler* handler = deps_.braille_handler();
    // Without a table no key makes a chord: the editor types as without Braille.
    return handler && !handler->wx_key_map().empty() ? handler : nullptr;
}

void ProgramEditor::reset_braille_prefix() const {
    if (BrailleInputHandler* braille = active_braille()) braille->reset_prefix_state();
}

// Reads through deps_.editor without a check, so the caller must know that the editor exists.
bool ProgramEditor::has_selection() const {
    long from = 0, to = 0;
    deps_.editor->GetSelection(&from, &to);
    return from != to;
}

// -1 in both ends means that no selection has been announced, so the next change is judged without
// an earlier one.
void ProgramEditor::forget_selection() { last_selection_from = last_selection_to = -1; }

// The control handles a skipped key only after the handler has returned; an announcer called at
// once would read the old caret. The delay leaves time for the move.
void ProgramEditor::announce_later(void (ProgramEditor::*announcer)()) {
    later_.call_later(kAnnounceDelay, [this, announcer] { (this->*announcer)(); });
}

void ProgramEditor::on_editor_key_down(wxKeyEvent& event) {
    if (!deps_.editor) {
        event.Skip();
        return;
    }
    try {
        // Speech still running is interrupted before the key is looked at, so that what this key
        // says is not queued behind it.
        if (deps_.tts_queue) deps_.tts_queue->put(msg::INTERRUPT{});
    } catch (...) {
        // The key is handled all the same.
    }
    const int code = main_key_code(event.GetKeyCode());
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    // The control removes the selection before the character event comes.
    selection_at_key_down_ = has_selection();

    // These commands return without Skip(), so the control does not carry out its own version of
    // the shortcut and no character event follows.
    if (ctrl && !shift) {
        switch (code) {
            case 'A': on_select_all(); return;
            case 'C': on_copy(); return;
            case 'X': on_cut(); return;
            case 'V': on_paste(); return;
            default: break;
        }
    }
    if (is_selection_key(code)) {
        if (shift) {
            editor_at_left_boundary = false;
            event.Skip();
            // CallAfter runs once this event is done, when the control has already extended the
            // selection that is to be compared with the last one.
            deps_.editor->CallAfter([this] { _handle_editor_selection_change(); });
            return;
        }
        // An unshifted arrow, Home or End lets the selection go. The sound tells the user so, and
        // the key then goes on to navigation() as usual.
        if (has_selection()) {
            play_selection_cleared_sound(*deps_.sound_queue);
            editor_at_left_boundary = false;
        }
        // Done even when nothing is selected now, so that ends left from an earlier selection do
        // not colour the next Shift move.
        forget_selection();
    }
    if (ctrl && code == 'E') {
        echo_toggle();
        return;
    }
    if (ctrl && code == 'B') {
        if (deps_.typing) deps_.typing->toggle_braille_keyboard();
        return;
    }
    // Space is left out because it is typed through the character event, where on_editor_char also
    // resets the Braille prefix.
    if (BrailleInputHandler* braille = active_braille(); braille && code != WXK_SPACE) {
        if (braille->is_braille_key(code)) {
            // The key is swallowed, so no letter appears; text comes only when on_editor_key_up
            // reads the collected keys. Clearing the flag lets the next release count as the first
            // of a new chord.
            active_braille_keys.insert(code);
            braille_chord_processed = false;
            return;
        }
        // Refused here, before the control sees it: passed on, a key typed
        // over a selection would have removed the selection already.
        if (!ctrl && !event.AltDown() && is_printable(event.GetUnicodeKey())) {
            speak(_("Invalid key in Braille keyboard mode."));
            return;
        }
    }
    switch (code) {
        // Not skipped, so the control puts no tab into the text.
        case WXK_TAB: return;
        case WXK_BACK:
        case WXK_DELETE: deletion(event, code == WXK_BACK); return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            reset_braille_prefix();
            // The word before the break is handed to speech first, then comes the line sound, and
            // only after that does the control insert the break.
            if (deps_.typing) deps_.typing->_trigger_word_speak();
            newLineSound(*deps_.sound_queue);
            event.Skip();
            return;
        default: break;
    }
    if (is_navigation_key(code)) {
        navigation(event, code);
        return;
    }
    event.Skip();
}

void ProgramEditor::echo_toggle() {
    if (deps_.typing) deps_.typing->toggle_key_echo_at_once(deps_.first_key_after_mode_change.get());
}

void ProgramEditor::deletion(wxKeyEvent& event, bool backspace) {
    play_key_click(*deps_.sound_queue);
    reset_braille_prefix();
    // The control deletes a word with Ctrl, and cuts or does nothing with
    // Shift+Delete: with either modifier the editor removes what it says.
    const bool by_hand = event.ControlDown() || event.ShiftDown();
    // A selection is removed as a whole, whichever of the two keys was pressed. Its text is read
    // before the removal, since afterwards there would be nothing left to say.
    long from = 0, to = 0;
    deps_.editor->GetSelection(&from, &to);
    if (from != to) {
        const std::u32string selected = EditorLines(*deps_.editor).range(from, to);
        speak(text_or_count(selected, N_("Deleted %s"), N_("Deleted %s characters.")));
        forget_selection();
        editor_at_left_boundary = false;
        if (by_hand)
            deps_.editor->Remove(from, to);
        else
            event.Skip();
        return;
    }
    // Backspace takes the character before the caret, Delete the one at it. With the caret at 0,
    // Backspace gives -1 and skips the read; Delete at the end of the text gets an empty range.
    // Both lead to the sound for nothing to delete.
    const long at = backspace ? deps_.editor->GetInsertionPoint() - 1 : deps_.editor->GetInsertionPoint();
    const std::u32string removed = at >= 0 ? EditorLines(*deps_.editor).range(at, at + 1) : std::u32string();
    if (removed.empty()) {
        cantDeleteSound(*deps_.sound_queue);
        return;
    }
    if (removed[0] == U'\n') {
        newLineSound(*deps_.sound_queue);
    } else {
        // Read now: by the time it is said, the control has removed it.
        later_.call_later(kDeletionDelay, [this, said = spoken_character(removed[0])] { speak(said); });
    }
    // Exactly one of the two removes the character. Doing both would delete two, doing neither
    // would announce a removal that did not happen.
    if (by_hand)
        deps_.editor->Remove(at, at + 1);
    else
        event.Skip();
}

void ProgramEditor::navigation(wxKeyEvent& event, int code) {
    reset_braille_prefix();
    const bool ctrl = event.ControlDown();
    const EditorLines text(*deps_.editor);
    const long caret = text.caret();
    long row = 0, column = 0;
    // The control may fail to give a row. Left and Right work from the position alone; the
    // vertical keys fall back on looking for line breaks.
    const bool known = text.row_of(caret, row, column);
    switch (code) {
        case WXK_LEFT:
            // At the start of the text Left moves nothing but sets the flag. The next Right then
            // says character 0 and stays there; without the flag it would go to position 1 and the
            // first character would be passed over.
            if (caret <= 0) {
                textLeftRightEdgeSound(*deps_.sound_queue);
                editor_at_left_boundary = true;
                return;
            }
            editor_at_left_boundary = false;
            // The control's own word move is not used: move_by_word sets the caret itself, so the
            // key is not skipped.
            if (ctrl) {
                move_by_word(false);
                return;
            }
            announce_later(&ProgramEditor::_announce_editor_char_at_cursor);
            event.Skip();
            return;
        case WXK_RIGHT:
            if (editor_at_left_boundary && caret == 0) {
                // The caret stays on the first character, which is said.
                editor_at_left_boundary = false;
                announce_later(&ProgramEditor::_announce_editor_char_at_cursor);
                return;
            }
            if (caret >= text.last()) {
                textLeftRightEdgeSound(*deps_.sound_queue);
                return;
            }
            editor_at_left_boundary = false;
            if (ctrl) {
                move_by_word(true);
                return;
            }
            announce_later(&ProgramEditor::_announce_editor_char_at_cursor);
            event.Skip();
            return;
        case WXK_UP:
        case WXK_PAGEUP: {
            // Without a row, a caret directly after a break counts as row 1 and any other as row
            // 0, which is enough to choose between moving and the edge sound.
            if (!known) row = caret > 0 && text.range(caret - 1, caret) == U"\n" ? 1 : 0;
            if (row <= 0) {
                textUpDownEdgeSound(*deps_.sound_queue);
                return;
            }
            announce_later(&ProgramEditor::_announce_editor_current_line);
            event.Skip();
            return;
        }
        case WXK_DOWN:
        case WXK_PAGEDOWN: {
            const long rows = text.rows();
            // Without a row, a break anywhere after the caret means that a line follows; otherwise
            // the caret counts as being on the last row.
            if (!known) row = text.range(caret, text.last()).find(U'\n') != std::u32string::npos ? 0 : rows - 1;
            if (row >= rows - 1) {
                textUpDownEdgeSound(*deps_.sound_queue);
                return;
            }
            announce_later(&ProgramEditor::_announce_editor_current_line);
            event.Skip();
            return;
        }
        case WXK_HOME:
            // Ctrl+Home can land on another line, so the whole line is read; plain Home stays on
            // its line and only the character is said.
            announce_later(ctrl ? &ProgramEditor::_announce_editor_current_line
                                : &ProgramEditor::_announce_editor_char_at_cursor);
            event.Skip();
            return;
        case WXK_END:
            announce_later(ctrl ? &ProgramEditor::_announce_editor_current_line : &ProgramEditor::end_check);
            event.Skip();
            return;
        default: event.Skip(); return;
    }
}

// `caret - column` is where the line begins, which turns a column into a text position. In "10
// PRINT\n20 END", going forward from 3 finds no later stop and lands on the break at 8; from there
// the caret goes to 9, the first stop of the next line. Backward from 9, column 0 has no earlier
// stop, so it returns to 8.
void ProgramEditor::move_by_word(bool forward) {
    const EditorLines text(*deps_.editor);
    const long caret = text.caret();
    long row = 0, column = 0;
    if (!text.row_of(caret, row, column)) return;
    const std::u32string line = text.line(row);
    const long length = static_cast<long>(line.size());
    long to = caret;
    if (forward) {
        if (column < length) {
            to = caret - column + next_word_stop(line, column);
        } else if (row + 1 < text.rows()) {
            // From a line's break to the first stop of the next line.
            to = caret + 1 + next_word_stop(text.line(row + 1), -1);
        }
    } else {
        const long stop = previous_word_stop(line, column);
        if (stop >= 0)
            to = caret - column + stop;
        else
            // Nothing before on this line: the break of the line above, or
            // the start of the text.
            to = row > 0 ? caret - column - 1 : 0;
    }
    deps_.editor->SetInsertionPoint(to);
    announce_later(&ProgramEditor::_announce_editor_word_at_cursor);
}

// Runs after the control has handled End, and tells the end of the text from the end of a line by
// sound alone.
void ProgramEditor::end_check() {
    try {
        const EditorLines text(*deps_.editor);
        const long caret = text.caret();
        if (caret >= text.last()) {
            textLeftRightEdgeSound(*deps_.sound_queue);
        } else if (text.range(caret, caret + 1) == U"\n") {
            newLineSound(*deps_.sound_queue);
        } else {
            _announce_editor_char_at_cursor();
        }
    } catch (...) {
    }
}

void ProgramEditor::on_editor_char(wxKeyEvent& event) {
    const int unicode = event.GetUnicodeKey();
    // std::exchange comes first in the condition, so the flag is cleared for every character, even
    // when a selection still stands. Left set, it would make the next character look like a
    // replacement.
    const bool over_selection = std::exchange(selection_at_key_down_, false) || (deps_.editor && has_selection());
    // With Braille on, Space falls through to be typed and echoed below, other printable
    // characters are refused, and control characters go to the control without an echo.
    if (BrailleInputHandler* braille = active_braille()) {
        if (event.GetKeyCode() == WXK_SPACE) {
            braille->reset_prefix_state();
        } else if (is_printable(unicode)) {
            speak(_("Invalid key in Braille keyboard mode."));
            return;
        } else {
            event.Skip();
            return;
        }
    }
    event.Skip();
    const int code = main_key_code(event.GetKeyCode());
    if (is_navigation_key(code) || code == WXK_BACK || code == WXK_DELETE) return;
    // Unlike is_printable, this lets the blank (32) through, since a typed space is echoed too.
    // Codes below it, such as those of Enter and Tab, are not.
    if (unicode == WXK_NONE || unicode < 32 || unicode == 127 || !deps_.editor || !deps_.typing) return;
    const auto ch = static_cast<char32_t>(unicode);
    if (over_selection) {
        // The character replaces the selection.
        forget_selection();
        if (deps_.typing->key_echo_mode() == "voice") {
            // One message carries both the sound and the character, so that they are queued
            // together in that order.
            deps_.sound_queue->put(msg::SOUND_THEN_TTS{cue::selection_cleared(), spoken_character(ch), nullptr});
            return;
        }
        play_selection_cleared_sound(*deps_.sound_queue);
    }
    deps_.typing->_process_char_echo(ch);
}

void ProgramEditor::on_editor_key_up(wxKeyEvent& event) {
    event.Skip();
    const int code = event.GetKeyCode();
    BrailleInputHandler* braille = active_braille();
    if (!braille || !braille->is_braille_key(code) || !deps_.editor) return;
    if (code == WXK_SPACE && active_braille_keys.size() == 1) {
        active_braille_keys.erase(code);
        braille_chord_processed = false;
        return;
    }
    // With two keys held, the first release reads both as one chord and sets the flag; the second
    // finds it set and only drops its key. Without the flag, the second release would type another
    // chord from the key that remains.
    if (!braille_chord_processed) {
        // The group's first release: the chord of every key held now.
        const std::optional<std::string> typed = braille->process_chord(active_braille_keys);
        if (typed && !typed->empty()) type_chord(*typed);
        braille_chord_processed = true;
    }
    // Removed only after the chord was read, which must still contain the key now being released.
    active_braille_keys.erase(code);
}

void ProgramEditor::type_chord(const std::string& typed) {
    // `typed` must hold at least one character; on_editor_key_up checks this before the call.
    std::size_t pos = 0;
    const char32_t ch = next_code_point(typed, pos);
    const bool blank = ch == U' ';
    if (blank) reset_braille_prefix();
    if (has_selection()) {
        play_selection_cleared_sound(*deps_.sound_queue);
        forget_selection();
    }
    // The selection is let go, not replaced: its text stays.
    deps_.editor->SetInsertionPoint(deps_.editor->GetInsertionPoint());
    deps_.editor->WriteText(wxString::FromUTF8(typed));
    deps_.typing->_speak_character(ch);
    // The word buffer receives the character before a blank sets off the word's speech.
    deps_.typing->_update_word_buffer(ch);
    if (blank) deps_.typing->_trigger_word_speak();
}

// ---- The spoken caret and selection ----

void ProgramEditor::_announce_editor_char_at_cursor() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        const long caret = text.caret();
        long row = 0, column = 0;
        // Tested before the row is asked for, since there is no character at the end of the text
        // to look up.
        if (caret >= text.last()) {
            textLeftRightEdgeSound(*deps_.sound_queue);
            return;
        }
        if (!text.row_of(caret, row, column)) return;
        const std::u32string line = text.line(row);
        // A column equal to the line's length is the line break itself, which the line's text does
        // not contain.
        if (column >= static_cast<long>(line.size())) {
            newLineSound(*deps_.sound_queue);
            return;
        }
        const std::string spoken = spoken_character(line[static_cast<size_t>(column)]);
        // The line's last character: the click follows its speech.
        if (column + 1 >= static_cast<long>(line.size())) {
            deps_.speech->_speak_char_with_click(spoken, caret);
            return;
        }
        if (const auto pending = deps_.speech->_last_char_interrupted()) *pending = true;
        speak(spoken);
    } catch (...) {
        // An editor that cannot be read says nothing.
    }
}

void ProgramEditor::_announce_editor_word_at_cursor() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        const long caret = text.caret();
        long row = 0, column = 0;
        // The default kind is END, so a caret at the end of the text needs no row and goes
        // straight to the edge sound.
        EditorWord word;
        if (caret < text.last()) {
            if (!text.row_of(caret, row, column)) return;
            word = editor_word_at(text.line(row), column, row + 1 >= text.rows());
        }
        switch (word.kind) {
            case EditorWord::Kind::END: textLeftRightEdgeSound(*deps_.sound_queue); break;
            case EditorWord::Kind::LINE_BREAK: newLineSound(*deps_.sound_queue); break;
            case EditorWord::Kind::SPACE: speak(_("space")); break;
            case EditorWord::Kind::RUN: speak(utf8_of_characters(word.text)); break;
            case EditorWord::Kind::SIGN: speak(spoken_character(word.text[0])); break;
        }
    } catch (...) {
    }
}

void ProgramEditor::_announce_editor_current_line() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        long row = 0, column = 0;
        if (!text.row_of(text.caret(), row, column)) return;
        std::string line = utf8_of_characters(text.line(row));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A row of blanks would reach speech as nothing at all.
        speak(is_blank_text(line) ? _("Blank") : line);
    } catch (...) {
    }
}

void ProgramEditor::_handle_editor_selection_change() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        long from = 0, to = 0;
        deps_.editor->GetSelection(&from, &to);
        // Every piece the rule speaks lies between the outermost of the four
        // ends: only that stretch is read, its positions counted from it.
        long low = from, high = to;
        // The old ends can lie outside the new selection when it shrinks or changes sides. With
        // 100 to 105 before and 100 to 103 now, the stretch must reach 105 to contain the two
        // characters let go.
        if (last_selection_from != -1 && last_selection_to != -1) {
            low = std::min(low, last_selection_from);
            high = std::max(high, last_selection_to);
        }
        const std::u32string stretch = text.range(low, high);
        // For a selection of 100 to 105 after one of 100 to 104, low is 100: the rule sees ends 0
        // and 5 with stored ends 0 and 4. -1 is passed unshifted, because it means no selection
        // and not a position.
        auto shifted = [low](long pos) { return pos == -1 ? -1 : pos - low; };
        long stored_from = shifted(last_selection_from), stored_to = shifted(last_selection_to);
        static const PronunciationMap none;
        const auto said = selection_change_speech(stretch, from - low, to - low, stored_from, stored_to,
                                                  deps_.pronunciation_map ? *deps_.pronunciation_map : none);
        // The stored ends are turned back into positions of the whole text, as the next change may
        // be read from a different `low`.
        last_selection_from = stored_from == -1 ? -1 : stored_from + low;
        last_selection_to = stored_to == -1 ? -1 : stored_to + low;
        if (said) speak(*said);
    } catch (...) {
    }
}

std::optional<long> ProgramEditor::_editor_insertion_point() const {
    if (!deps_.editor) return std::nullopt;
    return deps_.editor->GetInsertionPoint();
}

// ---- Clipboard and block commands ----

std::optional<std::u32string> ProgramEditor::selection_to_clipboard(long& from, long& to) {
    // `from` and `to` are filled in for the caller, which on_cut needs for its removal. None means
    // either that nothing is selected, which is silent, or that the clipboard refused, which is
    // spoken.
    deps_.editor->GetSelection(&from, &to);
    if (from == to) return std::nullopt;
    std::u32string selected = EditorLines(*deps_.editor).range(from, to);
    // Text that cannot be put anywhere stays where it is, and the user hears why.
    if (!clipboard().set_text(utf8_of_characters(selected))) {
        speak(_("Clipboard not available."));
        return std::nullopt;
    }
    return selected;
}

void ProgramEditor::on_cut() {
    long from = 0, to = 0;
    const auto selected = selection_to_clipboard(from, to);
    if (!selected) return;
    // Reached only once the clipboard holds the text, so a failed copy never costs the user the
    // selection.
    deps_.editor->Remove(from, to);
    speak(text_or_count(*selected, N_("Cut, %s"), N_("Cut %s characters.")));
    // The block marks are plain positions, and removing text shifts whatever came after it.
    selection_start.reset();
    selection_end.reset();
}

void ProgramEditor::on_copy() {
    long from = 0, to = 0;
    if (const auto selected = selection_to_clipboard(from, to))
        speak(text_or_count(*selected, N_("Copied, %s"), N_("Copied, %s characters.")));
}

void ProgramEditor::on_paste() {
    const std::optional<std::string> held = clipboard().get_text();
    if (!held) return;
    // The control would keep a CR as a character of its own.
    const std::string text = to_lf_line_ends(*held);
    deps_.editor->WriteText(wxString::FromUTF8(text));
    // Counted from the decoded characters and not from the UTF-8 bytes, so an accented letter
    // counts as one.
    speak(text_or_count(field_characters(wxString::FromUTF8(text)), N_("Pasted, %s"), N_("Pasted, %s characters.")));
}

void ProgramEditor::on_select_all() {
    // For wxTextCtrl, -1 for both ends selects the whole text. What is spoken is read back from
    // the control.
    deps_.editor->SetSelection(-1, -1);
    speak(text_or_count(field_characters(deps_.editor->GetStringSelection()), N_("Selected %s"),
                        N_("Selected %s characters.")));
}

void ProgramEditor::on_block_start() {
    selection_start = deps_.editor->GetInsertionPoint();
    // A new start drops the old end, so the two marks belong to the same block.
    selection_end.reset();
    speak(_("Block start."));
}

void ProgramEditor::on_block_end() {
    if (!selection_start) {
        speak(_("Please set the block start using F12 first."));
        return;
    }
    selection_end = deps_.editor->GetInsertionPoint();
    // A mark past a text that has since got shorter selects to its end,
    // and the count says what is selected.
    const long last = deps_.editor->GetLastPosition();
    // The marks may be set in either order: start 40 and end 12 select 12 to 40 and announce 28
    // characters. If the text has shrunk to 30, the start is cut to 30 and 18 are announced.
    const long from = std::clamp(std::min(*selection_start, *selection_end), 0L, last);
    const long to = std::clamp(std::max(*selection_start, *selection_end), 0L, last);
    deps_.editor->SetSelection(from, to);
    speak(_f("Block end, %s characters selected.", to - from));
}

void ProgramEditor::on_read_selection() {
    const std::string selected = deps_.editor->GetStringSelection().utf8_string();
    speak(selected.empty() ? _("No text selected.") : selected);
}

// ---- Find and go to line ----

void ProgramEditor::say_cancelled() {
    // The current line is read from the callback, when "Cancelled" has been spoken, so that the
    // two do not overlap.
    deps_.speech->_speak_nonblocking_with_done(_("Cancelled"), [this] { _announce_editor_current_line(); });
}

void ProgramEditor::go_to(long position) {
    // Focus may have been in a dialog, so it is given back before the caret is set and scrolled
    // into view.
    deps_.editor->SetFocus();
    deps_.editor->SetInsertionPoint(position);
    deps_.editor->ShowPosition(position);
    announce_later(&ProgramEditor::_announce_editor_current_line);
}

void ProgramEditor::on_find_text() {
    std::optional<std::string> text;
    {
        // The inner block destroys the dialog before the search runs and go_to moves the focus.
        SearchTextDialog dialog(deps_.window, _search_text);
        if (dialog.ShowModal() != wxID_OK) {
            say_cancelled();
            return;
        }
        text = dialog.get_text();
    }
    // An empty entry leaves the previous search text in place for Find next and Find previous.
    if (!text || text->empty()) return;
    _search_text = *text;
    // A new search accepts a match right at the caret. The later commands pass false: with "a" in
    // "aXa", Find from 0 lands on 0, Find next on 2, and another wraps around to 0.
    _do_find(true, true);
}

void ProgramEditor::on_find_next() {
    if (!_search_text.empty()) _do_find(true, false);
}

void ProgramEditor::on_find_prev() {
    if (!_search_text.empty()) _do_find(false, false);
}

void ProgramEditor::_do_find(bool forward, bool from_current) {
    // The whole value is read here, and not single lines, because the search may wrap around to
    // any part of the text.
    const std::optional<long> found =
        find_in_text(field_characters(deps_.editor->GetValue()), field_characters(wxString::FromUTF8(_search_text)),
                     deps_.editor->GetInsertionPoint(), forward, from_current);
    if (!found) {
        speak(_f("text '%s' not found", _search_text));
        return;
    }
    go_to(*found);
}

std::map<long long, long> ProgramEditor::_get_program_line_map() const {
    return program_line_map(field_characters(deps_.editor->GetValue()));
}

void ProgramEditor::on_goto_line() {
    const std::map<long long, long> lines = _get_program_line_map();
    if (lines.empty()) {
        speak(_("There are no numbered program lines available."));
        return;
    }
    std::optional<std::string> text;
    {
        // The map is ordered by number, so its first and last keys are the lowest and highest
        // lines, wherever they stand in the text. The check for an empty map above makes both
        // exist.
        SearchTextDialog dialog(deps_.window, "", "line", lines.begin()->first, lines.rbegin()->first);
        if (dialog.ShowModal() != wxID_OK) {
            say_cancelled();
            return;
        }
        text = dialog.get_text();
    }
    if (!text || text->empty()) return;
    // A number too long for any line is no line either.
    const std::optional<long long> number = line_number_of(field_characters(wxString::FromUTF8(*text)));
    const auto line = number ? lines.find(*number) : lines.end();
    if (line == lines.end()) {
        speak(_f("Line %s not found.", *text));
        return;
    }
    go_to(line->second);
}

}  // namespace vontra
