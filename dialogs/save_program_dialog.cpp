/*
 * Asks for a file name and ends with wxID_OK only once the name has passed every check. The
 * handler for Enter runs them in order: empty name, path check, existing folder, existing file.
 * Each failure returns with the dialog still open and the focus back in the field, so the user can
 * correct the text. Speech goes through the parent's channels, which are fetched when needed and
 * not stored here.
 */
#include "dialogs/save_program_dialog.h"

#include <wx/textctrl.h>

#include "basic/program_paths.h"
#include "core/codepoints.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/spoken_error_box.h"
#include "lang/lang.h"

namespace vontra {

SaveProgramDialog::SaveProgramDialog(wxWindow* parent, std::filesystem::path folder)
    : SingleFieldDialog(parent, {.title = _("Save program"),
                                 .label = _("Filename"),
                                 .field_style = wxTE_PROCESS_ENTER,
                                 .initial_text = {},
                                 .prompt = _("Save program. Enter filename and press Enter."),
                                 .shift_test = SingleFieldConduct::ShiftTest::by_selection}),
      txt_filename(field()),
      default_folder(std::move(folder)) {
    txt_filename->Bind(wxEVT_TEXT_ENTER, &SaveProgramDialog::on_ok, this);
}

SpeechChannels SaveProgramDialog::speech_channels() const {
    const FieldDialogParentMembers parent = parent_members();
    return {parent.tts_queue, parent.tts_interrupt_event};
}

// Does not end the handler: the caller must return after it.
void SaveProgramDialog::refuse(const std::string& message) {
    show_accessible_error(this, message);
    txt_filename->SetFocus();
}

void SaveProgramDialog::on_ok(wxCommandEvent&) {
    const std::string name(strip_space(txt_filename->GetValue().utf8_string()));
    FieldDialogParentMembers parent = parent_members();

    if (name.empty()) {
        const std::string message = _("Enter filename.");
        const std::string title = _("Error");
        // Without a speech queue, the box alone reports the empty name.
        if (parent.tts_queue)
            announce_and_wait(*parent.tts_queue, title + ". " + message + ". " + _("Press Enter."), kErrorBoxSpeechWait,
                              *spoken_box_clock());
        {
            // Unlike the spoken error box, closing this one leaves the
            // announcement to go on.
            AccessibleMessageDialog box(this, message, title, wxOK | wxICON_ERROR);
            box.ShowModal();
        }
        txt_filename->SetFocus();
        return;
    }

    // Inside the programs folder only, ".bas" when the name has no extension.
    ProgramPathCheck checked = check_program_path(default_folder, name, ".bas");
    if (checked.refusal) {
        refuse(*checked.refusal);
        return;
    }
    // Stored before the checks below, so it stays set after a folder refusal or a No; wxID_OK is
    // what marks it as accepted.
    filename = std::move(checked.path);
    const std::string shown = filename->string();

    std::error_code error;
    // The error_code form does not throw. A new file gives the type not_found, which passes both
    // tests below.
    const auto status = std::filesystem::status(*filename, error);
    // Tested before exists, because a folder exists too and would get the overwrite question.
    if (std::filesystem::is_directory(status)) {
        // Yes would hand the opener a folder to write to.
        refuse(_f("'%s' is a folder. Enter the name of a program file.", shown));
        return;
    }
    if (std::filesystem::exists(status)) {
        const std::string message = _f("File '%s' already exists. Do you want to overwrite it?", shown);
        const std::string title = _("Overwrite Confirmation");
        // Queued before the box opens, since ShowModal blocks until the answer.
        if (parent.tts_queue)
            parent.tts_queue->put(
                msg::SPEAK_PURGE{title + ": " + message + " " + _("Press Enter for No or Y for Yes"), {}});
        int answer = wxID_NO;
        {
            AccessibleMessageDialog box(this, message, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
            answer = box.ShowModal();
        }
        // Any result but wxID_YES keeps the existing file.
        if (answer != wxID_YES) {
            // Fetched again: the modal box ran its own event loop, so the earlier copy may be out
            // of date.
            parent = parent_members();
            if (parent.tts_queue) parent.tts_queue->put(msg::SPEAK_PURGE{_("Cancelled"), {}});
            txt_filename->SetFocus();
            return;
        }
    }
    end_with(wxID_OK);
}

}  // namespace vontra
