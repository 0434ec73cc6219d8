// The spoken caret, the spoken selection and the clipboard and block
// commands of the program editor, in a real main window (English, the
// recording speech engine, the sound worker stopped so that the cues stay
// on sound_queue for the test to read).
#include <wx/textctrl.h>

#include "editor/program_editor.h"
#include "input/input_window.h"
#include "support/fake_clipboard.h"

namespace vontra {
namespace {

using testing::pump_until;

const std::vector<std::string> EDGE_CLICKS = {"CLICK:2", "CLICK:2"};
const std::vector<std::string> LINE_BREAK = {"SOUND:123/155/185/150/2"};
const std::vector<std::string> NONE;

class EditorSpeechTest : public testing::InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        if (IsSkipped()) return;
        frame->active_mode = std::string("editor");
    }
    ProgramEditor& editor() { return frame->program_editor(); }
    void set_text(const std::string& text, long caret = 0) {
        frame->editor->SetValue(wxString::FromUTF8(text));
        frame->editor->SetInsertionPoint(caret);
    }
    std::string text() const { return frame->editor->GetValue().utf8_string(); }
    // Runs `announce` and returns what it said (the words of one Speak, or
    // nothing) and the sounds it queued.
    std::pair<std::vector<std::string>, std::vector<std::string>> heard_from(const std::function<void()>& announce) {
        const size_t before = recording->speaks().size();
        sounds();
        announce();
        pump_until([&] { return frame->tts_queue->empty() && recording->speaks().size() > before; },
                   std::chrono::milliseconds(300));
        return {spoken_since(before), sounds()};
    }
    std::string said_by(const std::function<void()>& command) {
        const auto [words, cues] = heard_from(command);
        return words.empty() ? "" : words.back();
    }
};

TEST_F(EditorSpeechTest, TheCharacterAtTheCaret) {
    struct Case {
        long caret;
        std::vector<std::string> said;
        std::vector<std::string> cues;
    };
    // "10 PRINT A$" then a line break, "B" and the end of the text.
    const Case cases[] = {
        {0, {"1"}, NONE},     {2, {"space"}, NONE},  {9, {"A"}, NONE},
        {11, {}, LINE_BREAK}, {13, {}, EDGE_CLICKS},  // the end, also past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        set_text("10 PRINT A$\nB", c.caret);
        const auto [words, cues] = heard_from([&] { editor()._announce_editor_char_at_cursor(); });
        EXPECT_EQ(words, c.said);
        EXPECT_EQ(cues, c.cues);
    }

    // A line's last character: its spoken form, then the click once spoken.
    set_text("10 PRINT A$\nB", 10);
    editor()._announce_editor_char_at_cursor();
    ASSERT_TRUE(pump_until([&] { return !sounds().empty(); }));
    EXPECT_EQ(spoken().back(), "dollar");
    set_text("10 PRINT A$\nB", 12);
    editor()._announce_editor_char_at_cursor();
    ASSERT_TRUE(pump_until([&] { return sounds() == std::vector<std::string>{"CLICK:2"}; }));

    // No click once the caret has moved on, or another character was said.
    set_text("10 PRINT A$\nB", 10);
    editor()._announce_editor_char_at_cursor();
    frame->editor->SetInsertionPoint(9);
    set_text("10 PRINT A$\nB", 10);
    editor()._announce_editor_char_at_cursor();
    frame->editor->SetInsertionPoint(0);
    editor()._announce_editor_char_at_cursor();
    ASSERT_TRUE(pump_until([&] { return spoken().back() == "1" && frame->tts_queue->empty(); }));
    testing::pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sounds(), NONE);
}

