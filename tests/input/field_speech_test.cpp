// The spoken helpers of one-line fields on a real text control under the
// test's X server: the word at the caret and the spoken change of the
// selection, with the control's own Shift moves where they matter.
#include "input/field_speech.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <stdexcept>

#include "lang/lang.h"
#include "support/gui_app.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class FieldSpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::use_private_display()) GTEST_SKIP() << "no X display";
        testing::ensure_gui_app();
        lang::set_language("en");
        frame = new wxFrame(nullptr, wxID_ANY, "field");
        field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(600, 30));
        frame->Show();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        testing::pump_for(20ms);
    }
    SpeakFn speaker() {
        return [this](const std::string& text) { said.push_back(text); };
    }
    // The dialogs' helper over `selection`, as a dialog calls it after a move.
    Strings selection_spoken() {
        said.clear();
        _handle_dialog_field_selection_change(selection, field, nullptr, speaker(), pronunciation);
        return said;
    }

    wxFrame* frame = nullptr;
    wxTextCtrl* field = nullptr;
    Strings said;
    FieldSelection selection;
    PronunciationMap pronunciation{{"a", "ah"}};
};

TEST_F(FieldSpeechTest, TheWordAtOrJustBeforeTheCaret) {
    struct Case {
        std::string text;
        long caret;
        Strings said;
    };
    const std::vector<Case> cases = {
        {"ab  cd", 0, {"ab"}},
        {"ab  cd", 1, {"ab"}},
        // The first blank after a word: that word.
        {"ab  cd", 2, {"ab"}},
        {"ab  cd", 3, {"space"}},
        {"ab  cd", 4, {"cd"}},
        {"ab  cd", 5, {"cd"}},
        {"ab  cd", 6, {}},
        {"ab\tcd", 2, {"ab"}},
        {"ab\t\tcd", 3, {"space"}},
        {"ab,cd", 2, {"ab,cd"}},
        {" ab", 0, {"space"}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.caret));
        field->ChangeValue(wxString::FromUTF8(c.text));
        field->SetInsertionPoint(c.caret);
        said.clear();
        _announce_word_in_field(field, speaker());
        EXPECT_EQ(said, c.said);
    }
    // No field, or a speaker that fails: nothing, and no error.
    _announce_word_in_field(nullptr, speaker());
    field->ChangeValue("ab");
    field->SetInsertionPoint(0);
    EXPECT_NO_THROW(_announce_word_in_field(field, [](const std::string&) { throw std::runtime_error("x"); }));
}

// 200 characters: "abcdefghij" twenty times.
std::string long_text() {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "abcdefghij";
    return text;
}

TEST_F(FieldSpeechTest, ASelectionThatBeginsIsToldWholeOrByItsLength) {
    const std::string text = long_text();
    struct Case {
        long from, to;
        std::string said;
    };
    const std::vector<Case> cases = {
        {0, 1, "ah selected."},
        {1, 3, "bc selected."},
        {0, 150, "150 characters selected."},
        {0, 100, text.substr(0, 100) + " selected."},
        {0, 101, "101 characters selected."},
    };
    field->ChangeValue(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        selection = {};
        field->SetSelection(c.from, c.to);
        EXPECT_EQ(selection_spoken(), Strings{c.said});
        EXPECT_EQ(selection.sel_from, c.from);
        EXPECT_EQ(selection.sel_to, c.to);
    }
}

TEST_F(FieldSpeechTest, AChangedSelectionSpeaksOnlyWhatChanged) {
    const std::string text = long_text();
    struct Case {
        const char* name;
        long old_from, old_to, from, to;
        Strings said;
    };
    const std::vector<Case> cases = {
        // 150 plus one: only the added character, by its spoken form.
        {"150 plus one", 0, 150, 0, 151, {"ah selected."}},
        // 50 to 200: the 150 added characters, whole.
        {"50 to 200", 0, 50, 0, 200, {text.substr(50) + " selected."}},
        {"grown at the start", 5, 8, 3, 8, {"de selected."}},
        {"shrunk at the start", 3, 8, 5, 8, {"de not selected."}},
        {"shrunk at the end", 0, 8, 0, 6, {"gh not selected."}},
        // Across the anchor in one move: only the added piece.
        {"jump across the anchor", 5, 8, 0, 5, {"abcde selected."}},
        {"unchanged", 0, 6, 0, 6, {}},
    };
    field->ChangeValue(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection = {c.old_from, c.old_to};
        field->SetSelection(c.from, c.to);
        EXPECT_EQ(selection_spoken(), c.said);
        EXPECT_EQ(selection.sel_from, c.from);
        EXPECT_EQ(selection.sel_to, c.to);
    }
    // The selection gone: the stored piece, from the text as it is now.
    selection = {2, 4};
    field->SetInsertionPoint(3);
    EXPECT_EQ(selection_spoken(), Strings{"cd unselected."});
    EXPECT_EQ(selection.sel_from, -1);
    EXPECT_EQ(selection.sel_to, -1);
    EXPECT_EQ(selection_spoken(), Strings{});
}

TEST_F(FieldSpeechTest, ShiftMovesOfTheControlAreToldStepByStep) {
    field->ChangeValue("abcdef");
    field->SetFocus();
    ASSERT_TRUE(testing::pump_until([&] { return wxWindow::FindFocus() == field; }));
    field->SetInsertionPoint(0);
    struct Step {
        int key;
        Strings said;
    };
    const std::vector<Step> steps = {
        {WXK_RIGHT, {"ah selected."}},
        {WXK_RIGHT, {"b selected."}},
        {WXK_LEFT, {"b not selected."}},
        {WXK_LEFT, {"ah unselected."}},
        // At the start of the field a Shift+Left changes nothing: silent.
        {WXK_LEFT, {}},
    };
    wxUIActionSimulator sim;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(&s - steps.data()));
        long from = 0, to = 0;
        field->GetSelection(&from, &to);
        const long caret = field->GetInsertionPoint();
        sim.Char(s.key, wxMOD_SHIFT);
        // The control has handled the key once its caret or selection moved
        // (or, at the edge, once the key's events have been dispatched).
        testing::pump_until(
            [&] {
                long f = 0, t = 0;
                field->GetSelection(&f, &t);
                return f != from || t != to || field->GetInsertionPoint() != caret;
            },
            s.said.empty() ? 200ms : 5000ms);
        EXPECT_EQ(selection_spoken(), s.said);
    }
    EXPECT_EQ(selection.sel_from, -1);
}

TEST_F(FieldSpeechTest, TheDialogCopyIgnoresAFailureAndKeepsThePairAsStored) {
    field->ChangeValue("abc");
    field->SetSelection(0, 2);
    selection = {0, 1};
    EXPECT_NO_THROW(_handle_dialog_field_selection_change(
        selection, field, nullptr, [](const std::string&) { throw std::runtime_error("speech"); }, pronunciation));
    EXPECT_EQ(selection.sel_from, 0);
    EXPECT_EQ(selection.sel_to, 1);
    EXPECT_NO_THROW(_handle_dialog_field_selection_change(selection, nullptr, nullptr, speaker(), pronunciation));
}

}  // namespace
}  // namespace vontra
