// The single-field dialogs opened on the real main window, with its speech
// worker and the recording engine: what the user hears, with real key
// presses where the controls' own handling matters.
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "dialogs/save_program_dialog.h"
#include "dialogs/search_text_dialog.h"
#include "field_dialogs.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::BoxesSeen;
using testing::kLeftOpen;
using testing::pump_until;
using testing::run_modal;
using testing::TempDir;

class FieldDialogWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_frame();
        settle();
        // The window has been activated (which puts the focus in the input
        // line) before a dialog opens over it.
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
        std::filesystem::create_directories(folder);
    }
    bool heard(const std::string& words) { return heard_since_mark(words); }
    // Real keys go to the focused window. On an X server without a window
    // manager nobody hands the focus to a box that opens over a dialog, and
    // the main window may take it (it is activated): the test hands it over
    // as a window manager would.
    static bool focus_into(wxWindow* top, wxWindow* control = nullptr) {
        auto asked = std::chrono::steady_clock::time_point{};
        return pump_until([&] {
            wxWindow* focus = wxWindow::FindFocus();
            if (control ? focus == control : focus && wxGetTopLevelParent(focus) == top) return true;
            if (std::chrono::steady_clock::now() - asked > 200ms) {
                top->Raise();
                (control ? control : top)->SetFocus();
                asked = std::chrono::steady_clock::now();
            }
            return false;
        });
    }
    // The field of a dialog shown modal has the focus.
    static bool focus_in_field(SingleFieldDialog& dialog) { return focus_into(&dialog, dialog.field()); }
    static void type(SingleFieldDialog& dialog, const char* text) {
        ASSERT_TRUE(focus_in_field(dialog));
        const wxString before = dialog.field()->GetValue();
        wxUIActionSimulator().Text(text);
        ASSERT_TRUE(pump_until([&] { return dialog.field()->GetValue().length() == before.length() + strlen(text); }));
    }

    // Answers each box with the next of `keys`, pressed for real once the
    // box has the focus.
    struct RealKeyBoxes {
        explicit RealKeyBoxes(std::vector<int> keys)
            : hook([this, keys](AccessibleMessageDialog& box) {
                  messages.push_back(box.message());
                  if (!focus_into(&box) || messages.size() > keys.size()) {
                      ADD_FAILURE() << "box " << messages.size() << " had no focus or no key";
                      box.answer(box.escape_answer());
                      return;
                  }
                  wxUIActionSimulator().Char(keys[messages.size() - 1]);
              }) {}
        std::vector<std::string> messages;
        AccessibleMessageDialog::ScopedTestHook hook;
    };

    std::filesystem::path folder = home.path() / "programs";
};

