// Find text, find next and previous, and go to a program line, in a real
// main window: the dialogs answered from inside their modal loops.
#include <wx/textctrl.h>

#include "dialogs/search_text_dialog.h"
#include "editor/editor_window.h"
#include "support/modal_script.h"

namespace vontra {
namespace {

using testing::Trace;

// Lines start at 0, 13, 24 and 37; PRINT at 3, print at 27, PRINTER at 44.
const std::string PROGRAM = "10 PRINT \"A\"\n20 GOTO 40\n30 print \"B\"\n40 REM PRINTER";

class EditorFindTest : public testing::EditorWindowTest {
protected:
    SearchTextDialog* open_dialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<SearchTextDialog*>(w); d && d->IsModal()) return d;
        return nullptr;
    }
    // Runs `command` and answers the dialog it opens with `entry` and OK,
    // or with Cancel when there is none; then lets the line be spoken.
    // Returns what was said after the dialog, and keeps what the dialog
    // offered (its prompt and the text it began with).
    Trace answered(const std::function<void()>& command, const std::optional<std::string>& entry) {
        offered.clear();
        prompt.clear();
        testing::RunWhenReady steps([&] { return open_dialog() != nullptr; },
                                    [&] {
                                        SearchTextDialog* dialog = open_dialog();
                                        offered = dialog->txt_search->GetStringSelection().utf8_string();
                                        virtual_time->advance(std::chrono::milliseconds(200));
                                        for (const auto& said : speech())
                                            if (said.rfind("purge:", 0) == 0) prompt = said.substr(6);
                                        if (!entry) {
                                            dialog->EndModal(wxID_CANCEL);
                                            return;
                                        }
                                        dialog->txt_search->SetValue(wxString::FromUTF8(*entry));
                                        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                                        dialog->on_ok(ok);
                                    });
        command();
        dialog_ran = steps.ran();
        return said_after();
    }
    // What is said once the delayed line and any follow-up have run.
    Trace said_after() {
        Trace said = speech();
        testing::pump_until([&] { return !wxTheApp->HasPendingEvents(); });
        virtual_time->advance(std::chrono::milliseconds(50));
        for (auto& more : speech()) said.push_back(more);
        testing::pump_for(std::chrono::milliseconds(30));  // a completion's follow-up
        virtual_time->advance(std::chrono::milliseconds(50));
        for (auto& more : speech()) said.push_back(more);
        return said;
    }
    std::string offered, prompt;
    bool dialog_ran = false;
};

TEST_F(EditorFindTest, FindTextThenNextAndPreviousWalkThroughEveryMatch) {
    set_text(PROGRAM, 0);
    // Nothing to repeat yet: nothing done, nothing said.
    editor().on_find_next();
    editor().on_find_prev();
    EXPECT_EQ(said_after(), Trace{});

    EXPECT_EQ(answered([&] { editor().on_find_text(); }, "print"), Trace{"purge:10 PRINT \"A\""});
    EXPECT_EQ(prompt, "Find text. Enter search text and press Enter.");
    EXPECT_EQ(caret(), 3);
    EXPECT_TRUE(testing::pump_until([&] { return wxWindow::FindFocus() == frame->editor; }));
    long from = 0, to = 0;
    control().GetSelection(&from, &to);
    EXPECT_EQ(from, to);

    const std::vector<std::pair<long, std::string>> next = {
        {27, "purge:30 print \"B\""}, {44, "purge:40 REM PRINTER"}, {3, "purge:10 PRINT \"A\""}};
    for (const auto& [at, line] : next) {
        editor().on_find_next();
        EXPECT_EQ(caret(), at);
        EXPECT_EQ(said_after(), Trace{line});
    }
    for (long at : {44L, 27L, 3L}) {
        editor().on_find_prev();
        EXPECT_EQ(caret(), at);
    }
    said_after();

    // Not found: the text as entered; the caret stays.
    EXPECT_EQ(answered([&] { editor().on_find_text(); }, "InPut"), Trace{"purge:text 'InPut' not found"});
    EXPECT_EQ(offered, "print");
    EXPECT_EQ(caret(), 3);
    // Cancelled: the word, then the caret's line; the search text stays.
    EXPECT_EQ(answered([&] { editor().on_find_text(); }, std::nullopt),
              (Trace{"blocking:Cancelled@56", "purge:10 PRINT \"A\""}));
    EXPECT_EQ(offered, "InPut");
    EXPECT_EQ(editor()._search_text, "InPut");
}

TEST_F(EditorFindTest, PositionsOfTextWithAccentedCapitalsAreTheEditorsOwn) {
    set_text("10 REM ŽLUŤOUČKÝ KŮŇ\n20 PRINT \"čeština\"\n30 REM ČEŠTINA", 0);
    EXPECT_EQ(answered([&] { editor().on_find_text(); }, "čeština"), Trace{"purge:20 PRINT \"čeština\""});
    EXPECT_EQ(caret(), 31);
    editor().on_find_next();
    EXPECT_EQ(caret(), 47);
    EXPECT_EQ(said_after(), Trace{"purge:30 REM ČEŠTINA"});
    editor()._search_text = "kůň";
    editor().on_find_prev();
    EXPECT_EQ(caret(), 17);
}

TEST_F(EditorFindTest, GoToLineFindsTheFirstLineOfItsNumber) {
    const std::string program = "10 A\n   20 B\n20 C\n30 D";
    struct Case {
        std::string entry;
        long caret;  // where the caret ends (it starts at 0)
        Trace said;
    };
    const Case cases[] = {
        {"20", 5, {"purge:   20 B"}},  // before the line's blanks, the first of two
        {"010", 0, {"purge:10 A"}},
        {"30", 18, {"purge:30 D"}},
        {"15", 0, {"purge:Line 15 not found."}},
        {"40", 0, {"purge:Line 40 not found."}},
        {"0040", 0, {"purge:Line 0040 not found."}},
        {"99999999999999999999999", 0, {"purge:Line 99999999999999999999999 not found."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        set_text(program, 0);
        EXPECT_EQ(answered([&] { editor().on_goto_line(); }, c.entry), c.said);
        EXPECT_EQ(prompt, "Go to line. Enter line number in range 10 to 30 and press Enter.");
        EXPECT_EQ(offered, "");
        EXPECT_EQ(caret(), c.caret);
    }
    set_text(program, 12);
    EXPECT_EQ(answered([&] { editor().on_goto_line(); }, std::nullopt),
              (Trace{"blocking:Cancelled@56", "purge:   20 B"}));
    EXPECT_EQ(caret(), 12);

    // No numbered line: said, and no dialog.
    set_text("REM 10\n\tPRINT", 0);
    EXPECT_EQ(answered([&] { editor().on_goto_line(); }, "10"),
              Trace{"purge:There are no numbered program lines available."});
    EXPECT_FALSE(dialog_ran);
}

}  // namespace
}  // namespace vontra
