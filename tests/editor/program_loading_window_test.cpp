// Opening and loading programs in a real main window (English, the
// recording speech engine, a programs folder of the test's own): LOAD
// "name" and its file search, the .txt and .bas loaders with their reports
// and failures, the list of saved programs, Shift+F5, and the loads that
// must wait or are refused.
#include <wx/textctrl.h>

#include <wx/listctrl.h>

#include <fstream>

#include "basic/interpreter.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/report_list.h"
#include "editor/program_files.h"
#include "programs_folder_fixture.h"
#include "input/input_window.h"
#include "support/bas_bytes.h"

namespace vontra {
namespace {

using testing::bas_bytes;
using testing::pump_until;

std::string from_hex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

class ProgramLoadingTest : public testing::ProgramsFolderTest {
protected:
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    // Spoken, as a notice or as a console line (which is spoken without
    // its final full stop).
    bool said(std::string text) const {
        const auto words = spoken();
        if (std::find(words.begin(), words.end(), text) != words.end()) return true;
        if (!text.empty() && text.back() == '.') text.pop_back();
        return std::find(words.begin(), words.end(), text) != words.end();
    }
    // LOAD "name" as the interpreter hands it over, until `done` holds.
    bool load(const std::string& name, const std::function<bool()>& done) {
        frame->_handle_load_command(name);
        return pump_until(done);
    }
    // Answers every box with its default and keeps its message.
    std::vector<std::string> boxes;
    AccessibleMessageDialog::ScopedTestHook answer_boxes{[this](AccessibleMessageDialog& box) {
        boxes.push_back(box.message());
        box.answer(box.default_id());
    }};
};

TEST_F(ProgramLoadingTest, LoadFindsTheFileByItsNameInTheProgramsFolder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string typed;
        std::string loaded;  // the file loaded, in the folder
        std::string editor;  // what the editor then holds
        std::string report;
    };
    const std::string bas = bas_bytes("10 PRINT \"BAS\"");
    const Case cases[] = {
        {{{"x.bas", bas}, {"x.txt", "10 PRINT \"TXT\"\n"}},
         "x",
         "x.bas",
         "10 PRINT \"BAS\"\n",
         "File 'x.bas' loaded successfully."},
        {{{"y.txt", "10 PRINT \"TXT\"\r\n20 END\r\n"}},
         "y",
         "y.txt",
         "10 PRINT \"TXT\"\n20 END\n",
         "Text file 'y.txt' loaded into the editor."},
        {{{"PROG.TXT", "10 END"}}, "PROG.TXT", "PROG.TXT", "10 END", "Text file 'PROG.TXT' loaded into the editor."},
        // A name with a dot is taken as it stands, and read as text.
        {{{"v1.2", "10 REM V"}, {"v1.2.bas", bas}},
         "v1.2",
         "v1.2",
         "10 REM V",
         "Text file 'v1.2' loaded into the editor."},
        {{{"sub/z.BAS", bas}}, "sub/z.BAS", "sub/z.BAS", "10 PRINT \"BAS\"\n", "File 'z.BAS' loaded successfully."},
        // A byte-order mark would hide line 1's number.
        {{{"bom.txt",
           "\xEF\xBB\xBF"
           "10 PRINT 1\r20 END"}},
         "bom",
         "bom.txt",
         "10 PRINT 1\n20 END",
         "Text file 'bom.txt' loaded into the editor."},
        {{{"empty.bas", bas_bytes("")}}, "empty", "empty.bas", "", "File 'empty.bas' loaded successfully."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (const auto& [name, bytes] : c.files) write(name, bytes);
        frame->editor->SetValue("old");
        frame->active_mode = std::string("editor");
        ASSERT_TRUE(load(c.typed, [&] { return said(c.report) && frame->active_mode.load() == "conversational"; }))
            << ::testing::PrintToString(spoken());
        EXPECT_EQ(editor_text(), c.editor);
        EXPECT_FALSE(frame->program_text->_editor_dirty);
        const std::filesystem::path path = folder / c.loaded;
        EXPECT_EQ(frame->program_text->current_program_filename, path.filename().string());
        EXPECT_EQ(frame->program_text->current_program_path, path);
        // The interpreter holds the program the editor shows; a .bas file's
        // listing is the text its program came from.
        std::string lines;
        for (const auto& [n, line] : frame->interpreter->program_lines_snapshot()) lines += line.to_text() + "\n";
        std::string expected;
        for (const auto& line : numbered_program_lines(c.editor)) expected += line.to_text() + "\n";
        EXPECT_EQ(lines, expected);
        const bool tokenised = c.report.starts_with("File ");
        EXPECT_EQ(frame->program_text->_interpreter_last_loaded_text,
                  tokenised ? std::optional<std::string>(c.editor) : std::nullopt);
        ASSERT_TRUE(pump_until([&] { return said("Interactive mode"); }));
        for (const auto& [name, bytes] : c.files) std::filesystem::remove(folder / name);
    }
}

TEST_F(ProgramLoadingTest, WhatLoadCannotOpenIsSpokenAndChangesNothing) {
    std::filesystem::create_directories(folder / "dir.bas");
    frame->editor->SetValue("10 PRINT \"MINE\"");
    frame->program_text->current_program_filename = "mine.bas";
    const std::pair<std::string, std::string> cases[] = {
        {"missing", "ERROR: File 'missing' not found."},
        {"dir", "ERROR: File 'dir' not found."},  // a folder of that name is no file
        {"/etc/passwd", ""},                      // refused: its own message
        {"../outside", ""},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        const size_t before = recording->speaks().size();
        frame->_handle_load_command(typed);
        ASSERT_TRUE(pump_until([&] {
            const auto words = spoken_since(before);
            return words.size() >= 2 && words.back() == "Ready";
        }));
        const auto words = spoken_since(before);
        if (!message.empty()) {
            EXPECT_EQ(words.front(), message);
        }
        EXPECT_EQ(words.front().find("loaded"), std::string::npos) << words.front();
        EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
        EXPECT_EQ(frame->program_text->current_program_filename, std::optional<std::string>("mine.bas"));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramLoadingTest, AFileThatCannotBeLoadedIsSpokenInTheErrorBoxAndTheEditorStays) {
    const std::pair<std::string, std::string> cases[] = {
        {"latin.txt", "10 PRINT \"\xE9\"\n"},      // not UTF-8
        {"overlong.txt", "10 REM \xC0\xAF\n"},     // an overlong form
        {"surrogate.txt", "10 REM \xED\xA0\x80"},  // a surrogate
        {"cut.txt", "10 REM \xE2\x82"},            // a cut sequence
        {"nul.txt", std::string("10 REM A\0B\n", 11)},
    };
    frame->editor->SetValue("10 PRINT \"MINE\"");
    frame->program_text->current_program_filename = "mine.bas";
    frame->active_mode = std::string("editor");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        write(name, bytes);
        boxes.clear();
        ASSERT_TRUE(load(name, [&] { return !boxes.empty(); }));
        EXPECT_EQ(boxes[0].find("ERROR loading text file: "), 0u) << boxes[0];
        EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
        // The name stays with the program the editor shows: a Save would
        // otherwise write it over the file that failed.
        EXPECT_EQ(frame->program_text->current_program_filename, std::optional<std::string>("mine.bas"));
        EXPECT_EQ(frame->active_mode.load(), "editor");
    }
}

TEST_F(ProgramLoadingTest, ABasFileWithProblemsListsEachAfterTheCount) {
    write("bad.bas", from_hex("C2 FF 00 08 01 0A 00 96 31 00 08 01 14 00 80"));
    frame->output_text->SetValue("old output\n");
    ASSERT_TRUE(load("bad", [&] { return said("Interactive mode"); }));
    const std::string expected =
        "File 'bad.bas' loaded with 2 error(s):\n - Warning: Unexpected end of file or corrupted data.\n"
        " - Error on line 20: Missing terminating null byte.\n";
    EXPECT_EQ(console().find(expected), 0u) << console();
    EXPECT_EQ(editor_text(), "10 PRINT 1\n20 END\n");
    EXPECT_EQ(frame->interpreter->program_lines_snapshot().size(), 2u);

    // A .bas file that is no program loads as no program, its problem told.
    write("broken.bas", "MZ");
    frame->active_mode = std::string("editor");
    ASSERT_TRUE(load("broken", [&] {
        if (frame->active_mode.load() != "conversational") return false;
        // (The console wraps at 80 characters.)
        return console().find(
                   "File 'broken.bas' loaded with 1 error(s):\n - Error: This is not a valid Vontra BASIC "
                   "file. Header ID byte is 0x4D") == 0;
    })) << console();
    EXPECT_EQ(editor_text(), "");

    // A file that cannot be read fails in the box; the console was emptied,
    // the editor and the mode stay.
    frame->editor->SetValue("10 PRINT \"MINE\"");
    frame->active_mode = std::string("editor");
    boxes.clear();
    frame->program_files()._load_program_in_background(folder / "gone.bas");
    ASSERT_TRUE(pump_until([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].find("ERROR parsing file: "), 0u) << boxes[0];
    EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
    EXPECT_EQ(frame->active_mode.load(), "editor");
}

// The open list, once its first row has been announced, gets `answer`.
class ProgramListTest : public ProgramLoadingTest {
protected:
    ProgramOpenDialog* open_dialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<ProgramOpenDialog*>(w); dialog && dialog->IsModal()) return dialog;
        return nullptr;
    }
    // Runs `answer` on the list inside its modal loop, once `ready` holds.
    void when_open(std::function<bool()> ready, std::function<void(ProgramOpenDialog&)> answer) {
        frame->CallAfter([this, ready, answer] {
            ProgramOpenDialog* dialog = open_dialog();
            if (dialog && ready()) {
                answer(*dialog);
            } else {
                when_open(ready, answer);
            }
        });
    }
};

TEST_F(ProgramListTest, TheListSpeaksItsTitleThenTheFirstNameAndEnterOpensIt) {
    write("a.txt", "10 PRINT \"A\"\n");
    write("b.bas", bas_bytes("10 PRINT \"B\""));
    const size_t before = recording->speaks().size();
    when_open([&] { return said("a.txt"); },
              [](ProgramOpenDialog& dialog) {
                  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, dialog.file_list->GetId());
                  activate.SetIndex(0);
                  activate.SetEventObject(dialog.file_list);
                  dialog.file_list->GetEventHandler()->ProcessEvent(activate);
              });
    frame->program_files().load_file();
    ASSERT_TRUE(pump_until([&] { return said("Text file 'a.txt' loaded into the editor."); }));
    const auto words = spoken_since(before);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "List of saved programs");
    EXPECT_EQ(words[1], "a.txt");
    EXPECT_EQ(editor_text(), "10 PRINT \"A\"\n");
    EXPECT_EQ(wxWindow::FindFocus(), frame->input_field);
    ASSERT_TRUE(pump_until([&] { return said("Interactive mode"); }));
}