TEST_F(EditorSpeechTest, TheWordAtTheCaretIsReadForward) {
    struct Case {
        long caret;
        std::vector<std::string> said;
        std::vector<std::string> cues;
    };
    // "10 PRINT A1$ ; B", then "žluť\tX" and the end.
    const Case cases[] = {
        {0, {"10"}, NONE},      {3, {"PRINT"}, NONE},  {5, {"INT"}, NONE},        {9, {"A1"}, NONE},
        {11, {"dollar"}, NONE}, {8, {"space"}, NONE},  {13, {"semicolon"}, NONE}, {16, {}, LINE_BREAK},
        {17, {"žluť"}, NONE},   {21, {"space"}, NONE}, {23, {}, EDGE_CLICKS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        set_text("10 PRINT A1$ ; B\nžluť\tX", c.caret);
        const auto [words, cues] = heard_from([&] { editor()._announce_editor_word_at_cursor(); });
        EXPECT_EQ(words, c.said);
        EXPECT_EQ(cues, c.cues);
    }
}

TEST_F(EditorSpeechTest, TheCurrentLineIsTheCaretsRowAndBlankWhenItHoldsNothing) {
    const std::string program = "10 PRINT 1\n   \n\n20 END";
    const std::pair<long, std::string> cases[] = {
        {0, "10 PRINT 1"}, {10, "10 PRINT 1"}, {12, "Blank"}, {15, "Blank"}, {18, "20 END"}};
    for (const auto& [caret, line] : cases) {
        SCOPED_TRACE(caret);
        set_text(program, caret);
        EXPECT_EQ(said_by([&] { editor()._announce_editor_current_line(); }), line);
    }
    // A line longer than the window is one row: the editor does not wrap.
    const std::string long_line = "10 PRINT \"" + std::string(250, 'x') + "\"";
    set_text(long_line + "\n20 END", 200);
    EXPECT_EQ(said_by([&] { editor()._announce_editor_current_line(); }), long_line);
    EXPECT_EQ(frame->editor->GetNumberOfLines(), 2);
}

TEST_F(EditorSpeechTest, TheSelectionIsSpokenByWhatChanged) {
    const std::string hundred(100, 'a');
    const std::string long_text = std::string(10, 'b') + hundred + std::string(150, 'c') + "\nEND";
    struct Step {
        long from, to;
        std::string said;  // "" for nothing
    };
    const std::vector<std::vector<Step>> sequences = {
        // 100 characters are spoken whole, 101 by their count.
        {{10, 110, hundred + " selected."}, {10, 10, hundred + " unselected."}},
        {{10, 111, "101 characters selected."}},
        // A growth of 150 is spoken whole, however long.
        {{10, 110, hundred + " selected."}, {10, 260, std::string(150, 'c') + " selected."}},
        // One character by its spoken form; the start moving in.
        {{9, 10, "b selected."}, {9, 11, "a selected."}, {10, 11, "b not selected."}, {10, 10, "a unselected."}},
        // The end moving in; nothing changes: nothing said.
        {{0, 12, "bbbbbbbbbbaa selected."}, {0, 11, "a not selected."}, {0, 11, ""}},
        // A range that reaches the end of the text.
        {{260, 264, "\nEND selected."}},
    };
    for (const auto& steps : sequences) {
        set_text(long_text);
        editor().last_selection_from = editor().last_selection_to = -1;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::to_string(step.from) + "-" + std::to_string(step.to));
            frame->editor->SetSelection(step.from, step.to);
            EXPECT_EQ(said_by([&] { editor()._handle_editor_selection_change(); }), step.said);
        }
    }
}

class EditorCommandsTest : public EditorSpeechTest {
protected:
    testing::FakeClipboard clipboard;
    ScopedTextClipboard uses_it{clipboard};
};

TEST_F(EditorCommandsTest, CutAndCopyTellTheTextOrItsLength) {
    const std::string hundred(100, 'x');
    set_text("10 REM " + hundred + "y");
    frame->editor->SetSelection(7, 107);
    EXPECT_EQ(said_by([&] { editor().on_copy(); }), "Copied, " + hundred);
    EXPECT_EQ(clipboard.held, hundred);
    frame->editor->SetSelection(7, 108);
    EXPECT_EQ(said_by([&] { editor().on_copy(); }), "Copied, 101 characters.");
    editor().selection_start = 3;
    editor().selection_end = 5;
    EXPECT_EQ(said_by([&] { editor().on_cut(); }), "Cut 101 characters.");
    EXPECT_EQ(text(), "10 REM ");
    EXPECT_EQ(clipboard.held, hundred + "y");
    EXPECT_FALSE(editor().selection_start);
    EXPECT_FALSE(editor().selection_end);
    set_text("10 PRINT 1");
    frame->editor->SetSelection(3, 8);
    EXPECT_EQ(said_by([&] { editor().on_cut(); }), "Cut, PRINT");
    EXPECT_EQ(text(), "10  1");

    // Nothing selected: nothing done, nothing said.
    clipboard.held = "kept";
    EXPECT_EQ(said_by([&] { editor().on_cut(); }), "");
    EXPECT_EQ(said_by([&] { editor().on_copy(); }), "");
    EXPECT_EQ(clipboard.held, "kept");
}

