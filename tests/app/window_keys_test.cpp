// The window's keys pressed for real (XTest through the test's own X
// server): the shortcuts reach their commands from the input line, from the
// editor and while a program runs with the three controls disabled.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <map>

#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

class WindowKeysTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_frame();
        settle();
    }
    bool heard(const std::string& words) {
        return pump_until([&] {
            for (const auto& w : spoken())
                if (w == words) return true;
            return false;
        });
    }
    // Gives `window` the focus, with the frame in front so that the X
    // server sends the keys to it.
    void focus(wxWindow* window) {
        frame->Raise();
        window->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window; }));
    }
    // Runs `program` from the editor; returns once it runs and the key sink has the focus.
    void start_run(const std::string& program) {
        frame->editor->SetValue(wxString::FromUTF8(program));
        frame->run_program();
        ASSERT_TRUE(
            pump_until([&] { return frame->interpreter->_is_running && wxWindow::FindFocus() == frame->key_sink; }));
        ASSERT_FALSE(frame->input_field->IsEnabled());
        ASSERT_FALSE(frame->editor->IsEnabled());
    }
    int item_id(const char* menu, const char* item) const {
        return frame->GetMenuBar()->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
    }
};

TEST_F(WindowKeysTest, WhileAProgramRunsTheWindowKeysReachTheirCommands) {
    start_run("10 GOTO 10\n");

    wxUIActionSimulator().Char(WXK_F6);
    EXPECT_TRUE(heard("Cannot switch windows while the program is running."));
    EXPECT_EQ(frame->active_mode.load(), "conversational");

    wxUIActionSimulator().Char(WXK_F2, wxMOD_SHIFT);
    EXPECT_TRUE(pump_until([&] { return frame->program_runs().program_is_paused_by_user.load(); }));

    // The spoken menu is not opened here: the command is counted instead.
    int menus = 0;
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++menus; }, frame->ID_SHOW_MENU);
    wxUIActionSimulator().Char('m', wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return menus == 1; }));

    wxUIActionSimulator().Char(WXK_F1, wxMOD_SHIFT);
    EXPECT_TRUE(pump_until([&] { return !frame->interpreter_is_running && !frame->interpreter->_is_running; }));
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
}

}  // namespace
}  // namespace vontra
