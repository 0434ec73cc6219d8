// Opening downloaded catalog programs in a real main window: the three
// loaders with their messages, errors and state, the run after the load,
// the save prompt before unsaved work is replaced, and a download that
// meets a running program.
#include <wx/textctrl.h>

#include <fstream>

#include "basic/interpreter.h"
#include "catalog/catalog_controller.h"
#include "dialogs/accessible_message_dialog.h"
#include "input/input_window.h"
#include "support/bas_bytes.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::bas_bytes;
using testing::pump_until;

// 10 PRINT "A" and 20 PRINT "B" with both strings left open.
std::string bas_with_two_open_strings() {
    std::string bytes = bas_bytes("10 PRINT \"A\"\n20 PRINT \"B\"\n");
    for (const char* closed : {"\"A\"", "\"B\""}) {
        const auto at = bytes.find(closed);
        EXPECT_NE(at, std::string::npos);
        bytes[at + 2] = 'X';
    }
    return bytes;
}

// Gives files straight to the catalog's loaders, without a download over the network. The console
// starts with the word "before", so that a test can tell a cleared console from one that was kept.
class CatalogLoadersTest : public testing::InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        if (IsSkipped()) return;
        frame->output_text->SetValue("before\n");
    }
    std::filesystem::path download(const std::string& name, const std::string& bytes) {
        const auto path = home.path() / name;
        // Binary mode keeps CR and LF as the test wrote them, and the temporary stream is closed
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void open(ProgramLoader loader, const std::filesystem::path& file) {
        frame->catalog_controller().loaders().open_downloaded(loader, file);
    }
    // What was said since `from`, up to and including `last` (waited for).
    std::vector<std::string> said_until(size_t from, const std::string& last) {
        // The lambda runs only when the check fails, as the streamed message is not evaluated
        // otherwise; it then lists what was really said.
        EXPECT_TRUE(heard_since(from, last)) << last << " after: " << [&] {
            std::string all;
            for (size_t i = from; i < spoken().size(); ++i) all += "[" + spoken()[i] + "] ";
            return all;
        }();
        // The extra time lets a repeated message still arrive, so that a count of 1 means spoken
        // once and not merely spoken once so far.
        pump_for(100ms);
        // Both iterators must come from one container, so the words are copied once before the
        // tail is cut out.
        const auto all = spoken();
        return {all.begin() + static_cast<long>(from), all.end()};
    }
    std::string editor_text() const { return frame->editor->GetValue().utf8_string(); }
    size_t count(const std::vector<std::string>& words, const std::string& w) const {
        return static_cast<size_t>(std::count(words.begin(), words.end(), w));
    }
};