TEST_F(EditorCommandsTest, AClipboardThatFailsKeepsTheTextAndSaysSo) {
    clipboard.fails = true;
    set_text("10 PRINT 1");
    editor().selection_start = 3;
    frame->editor->SetSelection(3, 8);
    EXPECT_EQ(said_by([&] { editor().on_cut(); }), "Clipboard not available.");
    EXPECT_EQ(text(), "10 PRINT 1");
    EXPECT_EQ(editor().selection_start, std::optional<long>(3));
    EXPECT_EQ(said_by([&] { editor().on_copy(); }), "Clipboard not available.");
    // Paste from a clipboard that fails, or holds no text: nothing at all.
    frame->editor->SetInsertionPoint(0);
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "");
    clipboard.fails = false;
    clipboard.held.reset();
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "");
    EXPECT_EQ(text(), "10 PRINT 1");
}

TEST_F(EditorCommandsTest, PasteInsertsAtTheCaretWithLineFeedsForEveryLineBreak) {
    set_text("10 END", 0);
    clipboard.held = "1 A\r\n2 B\r3 C\n";
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "Pasted, 1 A\n2 B\n3 C\n");
    EXPECT_EQ(text(), "1 A\n2 B\n3 C\n10 END");
    EXPECT_EQ(frame->editor->GetNumberOfLines(), 4);
    EXPECT_EQ(frame->editor->GetInsertionPoint(), 12);
    clipboard.held = std::string(101, 'p');
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "Pasted, 101 characters.");
    clipboard.held = "";
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "Pasted, ");
}

TEST_F(EditorCommandsTest, SelectAllAndSpeakSelectedText) {
    set_text("");
    EXPECT_EQ(said_by([&] { editor().on_select_all(); }), "Selected ");
    EXPECT_EQ(said_by([&] { editor().on_read_selection(); }), "No text selected.");
    const std::string long_text(500, 'z');
    set_text(long_text);
    editor().selection_start = 1;
    EXPECT_EQ(said_by([&] { editor().on_select_all(); }), "Selected 500 characters.");
    EXPECT_EQ(said_by([&] { editor().on_read_selection(); }), long_text);
    EXPECT_EQ(editor().selection_start, std::optional<long>(1));
}

TEST_F(EditorCommandsTest, TheBlockIsMarkedInEitherDirectionAndTheMarksStay) {
    set_text(std::string(60, 'q'));
    EXPECT_EQ(said_by([&] { editor().on_block_end(); }), "Please set the block start using F12 first.");
    frame->editor->SetInsertionPoint(50);
    EXPECT_EQ(said_by([&] { editor().on_block_start(); }), "Block start.");
    frame->editor->SetInsertionPoint(20);
    EXPECT_EQ(said_by([&] { editor().on_block_end(); }), "Block end, 30 characters selected.");
    long from = 0, to = 0;
    frame->editor->GetSelection(&from, &to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(20L, 50L));
    EXPECT_EQ(editor().selection_start, std::optional<long>(50));
    EXPECT_EQ(editor().selection_end, std::optional<long>(20));

    // Copy, paste and select all keep both marks; a further Block end
    // selects from the same start to the caret.
    clipboard.held = "";
    editor().on_copy();
    editor().on_paste();
    editor().on_select_all();
    frame->editor->SetInsertionPoint(55);
    EXPECT_EQ(said_by([&] { editor().on_block_end(); }), "Block end, 5 characters selected.");
    // Block start forgets the end mark; a block of nothing selects nothing.
    editor().on_block_start();
    EXPECT_FALSE(editor().selection_end);
    EXPECT_EQ(said_by([&] { editor().on_block_end(); }), "Block end, 0 characters selected.");
    // After a cut Block end asks for the start again.
    frame->editor->SetSelection(0, 3);
    editor().on_cut();
    EXPECT_EQ(said_by([&] { editor().on_block_end(); }), "Please set the block start using F12 first.");
}

// The toolkit's own clipboard, read back in the same process (the test's
// X server has no clipboard manager).
TEST_F(EditorSpeechTest, CopyAndPasteThroughTheToolkitsClipboard) {
    set_text("10 PRINT \"Ž\"\n20 END");
    frame->editor->SetSelection(0, 13);
    EXPECT_EQ(said_by([&] { editor().on_copy(); }), "Copied, 10 PRINT \"Ž\"\n");
    frame->editor->SetInsertionPoint(frame->editor->GetLastPosition());
    frame->editor->WriteText("\n");
    EXPECT_EQ(said_by([&] { editor().on_paste(); }), "Pasted, 10 PRINT \"Ž\"\n");
    EXPECT_EQ(text(), "10 PRINT \"Ž\"\n20 END\n10 PRINT \"Ž\"\n");
}

}  // namespace
}  // namespace vontra
