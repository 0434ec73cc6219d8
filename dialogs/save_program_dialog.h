// "Save program": asks for the name under which the program is saved.
//
//     SaveProgramDialog dialog(frame, frame->programs_folder);
//     if (dialog.ShowModal() == wxID_OK) save_to(*dialog.get_path());
//     // else: the opener speaks "Cancelled"
//
// On OK or Enter the trimmed name is made a path inside `default_folder`
// (check_program_path: sub-folders are fine; an absolute name or a ".."
// that climbs out is refused), ".bas" is added when the name has no
// extension, an existing folder of that name is refused, and an existing
// file is overwritten only after the spoken question is answered with Yes.
// Each refusal is spoken and shown in a box and leaves the dialog open with
// the name in the field. GUI thread.
#pragma once

#include <filesystem>
#include <optional>

#include "dialogs/single_field_dialog.h"

namespace vontra {

class SaveProgramDialog : public SingleFieldDialog {
public:
    // `parent`: the main window; `default_folder`: the programs folder.
    SaveProgramDialog(wxWindow* parent, std::filesystem::path default_folder);

    // After wxID_OK, the full path to save to. Before any accepted name it
    // is none; after a declined overwrite, the path that was proposed.
    const std::optional<std::filesystem::path>& get_path() const { return filename; }

    void on_ok(wxCommandEvent& event) override;
    // The parent's channels, as they are now (its boxes speak through them).
    SpeechChannels speech_channels() const override;

    wxTextCtrl* const txt_filename;
    const std::filesystem::path default_folder;
    std::optional<std::filesystem::path> filename;

private:
    // A name that cannot be saved: the spoken error box, the focus back.
    void refuse(const std::string& message);
};

}  // namespace vontra