TEST_F(CatalogLoadersTest, ACleanBasFileFillsTheEditorAsASavedUnnamedProgram) {
    // An old name is put in place so that the check for no name below shows that loading removed
    // it.
    frame->program_text->current_program_filename = "old.bas";
    const auto file = download("vontra_db_1.bas", bas_bytes("10 PRINT \"A\"\n20 GOTO 10\n"));
    const size_t from = spoken().size();
    open(ProgramLoader::bas, file);
    const auto said = said_until(from, "Interactive mode");
    EXPECT_EQ(count(said, "Program loaded from catalog successfully."), 1u);
    // std::find gives the first match, so comparing the two positions proves that the message came
    // before the mode.
    EXPECT_LT(std::find(said.begin(), said.end(), "Program loaded from catalog successfully.") - said.begin(),
              std::find(said.begin(), said.end(), "Interactive mode") - said.begin());
    EXPECT_EQ(editor_text(), "10 PRINT \"A\"\n20 GOTO 10\n");
    EXPECT_EQ(frame->output_text->GetValue().Find("before"), wxNOT_FOUND) << "the console is cleared";
    EXPECT_FALSE(frame->current_program_filename);
    EXPECT_EQ(frame->program_text->_editor_last_saved_text, editor_text());
    EXPECT_FALSE(frame->program_text->_editor_dirty);
    EXPECT_EQ(frame->program_text->_interpreter_last_loaded_text, editor_text());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(CatalogLoadersTest, ParseErrorsAreReadOutOnceEachBeforeTheModeOrTheRun) {
    struct Case {
        bool suppress, run_after;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        // Both settings are written in each round, because the cases share one window and would
        // inherit the values of the case before.
        frame->settings.set("suppress_load_errors_after_loading", c.suppress);
        frame->settings.set("run_after_open_from_catalog", c.run_after);
        frame->output_text->SetValue("before\n");
        const size_t from = spoken().size();
        open(ProgramLoader::bas, download("vontra_db_2.bas", bas_with_two_open_strings()));
        // With a run after the load, the last thing to wait for is the program's output and not
        // the mode, which must then not be spoken at all.
        const std::string end = c.run_after ? "AX" : "Interactive mode";
        const auto said = said_until(from, end);
        const std::string e10 = "Error on line 10: Unterminated string.", e20 = "Error on line 20: Unterminated string.";
        const std::string console = frame->output_text->GetValue().utf8_string();
        if (c.suppress) {
            EXPECT_EQ(count(said, "Program loaded from catalog."), 1u);
            EXPECT_EQ(count(said, e10), 0u);
            EXPECT_EQ(console.find(" - "), std::string::npos) << console;
        } else {
            const auto at = [&](const std::string& w) { return std::find(said.begin(), said.end(), w) - said.begin(); };
            EXPECT_EQ(count(said, "Program loaded from catalog with 2 error(s):"), 1u);
            EXPECT_EQ(count(said, e10), 1u) << "spoken once, not again as a console line";
            EXPECT_EQ(count(said, e20), 1u);
            EXPECT_EQ(count(said, " - " + e10), 0u);
            EXPECT_LT(at("Program loaded from catalog with 2 error(s):"), at(e10));
            EXPECT_LT(at(e10), at(e20));
            EXPECT_LT(at(e20), at(end));
            // (A run clears the console.)
            if (!c.run_after) {
                EXPECT_NE(console.find(" - " + e10 + "\n - " + e20), std::string::npos) << console;
            }
        }
        if (c.run_after) {
            EXPECT_EQ(count(said, "Interactive mode"), 0u);
            // The run has to be over before the fixture takes the window down.
            pump_until([&] { return !frame->interpreter_is_running; });
            settle();
        }
    }
}

TEST_F(CatalogLoadersTest, AWebPageServedAsBasEmptiesTheEditorAndARunIsThenRefused) {
    frame->editor->SetValue("10 PRINT 1\n");
    // Marks the text as saved, so that no save prompt comes before the load.
    frame->_mark_editor_saved_state();
    frame->settings.set("run_after_open_from_catalog", true);
    const size_t from = spoken().size();
    open(ProgramLoader::bas, download("vontra_db_3.bas", "<html><body>Moved</body></html>"));
    // Waits with a search of its own because only the beginning of the refusal is compared,
    // whereas said_until is given a whole text.
    ASSERT_TRUE(pump_until([&] {
        const auto all = spoken();
        return std::any_of(all.begin() + static_cast<long>(from), all.end(),
                           [](const std::string& w) { return w.rfind("Program is empty.", 0) == 0; });
    }));
    const auto said = spoken();
    EXPECT_EQ(count(said, "Program loaded from catalog with 1 error(s):"), 1u);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& w) {
        return w.find("not a valid Vontra BASIC file") != std::string::npos;
    }));
    EXPECT_EQ(editor_text(), "");
}

// Runs four files through two loaders on one window. The same .bin ending can hold program bytes
// or plain text, and the spoken message tells which was found. CR LF and a lone CR both become LF
// in the editor, bytes that are not UTF-8 become U+FFFD, and a byte order mark stays as a
// character.
TEST_F(CatalogLoadersTest, BinFilesOpenAsAProgramOrAsTextAndTxtFilesKeepTheConsole) {
    struct Case {
        ProgramLoader loader;
        std::string name, bytes;
        std::string message, editor;
        bool console_kept;
        std::optional<std::string> interpreter_text;  // none: left as it was
    } cases[] = {
        {ProgramLoader::guess, "vontra_db_4.bin", bas_bytes("10 PRINT \"G\"\n"), "Program loaded.",
         "10 PRINT \"G\"\n", false, "10 PRINT \"G\"\n"},
        {ProgramLoader::guess, "vontra_db_5.bin", "10 PRINT \"T\"\r\n20 END\r\n", "Program loaded as text.",
         "10 PRINT \"T\"\n20 END\n", false, "10 PRINT \"T\"\n20 END\n"},
        // Windows-1250: "Žluťoučký" is not UTF-8; CR alone ends a line too.
        {ProgramLoader::txt, "vontra_db_6.txt", "10 PRINT \"\x8Elu\x9Dou\xE8k\xFD\"\r20 END",
         "Text program loaded from catalog into the editor.", "10 PRINT \"\uFFFDlu\uFFFDou\uFFFDk\uFFFD\"\n20 END",
         true, std::nullopt},
        {ProgramLoader::txt, "vontra_db_7.txt", "\xEF\xBB\xBF" "10 REM\n", "Text program loaded from catalog into the editor.",
         "\uFEFF" "10 REM\n", true, std::nullopt},
    };
    for (const auto& c : cases) {
        frame->output_text->SetValue("before\n");
        // A known value, so that a loader that leaves the interpreter's text alone can be told
        // from one that sets it; value_or below expects the same word.
        frame->program_text->_interpreter_last_loaded_text = "earlier";
        const size_t from = spoken().size();
        open(c.loader, download(c.name, c.bytes));
        const auto said = said_until(from, "Interactive mode");
        EXPECT_EQ(count(said, c.message), 1u) << c.name;
        EXPECT_EQ(editor_text(), c.editor) << c.name;
        EXPECT_EQ(frame->output_text->GetValue().Find("before") != wxNOT_FOUND, c.console_kept) << c.name;
        EXPECT_EQ(frame->program_text->_interpreter_last_loaded_text, c.interpreter_text.value_or("earlier"))
            << c.name;
        EXPECT_FALSE(frame->program_text->_editor_dirty) << c.name;
    }
}

