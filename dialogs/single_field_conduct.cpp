/*
 * Turns the key events of one text field into speech, sounds and edits. Key-down does the
 * navigation, deletion and clipboard work itself or skips the event on to the toolkit; characters
 * that get through reach the char handler, and Braille chords are completed on key-up. A handler
 * that returns without event.Skip() consumes the key. Each handler takes one snapshot of the
 * parent's members and passes it to its helpers, which test the optional members before use, so a
 * parent without speech or sounds gets a quieter field. The announced selection is shared with the
 * dialog by reference and must follow what the field really holds.
 */
#include "dialogs/single_field_conduct.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include "core/codepoints.h"
#include "input/braille_input_handler.h"
#include "input/text_clipboard.h"
#include "lang/lang.h"
#include "speech/cue_sounds.h"

namespace vontra {

namespace {

std::string utf8_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

void click(const FieldDialogParentMembers& p) {
    if (p.sound_queue) play_key_click(*p.sound_queue);
}
void edge_beep(const FieldDialogParentMembers& p) {
    if (p.sound_queue) play_field_edge_beep(*p.sound_queue);
}

}  // namespace

SingleFieldConduct::SingleFieldConduct(wxWindow* dialog, wxTextCtrl* field, FieldSelection& announced,
                                       ShiftTest shift_test)
    : dialog_(dialog), field_(field), announced_(announced), shift_test_(shift_test) {}

FieldDialogParentMembers SingleFieldConduct::parent() const {
    // A null parent and one of another type both fail the cast and give empty members.
    if (auto* p = dynamic_cast<FieldDialogParent*>(dialog_->GetParent())) return p->field_dialog_members();
    return {};
}

// Tests every Braille member before calling the parent's function last. Callers rely on this:
// after true they dereference the handler, both key sets and the processed flag without testing
// them again.
bool SingleFieldConduct::braille_active(const FieldDialogParentMembers& p) {
    // Without a loaded table no key could make a chord: the field takes
    // ordinary keys instead of refusing every one.
    return p._is_braille_currently_active && p.braille_handler && !p.braille_handler->wx_key_map().empty() &&
           p.active_braille_keys && p.braille_chord_keys && p.braille_chord_processed &&
           p._is_braille_currently_active();
}

void SingleFieldConduct::speak(const FieldDialogParentMembers& p, const std::string& text) const {
    if (p.speak) p.speak(text);
}

std::string SingleFieldConduct::spoken(const FieldDialogParentMembers& p, char32_t c) const {
    // Serves a parent that has no pronunciation map; being static, it stays valid for the
    // reference made from it.
    static const PronunciationMap none;
    return spoken_character(std::u32string_view(&c, 1), p.pronunciation_map ? *p.pronunciation_map : none);
}

// A start of -1 means nothing was announced, so ordinary caret moves make no tone.
void SingleFieldConduct::clear_announced(const FieldDialogParentMembers& p) {
    if (announced_.sel_from == -1) return;
    if (p.sound_queue) play_selection_cleared_sound(*p.sound_queue);
    announced_ = {};
}

void SingleFieldConduct::adopt_selection() {
    long from = 0, to = 0;
    field_->GetSelection(&from, &to);
    // An announced range is never overwritten. The case this serves is text selected without an
    // announcement, such as the initial text: with four characters preselected, the next
    // Shift+Home is compared with 0 to 4 and not with no selection.
    if (announced_.sel_from == -1 && from != to) announced_ = {from, to};
}

void SingleFieldConduct::announce_word_later(const FieldDialogParentMembers& p) {
    // The speech function is copied into the call because p belongs to the key event and is gone
    // when the delay ends.
    delayed_.call_later(kFieldWordDelay, [field = field_, speak_fn = p.speak] {
        if (speak_fn) _announce_word_in_field(field, speak_fn);
    });
}

void SingleFieldConduct::on_key_down(wxKeyEvent& event) {
    const FieldDialogParentMembers p = parent();
    const FieldKey key(event, *field_);

    if (key.code == WXK_TAB) return;
    // Both toggles come before the Braille step, so they work even when their letter is also a
    // Braille key, and Braille mode can be left from the keyboard.
    if (key.ctrl && key.code == 'B') {
        if (p.toggle_braille_keyboard) p.toggle_braille_keyboard();
        return;
    }
    if (key.ctrl && key.code == 'E') {
        if (p.toggle_key_echo) p.toggle_key_echo();
        return;
    }
    // A key of the Braille table stops here and reaches none of the commands below.
    if (braille_active(p) && braille_step(p, key)) return;
    if (key.code == WXK_CONTROL) {
        // A failure of the queue is swallowed so that the key still gets to event.Skip().
        try {
            if (p.tts_queue) p.tts_queue->put(msg::INTERRUPT{});
        } catch (...) {
        }
        event.Skip();
        return;
    }
    // With Shift held as well, these letters fall through to the default case and the toolkit
    // decides.
    if (key.ctrl && !key.shift && (key.code == 'A' || key.code == 'C' || key.code == 'X' || key.code == 'V')) {
        clipboard_command(p, key.code);
        return;
    }
    switch (key.code) {
        // There is no other line to move to, so both keys read the whole field and leave the caret
        // where it is.
        case WXK_UP:
        case WXK_DOWN:
            click(p);
            speak(p, key.text.empty() ? _("Blank") : utf8_of(key.text));
            return;
        case WXK_LEFT: left(p, key, event); return;
        case WXK_RIGHT: right(p, key, event); return;
        case WXK_HOME: home_or_end(p, key, event, true); return;
        case WXK_END: home_or_end(p, key, event, false); return;
        case WXK_BACK: deletion(p, key, event, true); return;
        case WXK_DELETE: deletion(p, key, event, false); return;
        default: event.Skip(); return;
    }
}

// Returns true when the key was taken into a chord. Navigation and deletion keys drop a
// half-entered prefix but, unless the table uses them, still return false so that their normal
// action follows.
bool SingleFieldConduct::braille_step(const FieldDialogParentMembers& p, const FieldKey& key) {
    switch (key.code) {
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_HOME:
        case WXK_END:
        case WXK_BACK:
        case WXK_DELETE: p.braille_handler->reset_prefix_state(); break;
        default: break;
    }
    if (!p.braille_handler->is_braille_key(key.code)) return false;
    // Two sets are kept: the active one loses a key when it is released, the chord one keeps each
    // key of the group until the chord is processed.
    p.active_braille_keys->insert(key.code);
    p.braille_chord_keys->insert(key.code);
    *p.braille_chord_processed = false;
    return true;
}

void SingleFieldConduct::clipboard_command(const FieldDialogParentMembers& p, int key_code) {
    if (key_code == 'A') {
        // The toolkit takes -1, -1 as "select everything".
        field_->SetSelection(-1, -1);
        const std::u32string text = field_characters(field_->GetValue());
        // Later Shift moves are compared with this range; five characters give 0 to 5.
        announced_ = {0, static_cast<long>(text.size())};
        if (text.empty())
            edge_beep(p);
        else
            speak(p, text_or_count(text, N_("Selected %s"), N_("Selected %s characters.")));
        return;
    }
    if (key_code == 'V') {
        const std::optional<std::string> pasted = text_clipboard().get_text();
        // An unavailable or empty clipboard leaves the field and its announced selection
        // untouched, without a sound.
        if (!pasted || pasted->empty()) return;
        // The one-line form is both written and announced, so the length spoken belongs to the
        // text sent to the field and not to the raw clipboard content.
        const std::string written = pasted_as_one_line(*pasted);
        field_->WriteText(wxString::FromUTF8(written));
        announced_ = {};
        speak(p, text_or_count(field_characters(wxString::FromUTF8(written)), N_("Pasted, %s"),
                               N_("Pasted, %s characters.")));
        return;
    }
    long from = 0, to = 0;
    field_->GetSelection(&from, &to);
    // Copy and cut with nothing selected do nothing, and the clipboard keeps its content.
    if (from == to) return;
    const wxString selected = field_->GetStringSelection();
    // What could not reach the clipboard is neither announced as copied
    // nor taken out of the field.
    if (!text_clipboard().set_text(selected.utf8_string())) {
        edge_beep(p);
        return;
    }
    const std::u32string text = field_characters(selected);
    if (key_code == 'C') {
        speak(p, text_or_count(text, N_("Copied, %s"), N_("Copied, %s characters.")));
        return;
    }
    // The announcement uses the text read earlier, since the selection can no longer be read from
    // the field after this.
    field_->Remove(from, to);
    announced_ = {};
    speak(p, text_or_count(text, N_("Cut, %s"), N_("Cut %s characters.")));
}

void SingleFieldConduct::shift_move(const FieldDialogParentMembers& p, wxKeyEvent& event, bool ahead) {
    if (!ahead) {
        edge_beep(p);
        return;
    }
    // The field moves the selection; what changed is said once it has.
    event.Skip();
    dialog_->CallAfter([this] { _handle_selection_change(); });
}

void SingleFieldConduct::left(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event) {
    click(p);
    if (key.shift) {
        shift_move(p, event,
                   shift_test_ == ShiftTest::by_selection ? key.has_selection() || key.to > 0 : key.caret > 0);
        return;
    }
    // A plain move ends the selection, so the tone for it comes before the speech for the new
    // position.
    clear_announced(p);
    if (key.ctrl) {
        // Ctrl+Left needs its own edge test here because plain Left at the start does more than
        // beep: it repeats the first character.
        if (key.caret <= 0) {
            edge_beep(p);
            return;
        }
        // The toolkit's Ctrl+Left stops at word ends: the caret goes to the
        // start of the word before it here, as the spoken word expects.
        field_->SetInsertionPoint(previous_word_start(key.text, key.caret));
        announce_word_later(p);
        return;
    }
    if (key.caret > 0) {
        // The minimum keeps the index inside the text should the caret be reported past its end.
        // In "cat" with the caret at 3, the caret goes to 2 and the "t" is spoken.
        const long to = std::min(key.caret, key.length) - 1;
        field_->SetInsertionPoint(to);
        speak(p, spoken(p, key.text[to]));
        return;
    }
    if (key.text.empty()) {
        edge_beep(p);
        return;
    }
    // The first character, then the beep once it has been said.
    const std::string first = spoken(p, key.text[0]);
    // Without a completion callback the beep cannot wait for the speech and is queued straight
    // away.
    if (!p._speak_nonblocking_with_done) {
        speak(p, first);
        edge_beep(p);
        return;
    }
    // The callback keeps its own copy of the sound queue, because it runs after this key event is
    // over.
    p._speak_nonblocking_with_done(first, [sound_queue = p.sound_queue] {
        if (sound_queue) play_field_edge_beep(*sound_queue);
    });
}

void SingleFieldConduct::right(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event) {
    click(p);
    if (key.shift) {
        shift_move(p, event, shift_test_ == ShiftTest::by_selection ? key.to < key.length : key.caret < key.length);
        return;
    }
    clear_announced(p);
    // Tested before Ctrl, so at the end both Right and Ctrl+Right only beep.
    if (key.caret >= key.length) {
        edge_beep(p);
        return;
    }
    if (key.ctrl) {
        // As for Ctrl+Left: to the start of the next word (or the end).
        field_->SetInsertionPoint(next_word_start(key.text, key.caret));
        announce_word_later(p);
        return;
    }
    // The character now to the right of the caret is spoken: in "cat", moving from 0 to 1 says
    // "a". Moving from 2 to 3 reaches the end and says nothing; the next press beeps.
    const long to = key.caret + 1;
    field_->SetInsertionPoint(to);
    if (to < key.length) speak(p, spoken(p, key.text[to]));
}

void SingleFieldConduct::home_or_end(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event, bool home) {
    click(p);
    if (key.shift) {
        // Must come before the event is skipped, while the field still holds the selection from
        // before the move.
        adopt_selection();
        if (home ? key.caret <= 0 : key.caret >= key.length) {
            edge_beep(p);
            return;
        }
        event.Skip();
        // Runs after the toolkit has moved the selection. The parent is asked again, since its
        // members may have changed since the key was pressed.
        dialog_->CallAfter([this] {
            const FieldDialogParentMembers now = parent();
            static const PronunciationMap none;
            _handle_dialog_field_selection_change(announced_, field_, now.sound_queue.get(), now.speak,
                                                  now.pronunciation_map ? *now.pronunciation_map : none);
        });
        return;
    }
    clear_announced(p);
    if (home) {
        field_->SetInsertionPoint(0);
        if (key.text.empty())
            edge_beep(p);
        else
            speak(p, spoken(p, key.text[0]));
        return;
    }
    // No character stands to the right of the end, so the beep takes the place of speech.
    field_->SetInsertionPointEnd();
    edge_beep(p);
}

void SingleFieldConduct::deletion(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event,
                                  bool backspace) {
    click(p);
    if (key.has_selection()) {
        // Read and announced before event.Skip(), because the toolkit deletes the selection only
        // after this handler returns.
        const std::u32string selected = field_characters(field_->GetStringSelection());
        speak(p, text_or_count(selected, N_("Deleted %s"), N_("Deleted %s characters.")));
        announced_ = {};
        event.Skip();
        return;
    }
    // Backspace acts on the character before the caret, Delete on the one after it. In "cat" with
    // the caret at 3, Backspace gives index 2, the "t", while Delete gives 3, which equals the
    // length and beeps.
    const long at = backspace ? key.caret - 1 : key.caret;
    if (at < 0 || at >= key.length) {
        edge_beep(p);
        return;
    }
    // The text to speak is worked out now, since the character will have left the field when the
    // delay ends.
    delayed_.call_later(kFieldDeletionDelay, [speak_fn = p.speak, text = spoken(p, key.text[at])] {
        if (speak_fn) speak_fn(text);
    });
    if (key.ctrl || key.shift) {
        // The toolkit deletes a word on Ctrl+Backspace and Ctrl+Delete, and
        // nothing on Shift+Delete: the one character said goes here.
        field_->Remove(at, at + 1);
        return;
    }
    event.Skip();
}

void SingleFieldConduct::_handle_selection_change() {
    const FieldDialogParentMembers p = parent();
    long from = 0, to = 0;
    field_->GetSelection(&from, &to);
    const std::u32string text = field_characters(field_->GetValue());
    static const PronunciationMap none;
    const PronunciationMap& map = p.pronunciation_map ? *p.pronunciation_map : none;
    std::optional<std::string> said;
    if (from == to) {
        // A selection gone in one move: all of it, whatever its length.
        if (announced_.sel_from != -1 && announced_.sel_to != -1) {
            // The announced range may reach past the present text, so both ends are clamped, the
            // second to no less than the first. With 2 to 5 announced and four characters in the
            // field, the range becomes 2 to 4, and two characters are spoken.
            const long a = std::clamp(announced_.sel_from, 0L, static_cast<long>(text.size()));
            const long b = std::clamp(announced_.sel_to, a, static_cast<long>(text.size()));
            const std::u32string_view dropped(text.data() + a, static_cast<std::size_t>(b - a));
            if (dropped.size() == 1)
                said = _f("%s not selected.", spoken(p, dropped[0]));
            else if (!dropped.empty())
                said = _f("%s not selected.", utf8_of(dropped));
        }
        announced_ = {};
    } else {
        said = selection_change_speech(text, from, to, announced_.sel_from, announced_.sel_to, map);
    }
    // No value means that there is nothing to say about the move.
    if (said) speak(p, *said);
}

void SingleFieldConduct::on_key_up(wxKeyEvent& event) {
    const FieldDialogParentMembers p = parent();
    const int code = event.GetKeyCode();
    // Braille mode is checked again on release, so once it is off, key-ups simply pass to the
    // field.
    if (!braille_active(p) || !p.braille_handler->is_braille_key(code)) {
        event.Skip();
        return;
    }
    p.active_braille_keys->erase(code);
    // The chord waits for the last release. With two keys held, letting go of the first leaves one
    // active and nothing happens; letting go of the second processes both keys together. The
    // processed flag and the empty-set test keep a stray release from running a chord again.
    if (!p.active_braille_keys->empty() || *p.braille_chord_processed || p.braille_chord_keys->empty()) {
        event.Skip();
        return;
    }
    const std::optional<std::string> typed = p.braille_handler->process_chord(*p.braille_chord_keys);
    // A chord that gives no text writes and says nothing, yet it is still closed below so that the
    // next group starts empty.
    if (typed && !typed->empty()) {
        field_->WriteText(wxString::FromUTF8(*typed));
        const std::u32string chars = field_characters(wxString::FromUTF8(*typed));
        // A parent without an echo setting is treated as "voice". A mode other than the three
        // tested here writes the character silently.
        const std::string mode = p.key_echo_mode ? p.key_echo_mode->load() : std::string("voice");
        if (mode == "voice") {
            speak(p, chars.size() == 1 ? spoken(p, chars[0]) : *typed);
        } else if (mode == "sound" || mode == "slova") {
            if (p._play_char_type_sound)
                p._play_char_type_sound(chars[0]);
            else if (p.sound_queue)
                p.sound_queue->put(msg::CLICK{0, std::nullopt, nullptr});
        }
        if (mode == "slova" && *typed == " ") {
            // The word the blank ends, back to the blank before it.
            const std::u32string text = field_characters(field_->GetValue());
            // The caret stands after the blank just written, so one less is the blank's own index.
            // For "go to " with the caret at 6, end is 5 and start walks back to 3, which gives
            // "to".
            const long end = std::min(field_->GetInsertionPoint(), static_cast<long>(text.size())) - 1;
            long start = end;
            while (start > 0 && text[start - 1] != U' ') --start;
            // A second blank in a row leaves start equal to end, and no empty word is spoken.
            if (end > start) speak(p, utf8_of(std::u32string_view(text).substr(start, end - start)));
        }
    }
    p.braille_chord_keys->clear();
    *p.braille_chord_processed = true;
}

void SingleFieldConduct::on_char(wxKeyEvent& event) {
    const FieldDialogParentMembers p = parent();
    const wxChar c = event.GetUnicodeKey();
    const bool character = c != WXK_NONE;
    if (braille_active(p)) {
        // The chord writes the text for these keys, so their own character must not enter the
        // field as well.
        if (p.braille_handler->is_braille_key(event.GetKeyCode())) return;
        // Only characters above the blank are refused, without Skip, so they are not typed. The
        // blank and control codes such as Enter go on.
        if (character && c != 127 && c > 32) {
            speak(p, _("Invalid key in Braille keyboard mode."));
            return;
        }
        // A blank ends a half-entered Braille prefix, then is echoed and typed like any other
        // character.
        if (c == WXK_SPACE) p.braille_handler->reset_prefix_state();
    }
    // Control codes below 32 and the delete code 127 are passed on without an echo.
    if (character && c != 127 && c >= 32) {
        // The character replaces the selection: nothing is left to announce.
        if (announced_.sel_from != -1) announced_ = {};
        const auto ch = static_cast<char32_t>(c);
        if (p._process_char_echo)
            p._process_char_echo(ch);
        else
            speak(p, spoken(p, ch));
    }
    // The echo above is only heard; the field inserts the character because of this Skip.
    event.Skip();
}

}  // namespace vontra
