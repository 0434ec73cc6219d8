// The editor's text as the program's master copy, in a real main window:
// the modified flag on every change of the text, the hand-over of the text
// to the interpreter (on the GUI thread and from the command loop), the
// text the interpreter's program was built from, and NEW.
#include <wx/textctrl.h>

#include <thread>

#include "editor/program_files.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

class ProgramTextTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        make_frame();
        settle();
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    std::string editor_text() const { return frame->editor->GetValue().utf8_string(); }
    void set_editor(const std::string& text) { frame->editor->SetValue(wxString::FromUTF8(text)); }
    std::vector<long long> interpreter_lines() const {
        std::vector<long long> numbers;
        for (const auto& [number, line] : frame->interpreter->program_lines_snapshot()) numbers.push_back(number);
        return numbers;
    }
    // A line typed in the input line and handed to the command loop.
    void type_command(const std::string& command) {
        frame->input_field->SetValue(wxString::FromUTF8(command));
        frame->_hand_over_input_line();
    }
    bool said(const std::string& text) const {
        const auto words = spoken();
        return std::find(words.begin(), words.end(), text) != words.end();
    }
};

TEST_F(ProgramTextTest, TheModifiedFlagComparesTheWholeTextExceptTwoBlankOnes) {
    struct Case {
        const char* baseline;
        const char* text;
        bool modified;
    };
    const Case cases[] = {
        {"", "  \n\t\n", false},               // blank against blank
        {" \n", "", false},                    // blank against empty
        {"10 PRINT 1", "10 PRINT 1", false},   // the same text set again
        {"10 PRINT 1", "10 PRINT 1 ", true},   // a trailing blank
        {"10 PRINT 1", "10 PRINT 1\n", true},  // an extra final line break
        {"10 PRINT 1", "", true},              // emptied by the user
        {"10 PRINT 1", "\n", true},            // emptied to a blank line
        {"", "10 PRINT 1", true},
        {"10 PRINT \"Ž\"", "10 PRINT \"ž\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.baseline) + " -> " + c.text);
        set_editor(c.baseline);
        frame->_mark_editor_saved_state();
        EXPECT_FALSE(frame->program_text->_editor_dirty);
        EXPECT_EQ(frame->program_text->_editor_last_saved_text, c.baseline);
        set_editor(c.text);
        EXPECT_EQ(frame->program_text->_editor_dirty, c.modified);
    }

    // Typed into a fresh editor and deleted again: not modified.
    frame->editor->Clear();
    frame->_mark_editor_saved_state();
    frame->editor->WriteText("10 X");
    EXPECT_TRUE(frame->program_text->_editor_dirty);
    frame->editor->Remove(0, frame->editor->GetLastPosition());
    EXPECT_EQ(editor_text(), "");
    EXPECT_FALSE(frame->program_text->_editor_dirty);
}

TEST_F(ProgramTextTest, TheHandOverKeepsLinesNumberedZeroOrMoreAndIsSilentWithoutAny) {
    set_editor("0 PRINT 0\nREM no number\n  \n20 PRINT 2\n10 PRINT 1");
    frame->program_text->_interpreter_last_loaded_text = "older";
    frame->_sync_program_from_editor();
    EXPECT_EQ(interpreter_lines(), (std::vector<long long>{0, 10, 20}));
    // The program no longer comes from the recorded text.
    EXPECT_FALSE(frame->program_text->_interpreter_last_loaded_text);

    // Baseline, flag and name are the hand-over's business no more than before.
    frame->program_text->current_program_filename = "x.bas";
    frame->program_text->_editor_last_saved_text = "base";
    frame->program_text->_editor_dirty = true;
    const size_t before = settle();
    set_editor("HELLO\nWORLD");
    frame->interpreter->scalar_vars.set("A", Value(1.0));
    frame->_sync_program_from_editor();
    EXPECT_TRUE(interpreter_lines().empty());
    EXPECT_TRUE(frame->interpreter->scalar_vars.empty()) << "reset";
    EXPECT_EQ(settle(), before) << "nothing is said";
    EXPECT_EQ(frame->program_text->current_program_filename, std::optional<std::string>("x.bas"));
    EXPECT_EQ(frame->program_text->_editor_last_saved_text, "base");
}

TEST_F(ProgramTextTest, AProgramTooLargeForTheMemoryIsSpokenAndLeavesNoProgram) {
    std::string text;
    for (int i = 1; i <= 800; ++i) text += std::to_string(i) + " REM " + std::string(90, 'X') + "\n";
    set_editor(text);
    frame->_sync_program_from_editor();
    EXPECT_TRUE(interpreter_lines().empty());
    ASSERT_TRUE(pump_until([&] {
        return said(
            "Critical error in sync_program_from_editor: Program is too large to fit into memory map at "
            "address 257.");
    }));
    EXPECT_NE(console().find("Critical error in sync_program_from_editor"), std::string::npos);
    EXPECT_EQ(editor_text(), text);
}

TEST_F(ProgramTextTest, ListWithAnEmptyInterpreterListsTheEditorsProgram) {
    set_editor("20 PRINT \"B\"\n10 PRINT \"A\"");
    ASSERT_TRUE(interpreter_lines().empty());
    type_command("LIST");
    ASSERT_TRUE(pump_until([&] { return console().find("10 PRINT \"A\"\n20 PRINT \"B\"") != std::string::npos; }));
    EXPECT_EQ(interpreter_lines(), (std::vector<long long>{10, 20}));
}

TEST_F(ProgramTextTest, ACommandWaitingForTheEditorsTextGivesUpWhenTheWindowCloses) {
    set_editor("10 PRINT 1");
    // The GUI thread does not run the hand-over's step: closing ends the
    // wait, and nothing is loaded.
    std::atomic<bool> returned{false};
    std::thread command([&] {
        frame->_sync_program_from_editor();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    frame->program_files().close();
    command.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(interpreter_lines().empty());
}

TEST_F(ProgramTextTest, AfterTheInterpreterTookAChangedLineRunUsesWhatTheEditorShows) {
    // A .bas program as its loader leaves it: the interpreter holds the
    // file's lines, the recorded text is the listing, the editor unmodified.
    const std::string listing = "10 PRINT \"OLD\"\n";
    frame->_load_parsed_bas_into_interpreter(numbered_program_lines(listing));
    set_editor(listing);
    frame->_mark_editor_saved_state();
    frame->program_text->_interpreter_last_loaded_text = listing;

    // The line changed, handed over by the switch to the interactive mode,
    // then changed back.
    frame->active_mode = std::string("editor");
    set_editor("10 PRINT \"NEW\"\n");
    frame->on_set_active_mode("conversational");
    EXPECT_EQ(frame->interpreter->program_lines_snapshot().at(10).to_text(), "10 PRINT \"NEW\"");
    set_editor(listing);
    EXPECT_FALSE(frame->program_text->_editor_dirty);

    frame->output_text->Clear();
    frame->run_program();
    ASSERT_TRUE(
        pump_until([&] { return console().find("OLD") != std::string::npos && !frame->interpreter_is_running; }));
    EXPECT_EQ(console().find("NEW"), std::string::npos);
}

TEST_F(ProgramTextTest, NewEmptiesTheEditorWhichCountsAsUnmodifiedAndUnnamed) {
    set_editor("10 PRINT 1");
    frame->program_text->current_program_filename = "game.bas";
    frame->program_text->current_program_path = "/somewhere/game.bas";
    frame->program_text->_interpreter_last_loaded_text = "10 PRINT 1";
    ASSERT_TRUE(frame->program_text->_editor_dirty);
    type_command("NEW");
    ASSERT_TRUE(pump_until([&] { return editor_text().empty(); }));
    EXPECT_FALSE(frame->program_text->_editor_dirty);
    EXPECT_EQ(frame->program_text->_editor_last_saved_text, "");
    EXPECT_FALSE(frame->program_text->current_program_filename);
    EXPECT_FALSE(frame->program_text->current_program_path);
    EXPECT_FALSE(frame->program_text->_interpreter_last_loaded_text);
}

// What a user does: a line typed in the editor, F6, LIST; a line typed in
// the interactive mode reaches the editor, which is then modified; NEW.
TEST_F(ProgramTextTest, TheEditorAndTheInteractiveModeShareOneProgram) {
    frame->active_mode = std::string("editor");
    frame->editor->SetFocus();
    frame->editor->WriteText("10 PRINT \"A\"");
    wxCommandEvent toggle;
    frame->on_toggle_window(toggle);
    EXPECT_EQ(frame->active_mode.load(), "conversational");
    type_command("LIST");
    ASSERT_TRUE(pump_until([&] { return said("10 PRINT \"A\""); }));

    type_command("20 PRINT \"B\"");
    ASSERT_TRUE(pump_until([&] { return editor_text() == "10 PRINT \"A\"\n20 PRINT \"B\""; }));
    EXPECT_TRUE(frame->program_text->_editor_dirty);
    EXPECT_FALSE(frame->program_text->_interpreter_last_loaded_text);

    type_command("NEW");
    ASSERT_TRUE(pump_until([&] { return editor_text().empty(); }));
    EXPECT_FALSE(frame->program_text->_editor_dirty);
}

}  // namespace
}  // namespace vontra
