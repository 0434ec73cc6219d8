// Saving programs in a real main window (English, the recording speech
// engine, a programs folder of the test's own): the two formats byte for
// byte, the tokenised save's rebuild, Save and Save as with the save dialog,
// where Save writes, failed and refused saves, the SAVE statement and F5.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "basic/bas_format.h"
#include "basic/interpreter.h"
#include "dialogs/accessible_message_dialog.h"
#include "editor/program_files.h"
#include "platform/clock.h"
#include "programs_folder_fixture.h"

namespace vontra {
namespace {

using testing::bas_bytes;
using testing::pump_until;
using testing::read_whole_file;

// The parser takes a path, not bytes, so the bytes go through a file in a temporary folder. The
// lines are returned by value and don't depend on that folder, which is gone when the function
// returns.
std::vector<VontraBasicLine> lines_of_bas(const std::string& bytes) {
    testing::TempDir dir;
    dir.write("p.bas", bytes);
    return parse_bas_file(dir.file("p.bas")).lines_list;
}

// Every line is written in its listed form and ended with a line feed, the last one too. Spacing
// that the listing normalises is invisible here: a file with PRINT"A" and one with PRINT "A" give
// the same text. Use raw_lines where the stored bytes matter.
std::string listing_of_bas(const std::string& bytes) {
    std::string listing;
    for (const VontraBasicLine& line : lines_of_bas(bytes)) listing += line.to_text() + "\n";
    return listing;
}

// Compares what the listing hides: the bytes each line was read with. The entries are optional, so
// a line without kept bytes also counts as a difference.
std::vector<std::optional<std::vector<std::uint8_t>>> raw_lines(const std::string& bytes) {
    std::vector<std::optional<std::vector<std::uint8_t>>> raw;
    for (const VontraBasicLine& line : lines_of_bas(bytes)) raw.push_back(line.raw_line);
    return raw;
}

class ProgramSavingTest : public testing::ProgramsFolderTest {
protected:
    std::string file(const std::string& name) const { return read_whole_file(folder / name); }
    // SetValue sends the text event, as typing does, so the modified flag follows. ChangeValue
    // would set the text silently and the checks of the flag would mean nothing.
    void set_editor(const std::string& text) { frame->editor->SetValue(wxString::FromUTF8(text)); }
    ProgramTextState& text_state() { return *frame->program_text; }
    // The program counts as read from `name` in the programs folder.
    void name_program(const std::string& name) {
        // Name and path are set together: the name is what the confirmation speaks, and alone it
        // can't tell sub/game.bas from a game.bas beside it.
        text_state().current_program_filename = name;
        text_state().current_program_path = folder / name;
    }
    // Searches everything spoken since the start of the test for one whole utterance, not a part
    // of one. For words that may have been said earlier, said_since is needed.
    bool said(const std::string& text) const {
        const auto words = spoken();
        return std::find(words.begin(), words.end(), text) != words.end();
    }
    // Looks only at what was spoken from index `from` on. Take the index before the action under
    // test, or a quick answer is missed.
    bool said_since(size_t from, const std::string& text) const {
        const auto words = spoken_since(from);
        return std::find(words.begin(), words.end(), text) != words.end();
    }
    bool load(const std::string& name) {
        // Counted before the command goes out, so that an "Interactive mode" from an earlier load
        // can't end the wait at once. The result is false when the mode isn't announced in time,
        // hence the ASSERT_TRUE around the calls.
        const size_t before = recording->speaks().size();
        frame->_handle_load_command(name);
        return pump_until([&] { return said_since(before, "Interactive mode"); });
    }
    // Every box is answered with its default; its message kept.
    std::vector<std::string> boxes;
    // The hook writes into boxes, so it must stay declared after it: members are built in order
    // and destroyed in reverse, and the vector then outlives the hook.
    AccessibleMessageDialog::ScopedTestHook answer_boxes{[this](AccessibleMessageDialog& box) {
        boxes.push_back(box.message());
        box.answer(box.default_id());
    }};
};

TEST_F(ProgramSavingTest, TheExtensionPicksTheFormatAndATextFileIsTheEditorsTextByteForByte) {
    // Chosen for what the formats treat differently: letters outside ASCII, a blank line in the
    // middle and no line break at the end.
    const std::string program = "10 PRINT \"Žluťoučký kůň\"\n20 REM ěščřžýáíé\n\n30 END";
    struct Case {
        std::string name;
        bool text;
    };
    // The comparison of the extension ignores case, as GAME.TXT shows, and everything that isn't
    // .txt is tokenised, prog.dat included.
    const Case cases[] = {{"cz.txt", true}, {"GAME.TXT", true}, {"prog.dat", false}, {"x.Bas", false}};
    set_editor(program);
    ASSERT_TRUE(text_state()._editor_dirty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame->program_files()._save_program_to_path(folder / c.name));
        EXPECT_FALSE(text_state()._editor_dirty);
        EXPECT_EQ(text_state()._editor_last_saved_text, program);
        if (c.text) {
            // Each line feed becomes CR LF, the blank line stays, and no line break is added after
            // 30 END.
            EXPECT_EQ(file(c.name),
                      "10 PRINT \"Žluťoučký kůň\"\r\n20 REM ěščřžýáíé\r\n\r\n30 END");
        } else {
            // The tokenised file holds numbered lines only, so the blank line between 20 and 30 is
            // gone from its listing.
            EXPECT_EQ(listing_of_bas(file(c.name)),
                      "10 PRINT \"Žluťoučký kůň\"\n20 REM ěščřžýáíé\n30 END\n");
            // The recorded text is the editor's own, blank line included, not the listing of the
            // file. It is compared with the editor's text later, so the listing would look like an
            // edit.
            EXPECT_EQ(text_state()._interpreter_last_loaded_text, program);
        }
    }
    // The text file reads back as the same, unmodified program.
    set_editor("10 REM other");
    // The editor was given another text first, so an equal text afterwards can only come from the
    // file. Its CR LF pairs arrive as plain line feeds again.
    ASSERT_TRUE(load("cz.txt"));
    EXPECT_EQ(editor_text(), program);
    EXPECT_FALSE(text_state()._editor_dirty);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramSavingTest, ATextWithoutNumberedLinesIsWrittenAsTextButNotTokenised) {
    set_editor("just words\nno numbers");
    const size_t before = recording->speaks().size();
    EXPECT_FALSE(frame->program_files()._save_program_to_path(folder / "words.bas"));
    EXPECT_FALSE(std::filesystem::exists(folder / "words.bas"));
    EXPECT_TRUE(text_state()._editor_dirty);
    // "Ready" is spoken after the message, so once it is there the message can be checked without
    // a second wait.
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Ready"); }));
    EXPECT_TRUE(said_since(before, "Nothing to save to .bas: No numbered lines found in the editor."));

    EXPECT_TRUE(frame->program_files()._save_program_to_path(folder / "words.txt"));
    // The text format needs no line numbers; the same words that .bas refused are written with CR
    // LF between them.
    EXPECT_EQ(file("words.txt"), "just words\r\nno numbers");
    EXPECT_FALSE(text_state()._editor_dirty);
}

TEST_F(ProgramSavingTest, AnUneditedBasFileIsSavedFromTheInterpreterAndAnEditedOneIsRebuilt) {
    // The program's lines keep the bytes they were read with (the listing
    // typed back in would put a blank after PRINT).
    const std::string original = bas_bytes("10 PRINT\"A\"\n20 REM SAME");
    write("same.bas", original);
    ASSERT_TRUE(load("same"));
    // The variable is a marker. Rebuilding the interpreter's program clears the variables, so A
    // still being there after the save proves that the program was written as it stood.
    frame->interpreter->scalar_vars.set("A", Value(7.0));
    ASSERT_TRUE(frame->program_files()._save_program_to_path(folder / "copy.bas"));
    EXPECT_EQ(raw_lines(file("copy.bas")), raw_lines(original));
    EXPECT_FALSE(frame->interpreter->scalar_vars.empty()) << "not rebuilt";

    set_editor(editor_text() + "30 END\n");
    ASSERT_TRUE(frame->program_files()._save_program_to_path(folder / "copy.bas"));
    EXPECT_EQ(listing_of_bas(file("copy.bas")), "10 PRINT \"A\"\n20 REM SAME\n30 END\n");
    EXPECT_TRUE(frame->interpreter->scalar_vars.empty()) << "rebuilt";
    EXPECT_EQ(text_state()._interpreter_last_loaded_text, editor_text());
}

TEST_F(ProgramSavingTest, MissingFoldersAreMadeAndFailuresKeepTheOldFileAndTheFlag) {
    set_editor("10 PRINT 1");
    // Neither a nor a/b exists, so more than one level has to be made.
    ASSERT_TRUE(frame->program_files()._save_program_to_path(folder / "a/b/deep.bas"));
    EXPECT_EQ(listing_of_bas(file("a/b/deep.bas")), "10 PRINT 1\n");

    struct Case {
        std::string name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        // A file that nobody may write is refused, also for root.
        {"locked.bas",
         [&] {
             write("locked.bas", "old bytes");
             std::filesystem::permissions(folder / "locked.bas", std::filesystem::perms::owner_read);
         }},
        {"locked.txt",
         [&] {
             write("locked.txt", "old bytes");
             std::filesystem::permissions(folder / "locked.txt", std::filesystem::perms::owner_read);
         }},
        // A file stands where the folder would be made.
        {"plain/x.bas", [&] { write("plain", "old bytes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each obstacle is set up just before its own save, and the text is set after it so that
        // every round starts modified.
        c.prepare();
        set_editor("10 PRINT \"NEW\"");
        // Still "10 PRINT 1" from the save that worked; a failed save must not move it, or the
        // unsaved text would count as saved.
        const std::string baseline = text_state()._editor_last_saved_text;
        const auto last_loaded = text_state()._interpreter_last_loaded_text;
        boxes.clear();
        EXPECT_FALSE(frame->program_files()._save_program_to_path(folder / c.name));
        ASSERT_EQ(boxes.size(), 1u);
        // Position 0 means that the message starts with these words; the rest depends on the
        // system's error text.
        EXPECT_EQ(boxes[0].find("ERROR saving file: "), 0u) << boxes[0];
        EXPECT_TRUE(said("Error. " + boxes[0] + ". Press Enter."));
        EXPECT_TRUE(text_state()._editor_dirty);
        EXPECT_EQ(text_state()._editor_last_saved_text, baseline);
        // For plain/x.bas the old bytes are in plain itself, the file standing in the folder's
        // place. In the other cases the target is the file to check.
        const std::string kept = c.name.starts_with("plain") ? "plain" : c.name;
        EXPECT_EQ(file(kept), "old bytes");
    }
}

TEST_F(ProgramSavingTest, AFailedRebuildLeavesNoTextThatTheInterpreterIsThoughtToHold) {
    // The program came from a.bas; the edit is saved, the write fails, and
    // the edit is undone: RUN must not take the interpreter's program (the
    // edit) for the one in the editor.
    write("a.bas", bas_bytes("10 PRINT \"A\""));
    ASSERT_TRUE(load("a"));
    const std::string loaded = editor_text();
    write("locked.bas", "old");
    std::filesystem::permissions(folder / "locked.bas", std::filesystem::perms::owner_read);
    set_editor("10 PRINT \"EDIT\"");
    // The interpreter is rebuilt from the edit before the file is written, so after this failure
    // it holds "EDIT" while the disk has the old bytes.
    EXPECT_FALSE(frame->program_files()._save_program_to_path(folder / "locked.bas"));
    set_editor(loaded);
    // An empty optional passes as well: what matters is only that the record doesn't match the
    // restored text.
    EXPECT_NE(text_state()._interpreter_last_loaded_text, loaded);
}

TEST_F(ProgramSavingTest, SaveAsNamesTheProgramOnlyOnceWrittenAndSaveWritesBackWhereItCameFrom) {
    set_editor("10 PRINT \"ONE\"");
    frame->active_mode = std::string("editor");
    // No name yet: Save asks, and a failed write leaves the program unnamed.
    write("locked.bas", "old");
    std::filesystem::permissions(folder / "locked.bas", std::filesystem::perms::owner_read);
    answer_save_dialog("locked");
    // The overwrite question is answered with Yes, the error box with OK.
    AccessibleMessageDialog::ScopedTestHook yes{[this](AccessibleMessageDialog& box) {
        boxes.push_back(box.message());
        box.answer(box.has_button(wxID_YES) ? wxID_YES : box.default_id());
    }};
    frame->program_files().on_save_program();
    EXPECT_EQ(dialogs_shown, 1);
    // As the program is still unnamed, the next Save has to ask again, which the count of 2 below
    // relies on.
    EXPECT_EQ(text_state().current_program_filename, std::nullopt);
    EXPECT_TRUE(text_state()._editor_dirty);

    // Into a sub-folder: the confirmation names the base name, then the mode.
    size_t before = recording->speaks().size();
    answer_save_dialog("sub/game");
    frame->program_files().on_save_program();
    EXPECT_EQ(dialogs_shown, 2);
    EXPECT_FALSE(text_state()._editor_dirty);
    EXPECT_EQ(text_state().current_program_filename, std::optional<std::string>("game.bas"));
    EXPECT_EQ(listing_of_bas(file("sub/game.bas")), "10 PRINT \"ONE\"\n");
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Editor mode"); }));
    // The last utterance is the mode, so the confirmation is the one before it. The wait above
    // makes sure that both have arrived.
    EXPECT_EQ(spoken_since(before).end()[-2], "Program saved to 'game.bas'.");

    // Save writes back to sub/game.bas without asking, also after the
    // programs folder has changed, and never to a game.bas beside it.
    write("game.bas", "other game");
    // If Save put the name and the current programs folder together, the file would now land in
    // elsewhere.
    frame->programs_folder = home.path() / "elsewhere";
    set_editor("10 PRINT \"TWO\"");
    before = recording->speaks().size();
    frame->program_files().on_save_program();
    EXPECT_EQ(dialogs_shown, 2);
    EXPECT_EQ(listing_of_bas(file("sub/game.bas")), "10 PRINT \"TWO\"\n");
    EXPECT_EQ(file("game.bas"), "other game");
    EXPECT_FALSE(std::filesystem::exists(home.path() / "elsewhere/game.bas"));
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Program saved to 'game.bas'."); }));

    // And after LOAD "sub/x" to that file.
    frame->programs_folder = folder;
    write("sub/x.txt", "10 PRINT \"X\"\r\n");
    ASSERT_TRUE(load("sub/x.txt"));
    set_editor("10 PRINT \"Y\"\n");
    frame->program_files().on_save_program();
    // The name came from LOAD this time, not from a dialog, and the text format is kept: the line
    // feed is written as CR LF.
    EXPECT_EQ(file("sub/x.txt"), "10 PRINT \"Y\"\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
}

TEST_F(ProgramSavingTest, ACancelledSaveAsSaysCancelledThenTheModeAndChangesNothing) {
    set_editor("10 PRINT 1");
    name_program("kept.bas");
    frame->active_mode = std::string("conversational");
    const size_t before = recording->speaks().size();
    // No value stands for a dialog closed without a name.
    answer_save_dialog(std::nullopt);
    frame->program_files().on_save_program_as();
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Interactive mode"); }));
    const auto words = spoken_since(before);
    EXPECT_EQ(*std::find(words.begin(), words.end(), "Cancelled"), "Cancelled");
    EXPECT_EQ(words.back(), "Interactive mode");
    EXPECT_TRUE(text_state()._editor_dirty);
    EXPECT_EQ(text_state().current_program_filename, std::optional<std::string>("kept.bas"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ProgramSavingTest, SavesAreRefusedWhileAProgramRuns) {
    set_editor("10 PRINT 1");
    name_program("x.bas");
    // Only the flag is set; no program has to run for the refusal.
    frame->interpreter_is_running = true;
    const size_t before = recording->speaks().size();
    frame->program_files().on_save_program();
    frame->program_files().on_save_program_as();
    // Two refusals are expected, one from each call. The comparison after the wait is with the
    // full list, so a third utterance or a different one fails.
    ASSERT_TRUE(pump_until([&] { return spoken_since(before).size() >= 2; }));
    EXPECT_EQ(spoken_since(before),
              (std::vector<std::string>(2, "A program cannot be saved while a program is running.")));
    frame->interpreter_is_running = false;
    EXPECT_EQ(dialogs_shown, 0);

    // A typed command holds the interpreter: a tokenised save does not wait
    // for it on the GUI thread.
    std::unique_lock<std::mutex> command(frame->interactive_state->interpreter_command_lock);
    // This thread holds the lock itself, so a save that waited for it would hang the test here.
    EXPECT_FALSE(frame->program_files()._save_program_to_path(folder / "x.bas"));
    command.unlock();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(text_state()._editor_dirty);
}

TEST_F(ProgramSavingTest, TheSaveStatementMarksTheEditorSavedAndKeepsTheName) {
    set_editor("10 PRINT \"S\"");
    // The name differs from the one in the statement, so that a rename by SAVE would show.
    text_state().current_program_filename = "menu.bas";
    frame->input_field->SetValue("SAVE \"typed\"");
    frame->_hand_over_input_line();
    // The typed line is carried out by the command loop, not inside the call above, so the cleared
    // flag is the sign that the save is done.
    ASSERT_TRUE(pump_until([&] { return !text_state()._editor_dirty; }));
    EXPECT_EQ(listing_of_bas(file("typed.bas")), "10 PRINT \"S\"\n");
    EXPECT_EQ(text_state().current_program_filename, std::optional<std::string>("menu.bas"));
}

TEST_F(ProgramSavingTest, F5TypesTheSaveCommandOnlyInTheInteractiveMode) {
    auto template_typed = [&] {
        frame->input_field->Clear();
        const size_t before = recording->speaks().size();
        frame->program_files().on_save_file_template();
        // Nothing is expected in three of the four calls, so there is no event to wait for; a
        // fixed time gives a wrong announcement the chance to appear.
        testing::pump_for(std::chrono::milliseconds(50));
        return std::make_pair(frame->input_field->GetValue().utf8_string(), spoken_since(before));
    };
    // Default-built, it is an empty input line and no speech, the result wherever F5 must do
    // nothing.
    const std::pair<std::string, std::vector<std::string>> nothing;
    frame->active_mode = std::string("editor");
    EXPECT_EQ(template_typed(), nothing);
    frame->active_mode = std::string("conversational");
    frame->interpreter_is_running = true;
    EXPECT_EQ(template_typed(), nothing);
    frame->interpreter_is_running = false;
    frame->virtual_screen_active = true;
    EXPECT_EQ(template_typed(), nothing);
    frame->virtual_screen_active = false;
    const auto [typed, words] = template_typed();
    EXPECT_EQ(typed, "SAVE \"\"");
    // SAVE, the blank and the first quote are 6 characters, so the cursor stands between the
    // quotes, ready for the name.
    EXPECT_EQ(frame->input_field->GetInsertionPoint(), 6);
    EXPECT_EQ(wxWindow::FindFocus(), frame->input_field);
    ASSERT_TRUE(pump_until([&] { return said("Save? Enter file name"); }));
}

TEST_F(ProgramSavingTest, ByRealKeysCtrlSAsksForTheNameOnceAndThenSavesWithoutAsking) {
    // The simulated keys go to whichever window has the focus, so the focus is checked before
    // typing on.
    wxUIActionSimulator().Char(WXK_F6);
    ASSERT_TRUE(pump_until([&] { return said("Editor mode") && wxWindow::FindFocus() == frame->editor; }));
    set_editor("10 PRINT \"HI\"\n20 END");
    size_t before = recording->speaks().size();
    // Inside the dialog's modal loop: the name typed and Enter, for real.
    when_open = std::make_unique<WhenSaveDialogOpen>([&](SaveProgramDialog& dialog) {
        ++dialogs_shown;
        EXPECT_TRUE(pump_until([&] { return said_since(before, "Save program. Enter filename and press Enter."); }));
        // The window system may give the focus late, so each round asks for it again until the
        // name field has it. Text typed earlier would go elsewhere.
        EXPECT_TRUE(pump_until([&] {
            if (wxWindow::FindFocus() == dialog.txt_filename) return true;
            dialog.Raise();
            dialog.txt_filename->SetFocus();
            return false;
        }));
        wxUIActionSimulator().Text("game");
        EXPECT_TRUE(pump_until([&] { return dialog.txt_filename->GetValue() == "game"; }));
        wxUIActionSimulator().Char(WXK_RETURN);
        // If Enter didn't close the dialog, it is ended here; otherwise its modal loop would never
        // return and the test would hang.
        if (!pump_until([&] { return !dialog.IsModal(); })) dialog.EndModal(wxID_CANCEL);
    });
    wxUIActionSimulator().Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Editor mode"); }));
    auto words = spoken_since(before);
    EXPECT_EQ(words.end()[-2], "Program saved to 'game.bas'.");
    EXPECT_EQ(dialogs_shown, 1);

    set_editor(editor_text() + "\n30 PRINT \"MORE\"");
    // The dialog had the focus in between, and Ctrl+S has to reach the editor.
    ASSERT_TRUE(focus(frame->editor));
    before = recording->speaks().size();
    wxUIActionSimulator().Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Editor mode"); }));
    EXPECT_TRUE(said_since(before, "Program saved to 'game.bas'."));
    EXPECT_EQ(dialogs_shown, 1);
    set_editor("");
    ASSERT_TRUE(load("game"));
    // The reloaded text is the file's listing, so it ends with a line feed that the saved text
    // didn't have.
    EXPECT_EQ(editor_text(), "10 PRINT \"HI\"\n20 END\n30 PRINT \"MORE\"\n");
}

// The confirmation's 50 ms, in virtual time.
class SaveConfirmationTest : public ProgramSavingTest {
protected:
    // Declared before virtual_time, which is initialised from it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time{clock};
};

TEST_F(SaveConfirmationTest, TheConfirmationFollows50MsAfterTheWriteThenTheMode) {
    set_editor("10 PRINT 1");
    name_program("late.bas");
    frame->active_mode = std::string("editor");
    const size_t before = recording->speaks().size();
    frame->program_files().on_save_program();
    // The file is there as soon as the call returns; only the speech is delayed.
    EXPECT_TRUE(std::filesystem::exists(folder / "late.bas"));
    clock->advance(std::chrono::milliseconds(49));
    // The virtual clock stands at 49 ms while 100 ms of real time pass, so a delay measured in
    // real time would be caught here.
    testing::pump_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(said_since(before, "Program saved to 'late.bas'."));
    // 49 + 1 reaches the 50 ms exactly.
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Editor mode"); }));
    EXPECT_EQ(spoken_since(before), (std::vector<std::string>{"Program saved to 'late.bas'.", "Editor mode"}));
}

}  // namespace
}  // namespace vontra
