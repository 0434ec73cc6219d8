// The single-field dialogs: a modal dialog with one labelled text field, OK
// (the default button) and Cancel, that speaks its prompt 100 ms after it
// is built. Two are made on it:
//
//   SaveProgramDialog (dialogs/save_program_dialog.h): the name under which
//     a program is saved ("Save program as");
//   SearchTextDialog (dialogs/search_text_dialog.h): the text to find, or
//     the program line to go to.
//
// Both end their modal loop with wxID_OK only after their on_ok accepted
// the entry (OK never closes by itself); Cancel, Escape and the close box
// give wxID_CANCEL. The opener speaks "Cancelled" itself and destroys the
// dialog. The dialogs reach their parent window through FieldDialogParent
// (dialogs/field_dialog_parent.h), asked at every use. GUI thread.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "console/delayed_calls.h"
#include "dialogs/field_dialog_parent.h"
#include "dialogs/single_field_conduct.h"
#include "speech/speech_calls.h"

class wxTextCtrl;

namespace vontra {

// How long after its construction a dialog speaks its prompt.
inline constexpr std::chrono::milliseconds kFieldDialogPromptDelay{100};

class SingleFieldDialog : public wxDialog, public SpeechChannelOwner {
public:
    // The field's selection as last announced; -1 and -1: none announced.
    FieldSelection announced;
    long& sel_from = announced.sel_from;
    long& sel_to = announced.sel_to;

    // The one field.
    wxTextCtrl* field() const { return field_; }
    // The parent window's members as they are now; all empty when the
    // parent is no FieldDialogParent.
    FieldDialogParentMembers parent_members() const;

    // OK (and, in the save dialog, Enter in the field): ends the dialog
    // with wxID_OK or leaves it open.
    virtual void on_ok(wxCommandEvent& event) = 0;

    // The field's key events, heard as single_field_conduct.h tells.
    void on_key_down(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    // After Shift+Left or Shift+Right: what the selection gained or lost.
    void _handle_selection_change();

protected:
    struct Layout {
        std::string title;
        std::string label;         // the field's name, shown followed by ":"
        long field_style = 0;      // added to wxTE_PROCESS_TAB
        std::string initial_text;  // put into the field and selected
        std::string prompt;        // spoken 100 ms after construction
        // When Shift+Left and Shift+Right may change the selection.
        SingleFieldConduct::ShiftTest shift_test = SingleFieldConduct::ShiftTest::by_caret;
    };
    SingleFieldDialog(wxWindow* parent, const Layout& layout);

    // Ends the modal loop with `id` (sets the return code when not modal).
    void end_with(int id);

private:
    // The delayed prompt: on the parent's tts_queue when the parent speaks.
    void initial_announce();

    wxTextCtrl* field_ = nullptr;
    std::string prompt_;
    std::unique_ptr<SingleFieldConduct> conduct_;
    // Last, so that pending calls are dropped before the rest goes.
    DelayedCalls delayed_;
};

}  // namespace vontra
