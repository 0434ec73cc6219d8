// The spoken helpers of one-line text fields, shared by the input line and
// the single-field dialogs (saving a program, finding text, going to a
// line):
//
//   - the word at the caret after a word-wise move
//     (_announce_word_in_field);
//   - only what changed when a Shift move grows or shrinks the selection
//     (_handle_dialog_field_selection_change for a dialog, which keeps the
//     last announced selection in a FieldSelection of its own; the input
//     line has its copy of the same rule, handle_field_selection_change).
//
// A dialog calls the selection helper as a queued call (CallAfter) after
// Shift+Home or Shift+End, so that the field has moved its selection when
// the helper reads it:
//
//     CallAfter([this] {
//         _handle_dialog_field_selection_change(selection_, field_, sound_queue_.get(),
//                                               [this](const std::string& t) { speak(t); },
//                                               parent_->pronunciation_map);
//     });
//
// Positions are character positions of the field, 0 before the first. GUI
// thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "lang/language_files.h"

class wxKeyEvent;
class wxTextCtrl;
class wxString;

namespace vontra {

// How long the spoken word waits after Ctrl+Left or Ctrl+Right.
inline constexpr std::chrono::milliseconds kFieldWordDelay{10};
// How long the removed character waits after Backspace or Delete.
inline constexpr std::chrono::milliseconds kFieldDeletionDelay{30};

// Speaks one text (cutting what sounds).
using SpeakFn = std::function<void(const std::string&)>;

// The last announced selection of a field: the pair (from, to) spoken last,
// -1 and -1 for none. A dialog's helper reads and updates its own.
struct FieldSelection {
    long sel_from = -1;
    long sel_to = -1;
};

// A field's text as characters, the way its positions count them.
std::u32string field_characters(const wxString& text);

// One key-down in a one-line field as its handler sees it: the key, the
// modifiers and the field as it was when the key came.
struct FieldKey {
    FieldKey(const wxKeyEvent& event, wxTextCtrl& field);
    bool has_selection() const { return from != to; }

    int code = 0;
    bool ctrl = false;
    bool shift = false;
    std::u32string text;
    long length = 0;
    long caret = 0;  // within the text
    long from = 0;   // the field's selection; from == to: none
    long to = 0;
};

// The word of `text` at `caret`, or just before it when the caret is on
// the blank after a word ("space" translated when there is no word there;
// none at the end of the text). Blanks are the space and the tab.
std::optional<std::string> word_at_caret(std::u32string_view text, long caret);

// What to say when the field's selection is now (from, to), given the pair
// spoken last (`stored_from`, `stored_to`), which it updates: "%s
// unselected." when the selection went, "%s selected." or "%s characters
// selected." when one began, else only the first of the grown or shrunk
// pieces, whole. None: nothing to say. A piece of one character is said
// by its entry in `pronunciation_map`.
std::optional<std::string> selection_change_speech(std::u32string_view text, long from, long to, long& stored_from,
                                                   long& stored_to, const PronunciationMap& pronunciation_map);

// Speaks the word at the caret of `ctrl` with `speak_fn`; nothing at the
// end of the text. Any failure is ignored: nothing is said.
void _announce_word_in_field(wxTextCtrl* ctrl, const SpeakFn& speak_fn);

// The dialogs' selection helper: speaks the change of `ctrl`'s selection
// against `dialog`'s last announced one and stores the new one. Any failure
// ends it silently, the pair as far as it was stored. `sound_queue` is the
// dialog's and is not used.
void _handle_dialog_field_selection_change(FieldSelection& dialog, wxTextCtrl* ctrl, SoundQueue* sound_queue,
                                           const SpeakFn& speak_fn, const PronunciationMap& pronunciation_map);

// The input line's copy of the same rule, over its own pair; failures are
// not caught.
void handle_field_selection_change(wxTextCtrl& ctrl, long& stored_from, long& stored_to, const SpeakFn& speak_fn,
                                   const PronunciationMap& pronunciation_map);

// The spoken form of one character: its pronunciation entry, or itself.
std::string spoken_character(std::u32string_view character, const PronunciationMap& pronunciation_map);

// Pasted text as one line: every CR LF, then every CR, then every LF
// becomes one blank.
std::string pasted_as_one_line(const std::string& text);

// Where Ctrl+Left and Ctrl+Right take the caret: the start of the word
// before `caret`, or of the word after it (the end of the text when there
// is none). The toolkit's own word moves stop at word ends instead.
long previous_word_start(std::u32string_view text, long caret);
long next_word_start(std::u32string_view text, long caret);

// "%s" of a text the user acted on: the text itself up to 100 characters,
// else `count_form` filled with its length.
std::string text_or_count(std::u32string_view text, const char* text_form, const char* count_form);

}  // namespace vontra
