/*
 * Works out what a one-line text field should say after a caret move, an edit or a selection
 * change. The field's text is turned into UTF-32 first, so that the word and selection functions
 * can index it by caret position, and back into UTF-8 only for speaking. Those functions need no
 * control; the ones at the end read the control, call them and pass the result to speak_fn.
 * Nothing is remembered here between calls: the last announced selection belongs to the caller,
 * which passes it in by reference.
 */
#include "input/field_speech.h"

#include <wx/event.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {
namespace {

// Above this many characters a text is told by its length.
constexpr std::size_t kLongTextCharacters = 100;

// Other white space, such as a no-break space, counts as part of a word.
bool is_word_blank(char32_t c) { return c == U' ' || c == U'\t'; }

std::string utf8_of_characters(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// The characters [from, to) of `text`, clamped to it.
std::u32string_view piece(std::u32string_view text, long from, long to) {
    const auto size = static_cast<long>(text.size());
    from = std::clamp(from, 0L, size);
    // `to` is held at or above the clamped `from`, so the length below cannot go negative. Stored
    // positions may come from a longer, earlier text: (7, 9) in a text of 5 becomes (5, 5), an
    // empty piece.
    to = std::clamp(to, from, size);
    return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

// A piece of a selection as spoken: one character by its spoken form.
std::string spoken_piece(std::u32string_view text, const PronunciationMap& pronunciation_map) {
    if (text.size() == 1) return spoken_character(text, pronunciation_map);
    return utf8_of_characters(text);
}

}  // namespace

std::u32string field_characters(const wxString& text) {
    std::u32string out;
    out.reserve(text.length());
    for (const wxUniChar c : text) out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}

// Members are initialised in the order of their declaration: `length` reads `text`, and `caret`
// reads `length`. Moving them in the struct would make these initialisers read values not yet set.
FieldKey::FieldKey(const wxKeyEvent& event, wxTextCtrl& field)
    : code(event.GetKeyCode()),
      ctrl(event.ControlDown()),
      shift(event.ShiftDown()),
      text(field_characters(field.GetValue())),
      length(static_cast<long>(text.size())),
      caret(std::clamp(field.GetInsertionPoint(), 0L, length)) {
    field.GetSelection(&from, &to);
}

std::string spoken_character(std::u32string_view character, const PronunciationMap& pronunciation_map) {
    const std::string text = utf8_of_characters(character);
    const auto found = pronunciation_map.find(text);
    return found == pronunciation_map.end() ? text : found->second;
}

std::string text_or_count(std::u32string_view text, const char* text_form, const char* count_form) {
    // Exactly 100 characters are still spoken in full; 101 are told as a count.
    if (text.size() > kLongTextCharacters) return _f(count_form, std::to_string(text.size()));
    return _f(text_form, utf8_of_characters(text));
}

std::string pasted_as_one_line(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // The LF of a CR LF pair is skipped, so the pair gives one blank: "a\r\nb\nc" becomes
            // "a b c". Going byte by byte is sound in UTF-8, where neither byte occurs inside a
            // longer character.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else if (text[i] == '\n') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Goes back over blanks first, then over the word before them. In "one  two", caret 5 (the "t")
// goes to 3 and then 0, while caret 7 has no blank before it and stops at 5.
long previous_word_start(std::u32string_view text, long caret) {
    long to = std::clamp(caret, 0L, static_cast<long>(text.size()));
    while (to > 0 && is_word_blank(text[to - 1])) --to;
    while (to > 0 && !is_word_blank(text[to - 1])) --to;
    return to;
}

// Passes the rest of the current word, then the blanks after it: in "one  two", caret 1 goes to 3
// and then 5. Trailing blanks are passed as well, so the result can be the end of the text, where
// word_at_caret gives nothing.
long next_word_start(std::u32string_view text, long caret) {
    const auto size = static_cast<long>(text.size());
    long to = std::clamp(caret, 0L, size);
    while (to < size && !is_word_blank(text[to])) ++to;
    while (to < size && is_word_blank(text[to])) ++to;
    return to;
}

std::optional<std::string> word_at_caret(std::u32string_view text, long caret) {
    const auto size = static_cast<long>(text.size());
    if (caret < 0 || caret >= size) return std::nullopt;
    long start = caret;
    while (start > 0 && !is_word_blank(text[start - 1])) --start;
    long end = caret;
    while (end < size && !is_word_blank(text[end])) ++end;
    // Both scans stood still, so the caret is on a blank with no word directly before it. In "ab
    // cd", caret 2 gives "ab" (0 to 2), but caret 3 gives "space".
    if (start == end) return _("space");
    return utf8_of_characters(piece(text, start, end));
}

std::optional<std::string> selection_change_speech(std::u32string_view text, long from, long to, long& stored_from,
                                                   long& stored_to, const PronunciationMap& pronunciation_map) {
    std::optional<std::string> said;
    if (from == to) {
        if (stored_from != -1 && stored_to != -1) {
            // Cut from the present text, not the text as it was when selected; if that has since
            // become too short, the piece is empty and nothing is said.
            const std::u32string_view dropped = piece(text, stored_from, stored_to);
            if (!dropped.empty()) said = _f("%s unselected.", spoken_piece(dropped, pronunciation_map));
        }
        stored_from = -1;
        stored_to = -1;
        return said;
    }
    const std::u32string_view selected = piece(text, from, to);
    if (stored_from == -1 || stored_to == -1) {
        if (selected.size() == 1) {
            said = _f("%s selected.", spoken_character(selected, pronunciation_map));
        } else {
            said = text_or_count(selected, N_("%s selected."), N_("%s characters selected."));
        }
    } else if (from < stored_from) {
        said = _f("%s selected.", spoken_piece(piece(text, from, stored_from), pronunciation_map));
    } else if (to > stored_to) {
        said = _f("%s selected.", spoken_piece(piece(text, stored_to, to), pronunciation_map));
    } else if (from > stored_from) {
        said = _f("%s not selected.", spoken_piece(piece(text, stored_from, from), pronunciation_map));
    } else if (to < stored_to) {
        said = _f("%s not selected.", spoken_piece(piece(text, to, stored_to), pronunciation_map));
    }
    // Stored even when nothing is said, so the next change is measured from the selection as it is
    // now.
    stored_from = from;
    stored_to = to;
    return said;
}

void _announce_word_in_field(wxTextCtrl* ctrl, const SpeakFn& speak_fn) {
    try {
        if (!ctrl || !speak_fn) return;
        const std::u32string text = field_characters(ctrl->GetValue());
        if (const auto word = word_at_caret(text, ctrl->GetInsertionPoint())) speak_fn(*word);
    } catch (...) {
        // A field that cannot be read says nothing.
    }
}

namespace {

// Both copies: the change is spoken, then the pair stored, so a failure
// while speaking leaves the pair as it was.
void speak_selection_change(wxTextCtrl& ctrl, long& stored_from, long& stored_to, const SpeakFn& speak_fn,
                            const PronunciationMap& pronunciation_map) {
    long from = 0;
    long to = 0;
    ctrl.GetSelection(&from, &to);
    const std::u32string text = field_characters(ctrl.GetValue());
    long new_from = stored_from;
    long new_to = stored_to;
    const auto said = selection_change_speech(text, from, to, new_from, new_to, pronunciation_map);
    // An empty speak_fn only silences the change; the pair is still brought up to date.
    if (said && speak_fn) speak_fn(*said);
    stored_from = new_from;
    stored_to = new_to;
}

}  // namespace

void _handle_dialog_field_selection_change(FieldSelection& dialog, wxTextCtrl* ctrl, SoundQueue* /*sound_queue*/,
                                           const SpeakFn& speak_fn, const PronunciationMap& pronunciation_map) {
    try {
        if (!ctrl) return;
        speak_selection_change(*ctrl, dialog.sel_from, dialog.sel_to, speak_fn, pronunciation_map);
    } catch (...) {
        // The dialog goes on; the pair stays as far as it was stored.
    }
}

// InputLine passes its input_field_sel_from and input_field_sel_to, which it sets back to -1 on
// edits, so the next Shift move is announced as a new selection.
void handle_field_selection_change(wxTextCtrl& ctrl, long& stored_from, long& stored_to, const SpeakFn& speak_fn,
                                   const PronunciationMap& pronunciation_map) {
    speak_selection_change(ctrl, stored_from, stored_to, speak_fn, pronunciation_map);
}

}  // namespace vontra
