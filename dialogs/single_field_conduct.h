// The spoken key conduct of the one field of a single-field dialog (saving
// a program, finding text, going to a line): every editing and navigation
// key is heard. Movement and deletion keys click; an edge the caret cannot
// pass, or nothing to act on, beeps; the character, word or whole text at
// the caret is spoken; select all, copy, cut and paste and the deletion of
// a selection are announced (a text of more than 100 characters by its
// length); a Shift move speaks only what it added to or took from the
// selection; Ctrl alone cuts the speech. While the parent window reads
// Braille, the Braille keys of its table make chords (the character is
// written when the last key of the group is released) and other printable
// keys are refused; Ctrl+B and Ctrl+E go to the parent's toggles.
//
// A dialog owns one conduct and hands it its field's key-down, char and
// key-up events:
//
//     conduct_(this, field, announced_, SingleFieldConduct::ShiftTest::by_caret)
//     field->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { conduct_.on_key_down(e); });
//
// The conduct keeps no state between keys but the dialog's announced
// selection; speech, sounds and the Braille chord state are the parent
// window's (FieldDialogParent), asked at every key. Follow-ups that need
// the field's new state run later on the GUI thread: queued calls on the
// dialog, and delayed calls owned by the conduct, so that none outlives
// the dialog. GUI thread.
#pragma once

#include <string>

#include "console/delayed_calls.h"
#include "dialogs/field_dialog_parent.h"
#include "input/field_speech.h"

class wxKeyEvent;
class wxTextCtrl;
class wxWindow;

namespace vontra {

class SingleFieldConduct {
public:
    // What decides whether Shift+Left and Shift+Right may change the
    // selection: the only point in which the two dialogs differ.
    enum class ShiftTest {
        // The save dialog: Shift+Left while something is selected or the
        // selection ends after the start; Shift+Right while the selection
        // ends before the end of the text.
        by_selection,
        // The find dialog: Shift+Left while the caret is after the start,
        // Shift+Right while it is before the end.
        by_caret,
    };

    // `dialog` owns the conduct and `field`; `announced` is the dialog's
    // selection as last spoken.
    SingleFieldConduct(wxWindow* dialog, wxTextCtrl* field, FieldSelection& announced, ShiftTest shift_test);
    SingleFieldConduct(const SingleFieldConduct&) = delete;
    SingleFieldConduct& operator=(const SingleFieldConduct&) = delete;

    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    // After Shift+Left or Shift+Right: speaks what the move added to the
    // selection or took from it ("%s selected.", "%s not selected.").
    void _handle_selection_change();

private:
    FieldDialogParentMembers parent() const;
    // Whether the parent reads Braille chords now (and has a table to read
    // them with).
    static bool braille_active(const FieldDialogParentMembers& p);

    bool braille_step(const FieldDialogParentMembers& p, const FieldKey& key);
    void clipboard_command(const FieldDialogParentMembers& p, int key_code);
    // Shift+Left, Shift+Right: on to the field when the move may go `ahead`,
    // else the edge beep.
    void shift_move(const FieldDialogParentMembers& p, wxKeyEvent& event, bool ahead);
    void left(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event);
    void right(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event);
    void home_or_end(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event, bool home);
    void deletion(const FieldDialogParentMembers& p, const FieldKey& key, wxKeyEvent& event, bool backspace);

    // Drops an announced selection with the selection-cleared tone.
    void clear_announced(const FieldDialogParentMembers& p);
    // Shift+Home and Shift+End speak against what is selected already.
    void adopt_selection();
    // Ctrl+Left, Ctrl+Right: the caret has been moved to a word start.
    void announce_word_later(const FieldDialogParentMembers& p);
    void speak(const FieldDialogParentMembers& p, const std::string& text) const;
    std::string spoken(const FieldDialogParentMembers& p, char32_t c) const;

    wxWindow* dialog_;
    wxTextCtrl* field_;
    FieldSelection& announced_;
    const ShiftTest shift_test_;
    DelayedCalls delayed_;
};

}  // namespace vontra
