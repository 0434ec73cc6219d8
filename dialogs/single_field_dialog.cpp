/*
 * Builds the window shared by the single-field dialogs and joins its parts: the field's key events
 * go to a conduct object, OK goes to the derived class, and a delayed call speaks the prompt. The
 * conduct and the dialog share the announced selection, so the field must exist before the conduct
 * is made and the conduct before any key arrives. A derived on_ok reports its result through
 * end_with.
 */
#include "dialogs/single_field_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "lang/lang.h"

namespace vontra {

SingleFieldDialog::SingleFieldDialog(wxWindow* parent, const Layout& layout)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(layout.title), wxDefaultPosition, wxSize(400, 150)),
      prompt_(layout.prompt) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(layout.label + ":")), 0, wxALL, 5);
    field_ = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(layout.initial_text), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_TAB | layout.field_style);
    sizer->Add(field_, 0, wxALL | wxEXPAND, 5);
    // Selects everything, but leaves the announced selection at none; the conduct takes the range
    // over if Shift+Home or Shift+End comes first.
    if (!layout.initial_text.empty()) field_->SetSelection(-1, -1);
    conduct_ = std::make_unique<SingleFieldConduct>(this, field_, announced, layout.shift_test);

    field_->Bind(wxEVT_KEY_DOWN, &SingleFieldDialog::on_key_down, this);
    field_->Bind(wxEVT_CHAR, &SingleFieldDialog::on_char, this);
    field_->Bind(wxEVT_KEY_UP, &SingleFieldDialog::on_key_up, this);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(panel, wxID_OK);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(panel, wxID_CANCEL, wxString::FromUTF8(_("Cancel"))));
    // Must follow the last AddButton: it puts the buttons into the platform's usual order.
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    panel->SetSizer(sizer);

    // OK goes through on_ok, which decides whether the dialog ends; Cancel,
    // Escape and the close box keep the toolkit's handling (wxID_CANCEL).
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent& event) { on_ok(event); }, wxID_OK);
    // The typing starts in the field.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        field_->SetFocus();
        // Lets the toolkit's own dialog initialisation run as well.
        event.Skip();
    });

    // Drops letters the parent had collected towards a word, so they are not carried into typing
    // in this dialog.
    if (std::string* word_buffer = parent_members().word_buffer) word_buffer->clear();
    delayed_.call_later(kFieldDialogPromptDelay, [this] { initial_announce(); });
}

FieldDialogParentMembers SingleFieldDialog::parent_members() const {
    // GetParent() may be null; the cast then fails too and empty members are returned.
    if (auto* parent = dynamic_cast<FieldDialogParent*>(GetParent())) return parent->field_dialog_members();
    return {};
}

void SingleFieldDialog::initial_announce() {
    // Destroy() leaves a dialog in place until the loop is idle.
    if (IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(this))) return;
    const FieldDialogParentMembers parent = parent_members();
    // The speak function is only tested, as the sign that the parent speaks; the prompt itself
    // goes to the queue as a purge message.
    if (parent.speak && parent.tts_queue) parent.tts_queue->put(msg::SPEAK_PURGE{prompt_, {}});
}

// EndModal may be called only while the modal loop runs. Otherwise just the return code is stored,
// and the window stays as it is.
void SingleFieldDialog::end_with(int id) {
    if (IsModal())
        EndModal(id);
    else
        SetReturnCode(id);
}

// The conduct decides whether an event is skipped, so these forwarders must not call Skip
// themselves.
void SingleFieldDialog::on_key_down(wxKeyEvent& event) { conduct_->on_key_down(event); }
void SingleFieldDialog::on_char(wxKeyEvent& event) { conduct_->on_char(event); }
void SingleFieldDialog::on_key_up(wxKeyEvent& event) { conduct_->on_key_up(event); }
void SingleFieldDialog::_handle_selection_change() { conduct_->_handle_selection_change(); }

}  // namespace vontra
