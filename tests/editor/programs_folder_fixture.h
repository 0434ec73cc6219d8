// A real main window (English, the recording speech engine) whose window
// and interpreter use a programs folder of the test's own, for the tests of
// opening, saving and closing programs; the save dialog answered for them.
#pragma once

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basic/interpreter.h"
#include "dialogs/save_program_dialog.h"
#include "input/input_window.h"
#include "support/bas_bytes.h"

namespace vontra::testing {

class ProgramsFolderTest : public InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        if (IsSkipped()) return;
        folder = home.path() / "programs";
        std::filesystem::create_directories(folder);
        frame->programs_folder = folder;
        frame->interpreter->programs_folder = folder.string();
        frame->output_text->Clear();
    }
    // A file of the programs folder, its folders made.
    void write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string editor_text() const { return frame->editor->GetValue().utf8_string(); }
    // `act` runs once on the next save dialog, inside its modal loop, as
    // soon as it is open (looked for every 10 ms).
    class WhenSaveDialogOpen : public wxTimer {
    public:
        explicit WhenSaveDialogOpen(std::function<void(SaveProgramDialog&)> act) : act_(std::move(act)) { Start(10); }
        void Notify() override {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<SaveProgramDialog*>(w); dialog && dialog->IsModal()) {
                    Stop();
                    act_(*dialog);
                    return;
                }
        }

    private:
        std::function<void(SaveProgramDialog&)> act_;
    };
    // The next save dialog gets `name` typed and confirmed, or (none) is
    // cancelled.
    void answer_save_dialog(std::optional<std::string> name) {
        when_open = std::make_unique<WhenSaveDialogOpen>([this, name](SaveProgramDialog& dialog) {
            ++dialogs_shown;
            if (!name) {
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            dialog.txt_filename->SetValue(wxString::FromUTF8(*name));
            wxCommandEvent ok;
            dialog.on_ok(ok);
        });
    }
    std::unique_ptr<WhenSaveDialogOpen> when_open;
    int dialogs_shown = 0;
    std::filesystem::path folder;
};

}  // namespace vontra::testing
