// Giving a one-line text control the keyboard focus without touching what
// it holds. GTK selects the whole text of an entry that is given the focus
// (also one that has it already), so the next typed key would replace the
// text the user typed ahead; the caret and the selection are kept instead.
// GUI thread.
#pragma once

class wxTextCtrl;

namespace vontra {

void focus_keeping_caret(wxTextCtrl* field);

}  // namespace vontra
