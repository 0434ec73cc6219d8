/*
 * Reads the selection and caret before SetFocus, which may change them, then restores whichever
 * applies; a null field is ignored.
 */
#include "console/field_focus.h"

#include <wx/textctrl.h>

namespace vontra {

void focus_keeping_caret(wxTextCtrl* field) {
    if (!field) return;
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    const long caret = field->GetInsertionPoint();
    field->SetFocus();
    if (from != to) {
        field->SetSelection(from, to);
    } else {
        field->SetInsertionPoint(caret);
    }
}

}  // namespace vontra