TEST_F(FieldDialogWindowTest, SaveAsByEarAskingBeforeAFileIsOverwritten) {
    std::ofstream(folder / "game.bas") << "old";
    const std::string path = (folder / "game.bas").string();
    frame->typing_modes().word_buffer = "hal";
    mark();
    // Each box is answered by a real key once it has the focus.
    RealKeyBoxes boxes({WXK_RETURN, 'y'});
    SaveProgramDialog dialog(frame, folder);
    EXPECT_EQ(frame->typing_modes().word_buffer, "");
    const std::string question = "File '" + path + "' already exists. Do you want to overwrite it?";
    const int result = run_modal(dialog, [&] {
        EXPECT_TRUE(heard("Save program. Enter filename and press Enter."));
        type(dialog, "game");
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(heard("Overwrite Confirmation: " + question + " Press Enter for No or Y for Yes"));
        EXPECT_TRUE(heard("Cancelled"));
        ASSERT_TRUE(dialog.IsModal());
        ASSERT_TRUE(focus_in_field(dialog));
        mark();
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(heard("Overwrite Confirmation: " + question + " Press Enter for No or Y for Yes"));
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_path(), folder / "game.bas");
    EXPECT_EQ(boxes.messages, (std::vector<std::string>{question, question}));
}

TEST_F(FieldDialogWindowTest, GoToLineByEarRefusingWhatIsNoNumber) {
    mark();
    RealKeyBoxes boxes({WXK_RETURN});
    SearchTextDialog dialog(frame, "", "line", 10, 250);
    const int result = run_modal(dialog, [&] {
        EXPECT_TRUE(heard("Go to line. Enter line number in range 10 to 250 and press Enter."));
        type(dialog, "12 34");
        wxUIActionSimulator().Char(WXK_RETURN);  // presses OK, the default button
        EXPECT_TRUE(heard("Error. Enter a valid line number.. Press Enter."));
        ASSERT_TRUE(pump_until([&] { return boxes.messages.size() == 1; }));
        ASSERT_TRUE(focus_in_field(dialog));
        EXPECT_EQ(dialog.txt_search->GetValue(), "12 34");
        wxUIActionSimulator().Char('a', wxMOD_CONTROL);  // the field's own select-all
        ASSERT_TRUE(pump_until([&] { return dialog.txt_search->GetStringSelection() == "12 34"; }));
        wxUIActionSimulator().Text("120");
        ASSERT_TRUE(pump_until([&] { return dialog.txt_search->GetValue() == "120"; }));
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_text(), "120");
}

TEST_F(FieldDialogWindowTest, FindSpeaksItsPromptAndEndsWithTheLastTextAtOnce) {
    mark();
    SearchTextDialog dialog(frame, "PRINT");
    const int result = run_modal(dialog, [&] {
        EXPECT_TRUE(heard("Find text. Enter search text and press Enter."));
        ASSERT_TRUE(focus_in_field(dialog));
        EXPECT_EQ(dialog.txt_search->GetStringSelection(), "PRINT");
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_text(), "PRINT");
}

// Typing a name by ear, with the sound worker's log of the cues.
class FieldTypingWindowTest : public FieldDialogWindowTest {
protected:
    void SetUp() override {
        keep_env("VONTRA_SOUND_LOG", home.file("sounds.jsonl"));
        FieldDialogWindowTest::SetUp();
    }
    // The cues the sound worker has taken, by kind ("BEEP", "CLICK", ...).
    std::vector<std::string> cues() const {
        std::vector<std::string> kinds;
        std::istringstream lines(home.read("sounds.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("\"kind\":\"");
            if (at != std::string::npos) kinds.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
        }
        return kinds;
    }
    // Presses `key` and waits until `words` are said (and the `cue`, when
    // given, is played) after it.
    void expect_heard(testing::RealKeys& keys, const std::string& key, const std::string& words,
                      const std::string& cue = {}) {
        SCOPED_TRACE("key " + key);
        mark();
        const size_t before = cues().size();
        ASSERT_TRUE(keys.press(key));
        if (!words.empty()) {
            EXPECT_TRUE(heard(words));
        }
        if (!cue.empty()) {
            EXPECT_TRUE(pump_until([&] {
                const auto now = cues();
                return std::find(now.begin() + std::min(before, now.size()), now.end(), cue) != now.end();
            }));
        }
    }
    std::string say(char c) {
        const auto it = frame->pronunciation_map.find(std::string(1, c));
        return it == frame->pronunciation_map.end() ? std::string(1, c) : it->second;
    }
};

TEST_F(FieldTypingWindowTest, ANameTypedInSaveAsByEar) {
    SaveProgramDialog dialog(frame, folder);
    const int result = run_modal(dialog, [&] {
        ASSERT_TRUE(heard("Save program. Enter filename and press Enter."));
        ASSERT_TRUE(focus_in_field(dialog));
        testing::RealKeys keys(dialog.txt_filename);
        for (char c : std::string("big gmae")) expect_heard(keys, c == ' ' ? "Space" : std::string(1, c), say(c));
        expect_heard(keys, "Left", say('e'));
        expect_heard(keys, "Left", say('a'));
        expect_heard(keys, "Back", say('m'));  // "big gae"
        expect_heard(keys, "Right", say('e'));
        expect_heard(keys, "Back", say('a'));  // "big ge"
        expect_heard(keys, "Home", say('b'));
        expect_heard(keys, "Left", say('b'), "BEEP");
        expect_heard(keys, "End", "", "BEEP");
        expect_heard(keys, "C-Left", "ge");
        expect_heard(keys, "S-End", "ge selected.");
        for (char c : std::string("game")) expect_heard(keys, std::string(1, c), say(c));
        EXPECT_EQ(dialog.txt_filename->GetValue(), "big game");
        wxUIActionSimulator().Char(WXK_RETURN);  // the dialog ends before the key's release
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_path(), folder / "big game.bas");
}

TEST_F(FieldTypingWindowTest, ASearchTextTypedInBrailleChords) {
    frame->on_set_keyboard_type("braille");
    SearchTextDialog dialog(frame);
    const int result = run_modal(dialog, [&] {
        ASSERT_TRUE(heard("Find text. Enter search text and press Enter."));
        ASSERT_TRUE(focus_in_field(dialog));
        testing::RealKeys keys(dialog.txt_search);
        // Dots 1 and 2 (F and D): b; dot 1: a; dots 1 3 4 6 (F S J L): x.
        const std::vector<std::pair<std::vector<std::string>, char>> chords = {
            {{"f", "d"}, 'b'}, {{"f"}, 'a'}, {{"f", "s", "j", "l"}, 'x'}};
        for (const auto& [chord, typed] : chords) {
            mark();
            for (const auto& k : chord) ASSERT_TRUE(keys.down(k));
            for (const auto& k : chord) ASSERT_TRUE(keys.up(k));
            EXPECT_TRUE(heard(say(typed)));
        }
        expect_heard(keys, "q", "Invalid key in Braille keyboard mode.");
        EXPECT_EQ(dialog.txt_search->GetValue(), "bax");
        wxUIActionSimulator().Char(WXK_RETURN);  // the dialog ends before the key's release
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_text(), "bax");
}

TEST_F(FieldTypingWindowTest, CopyAndPasteThroughTheToolkitsClipboard) {
    SearchTextDialog dialog(frame, "", "line", 1, 100);
    const int result = run_modal(dialog, [&] {
        ASSERT_TRUE(focus_in_field(dialog));
        testing::RealKeys keys(dialog.txt_search);
        for (const char* digit : {"1", "2"}) ASSERT_TRUE(keys.press(digit));
        expect_heard(keys, "C-a", "Selected 12");
        expect_heard(keys, "C-c", "Copied, 12");
        expect_heard(keys, "End", "", "BEEP");
        expect_heard(keys, "C-v", "Pasted, 12");
        EXPECT_EQ(dialog.txt_search->GetValue(), "1212");
        expect_heard(keys, "C-a", "Selected 1212");
        expect_heard(keys, "C-x", "Cut, 1212");
        EXPECT_EQ(dialog.txt_search->GetValue(), "");
        expect_heard(keys, "C-v", "Pasted, 1212");
    });
    EXPECT_EQ(result, kLeftOpen);
    EXPECT_EQ(dialog.txt_search->GetValue(), "1212");
}

// The tables of the stand-in parents, heard through the real window.
TEST_F(FieldDialogWindowTest, RefusalsAreHeard) {
    TempDir elsewhere;
    for (const auto& c : testing::save_name_cases(folder, elsewhere.path())) {
        if (!c.path.empty()) continue;
        SCOPED_TRACE("typed '" + c.typed + "'");
        mark();
        BoxesSeen seen;
        SaveProgramDialog dialog(frame, folder);
        const int result = run_modal(dialog, [&] {
            dialog.txt_filename->SetValue(wxString::FromUTF8(c.typed));
            wxCommandEvent enter(wxEVT_TEXT_ENTER);
            dialog.on_ok(enter);
        });
        EXPECT_EQ(result, kLeftOpen);
        EXPECT_TRUE(heard("Error. " + c.refusal + ". Press Enter."));
    }
    for (const auto& c : testing::search_entry_cases()) {
        SCOPED_TRACE(c.mode + " '" + c.typed + "'");
        mark();
        BoxesSeen seen;
        SearchTextDialog dialog(frame, "", c.mode, 1, 100);
        const int result = run_modal(dialog, [&] {
            dialog.txt_search->SetValue(wxString::FromUTF8(c.typed));
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.on_ok(ok);
        });
        if (c.accepted.empty()) {
            EXPECT_EQ(result, kLeftOpen);
            EXPECT_TRUE(heard("Error. " + c.refusal + ". Press Enter."));
        } else {
            EXPECT_EQ(result, wxID_OK);
            EXPECT_EQ(dialog.get_text(), c.accepted);
        }
    }
}

}  // namespace
}  // namespace vontra