TEST_F(CatalogLoadersTest, AModifiedProgramBringsTheSavePromptFirst) {
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{wxID_NO, true}, {wxID_CANCEL, false}, {wxID_YES, true /* saved to its file first */}};
    const std::string mine = home.file("mine.txt");
    // The order of the cases matters: Yes creates mine.txt, so it has to come last, or the check
    // that the file does not exist would fail for the other answers.
    for (const auto& c : cases) {
        frame->editor->SetValue("");
        // The empty text is marked as saved first, so that the text set below counts as a change
        // and brings the prompt.
        frame->_mark_editor_saved_state();
        frame->program_text->current_program_filename = "mine.txt";
        // With a path already set, the answer Yes can write the program without asking for a file
        // name.
        frame->program_text->current_program_path = mine;
        frame->editor->SetValue("10 PRINT \"MINE\"\n");
        ASSERT_TRUE(frame->program_text->_editor_dirty);
        std::vector<std::string> questions;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            questions.push_back(box.message());
            box.answer(c.answer);
        });
        const size_t from = spoken().size();
        const auto file = download("vontra_db_8.bas", bas_bytes("10 PRINT \"NEW\"\n"));
        open(ProgramLoader::bas, file);
        const auto said = said_until(from, "Interactive mode");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "Program has been modified. Do you want to save it before opening another program?");
        EXPECT_EQ(said[0], questions[0] + " Press Enter for Yes, N for No, or Escape to Cancel.");
        EXPECT_EQ(editor_text(), c.replaced ? "10 PRINT \"NEW\"\n" : "10 PRINT \"MINE\"\n") << c.answer;
        // The downloaded file is gone after each of the three answers, even after Cancel, which
        // keeps the old program.
        EXPECT_FALSE(std::filesystem::exists(file));
        // Yes wrote the program over its own file before it was replaced.
        EXPECT_EQ(std::filesystem::exists(mine), c.answer == wxID_YES) << c.answer;
    }
    // A blank program is replaced without asking.
    frame->editor->SetValue("  \n");
    size_t boxes = 0;
    // Should a prompt come after all, Cancel would keep the blank text, so both the count and the
    // editor's content would show it.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        ++boxes;
        box.answer(wxID_CANCEL);
    });
    const size_t from = spoken().size();
    open(ProgramLoader::bas, download("vontra_db_9.bas", bas_bytes("10 PRINT \"NEW\"\n")));
    said_until(from, "Interactive mode");
    EXPECT_EQ(boxes, 0u);
    EXPECT_EQ(editor_text(), "10 PRINT \"NEW\"\n");
}

TEST_F(CatalogLoadersTest, ADownloadThatMeetsARunningProgramWaitsForItsEnd) {
    // This program never ends by itself, so the load can finish only if the run is brought to an
    // end.
    start_run("10 GOTO 10\n");
    frame->_mark_editor_saved_state();  // nothing to ask about
    const size_t from = spoken().size();
    open(ProgramLoader::bas, download("vontra_db_10.bas", bas_bytes("10 PRINT \"NEW\"\n")));
    const auto said = said_until(from, "Program loaded from catalog successfully.");
    EXPECT_FALSE(frame->interpreter_is_running);
    // The result is not checked here; the comparison below repeats it and prints the actual text
    // if it differs.
    pump_until([&] { return editor_text() == "10 PRINT \"NEW\"\n"; });
    EXPECT_EQ(editor_text(), "10 PRINT \"NEW\"\n");
    EXPECT_EQ(frame->interpreter->program_lines_snapshot().size(), 1u);
}

}  // namespace
}  // namespace vontra