TEST_F(ProgramListTest, ACancelledListReturnsToTheInteractiveModeAndKeepsTheProgram) {
    write("a.txt", "10 PRINT \"A\"\n");
    frame->editor->SetValue("10 PRINT \"MINE\"");
    frame->active_mode = std::string("editor");
    when_open([&] { return said("a.txt"); }, [](ProgramOpenDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    frame->program_files().load_file();
    ASSERT_TRUE(pump_until([&] { return said("Interactive mode"); }));
    EXPECT_EQ(frame->active_mode.load(), "conversational");
    EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
}

TEST_F(ProgramListTest, ADialogThatEndsBeforeItsTitleHasBeenSpokenIsNotTouched) {
    write("a.txt", "10 END");
    // Speech still busy with something long: the title waits behind it
    // until the test cuts it, once the dialog has ended.
    frame->tts_queue->put(msg::SPEAK_BLOCKING{std::string(20000, 'w'), kNeutralPitchPeriod, make_event()});
    ASSERT_TRUE(pump_until([&] { return frame->tts_queue->empty(); }));
    when_open([] { return true; }, [](ProgramOpenDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    frame->program_files().load_file();
    frame->tts_interrupt_event->set();
    ASSERT_TRUE(pump_until([&] { return said("List of saved programs"); }));
    ASSERT_TRUE(pump_until([&] { return said("Interactive mode"); }));
    testing::pump_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(said("a.txt"));
}

TEST_F(ProgramLoadingTest, LoadsAreRefusedWhileAProgramRunsAndWaitForATypedCommand) {
    write("x.bas", bas_bytes("10 PRINT \"X\""));
    frame->editor->SetValue("10 PRINT \"MINE\"");
    frame->interpreter_is_running = true;
    const size_t before = recording->speaks().size();
    frame->_handle_load_command("x");
    frame->program_files().load_file();
    ASSERT_TRUE(pump_until([&] { return spoken_since(before).size() >= 2; }));
    EXPECT_EQ(spoken_since(before),
              (std::vector<std::string>(2, "A program cannot be loaded while a program is running.")));
    EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
    frame->interpreter_is_running = false;

    // A typed command holds the interpreter: the load waits for its end.
    std::unique_lock<std::mutex> command(frame->interactive_state->interpreter_command_lock);
    frame->_handle_load_command("x");
    testing::pump_for(std::chrono::milliseconds(200));
    EXPECT_EQ(editor_text(), "10 PRINT \"MINE\"");
    command.unlock();
    ASSERT_TRUE(pump_until([&] { return editor_text() == "10 PRINT \"X\"\n"; }));
}

TEST_F(ProgramLoadingTest, ShiftF5TypesTheLoadCommandOnlyInTheInteractiveMode) {
    auto template_typed = [&] {
        frame->input_field->Clear();
        const size_t before = recording->speaks().size();
        frame->program_files().on_load_file_template();
        testing::pump_for(std::chrono::milliseconds(50));
        return std::make_pair(frame->input_field->GetValue().utf8_string(), spoken_since(before));
    };
    frame->active_mode = std::string("editor");
    EXPECT_EQ(template_typed(), std::make_pair(std::string(), std::vector<std::string>{}));
    frame->active_mode = std::string("conversational");
    frame->interpreter_is_running = true;
    EXPECT_EQ(template_typed(), std::make_pair(std::string(), std::vector<std::string>{}));
    frame->interpreter_is_running = false;
    frame->virtual_screen_active = true;
    EXPECT_EQ(template_typed(), std::make_pair(std::string(), std::vector<std::string>{}));
    frame->virtual_screen_active = false;
    const auto [typed, words] = template_typed();
    EXPECT_EQ(typed, "LOAD \"\"");
    EXPECT_EQ(frame->input_field->GetInsertionPoint(), 6);
    EXPECT_EQ(wxWindow::FindFocus(), frame->input_field);
    ASSERT_TRUE(pump_until([&] { return said("Load file? Enter name"); }));
}

}  // namespace
}  // namespace vontra
