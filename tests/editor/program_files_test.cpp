// The editor follows the interpreter's program: the whole text is replaced
// and the caret stays at its offset, or at the end when the text got
// shorter; nothing else changes.
#include "editor/program_files.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "support/gui_app.h"

namespace vontra {
namespace {

TEST(ProgramFilesComponent, TheEditorFollowsTheProgramWithItsCaretKept) {
    VONTRA_REQUIRE_DISPLAY(testing::use_private_display());
    testing::ensure_gui_app();
    auto* window = new wxFrame(nullptr, wxID_ANY, "editor");
    auto* editor = new wxTextCtrl(window, wxID_ANY, "10 PRINT 1\n20 PRINT 2", wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_RICH2);
    auto text = std::make_shared<ProgramTextState>();
    text->current_program_filename = "game.bas";
    ProgramFiles::Dependencies d;
    d.editor = editor;
    d.program_text = text;
    ProgramFiles files(std::move(d));
    // The saved baseline starts as the editor's text.
    EXPECT_EQ(text->_editor_last_saved_text, "10 PRINT 1\n20 PRINT 2");

    editor->SetInsertionPoint(15);
    files._update_editor_on_main_thread("10 PRINT 1\n15 PRINT 3\n20 PRINT 2");
    EXPECT_EQ(editor->GetValue().utf8_string(), "10 PRINT 1\n15 PRINT 3\n20 PRINT 2");
    EXPECT_EQ(editor->GetInsertionPoint(), 15);

    editor->SetInsertionPoint(editor->GetLastPosition());
    files._update_editor_on_main_thread("10 END");
    EXPECT_EQ(editor->GetValue().utf8_string(), "10 END");
    EXPECT_EQ(editor->GetInsertionPoint(), editor->GetLastPosition());
    EXPECT_EQ(text->current_program_filename, std::optional<std::string>("game.bas"));
    window->Destroy();
    testing::pump_for(std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace vontra
