/*
 * Brings a window forward step by step; an exception skips the remaining steps instead of
 * terminating through noexcept.
 */
#include "dialogs/bring_to_front.h"

#include <wx/toplevel.h>

namespace vontra {

void bring_to_front_safely(wxTopLevelWindow* frame) noexcept {
    if (!frame) return;
    try {
        if (frame->IsIconized()) frame->Iconize(false);
        frame->Raise();
        frame->SetFocus();
        if (!frame->IsActive()) frame->RequestUserAttention();
    } catch (...) {
    }
}

}  // namespace vontra
