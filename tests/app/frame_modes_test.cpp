// The modes, the HTML help and About through the main window itself: its F6
// command, its About box and its spoken error box.
#include <optional>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "app/mode_controller.h"
#include "core/app_version.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "support/fake_opener.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

// What a message box showed; the test hook answers it with OK.
struct SeenBox {
    std::string message, caption;
    long style = 0;
    std::vector<std::string> said_before;  // what had been spoken when it was shown
};

class FrameModesTest : public WindowTest {
protected:
    void TearDown() override {
        lang::set_language("cs");
        WindowTest::TearDown();
    }
    // What was spoken, without the start-up warnings about missing
    // language files and the greeting (the window may speak them at any time).
    std::vector<std::string> said() const {
        std::vector<std::string> out;
        for (auto& w : spoken())
            if (w.rfind("WARNING:", 0) != 0 && w.find("Ready") == std::string::npos) out.push_back(w);
        return out;
    }
    bool heard(const std::string& words) {
        return pump_until([&] {
            for (const auto& w : spoken())
                if (w == words) return true;
            return false;
        });
    }
    void press_f6() {
        wxCommandEvent f6(wxEVT_MENU, frame->ID_TOGGLE_WINDOW);
        frame->ProcessWindowEvent(f6);
    }
    // Runs `show` with every message box it opens recorded and answered.
    std::optional<SeenBox> box_of(const std::function<void()>& show) {
        std::optional<SeenBox> seen;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            seen = SeenBox{box.message(), box.caption(), box.style(), said()};
            box.answer(wxID_OK);
        });
        show();
        return seen;
    }
};

TEST_F(FrameModesTest, F6SwitchesToTheEditorAndBack) {
    make_frame();
    frame->editor->SetValue("10 PRINT 1");
    press_f6();
    EXPECT_EQ(frame->active_mode.load(), MODE_EDITOR);
    ASSERT_TRUE(heard("10 PRINT 1"));
    EXPECT_EQ(said(), (std::vector<std::string>{"Editor mode", "10 PRINT 1"}));

    press_f6();
    EXPECT_EQ(frame->active_mode.load(), MODE_CONVERSATIONAL);
    EXPECT_TRUE(heard("Interactive mode."));

    // While a program runs the mode stays.
    frame->interpreter_is_running = true;
    press_f6();
    EXPECT_EQ(frame->active_mode.load(), MODE_CONVERSATIONAL);
    EXPECT_TRUE(heard("Cannot switch windows while the program is running."));
}

TEST_F(FrameModesTest, ShowMenuEndsWithTheStateOfTheRunningProgram) {
    make_frame();
    frame->interpreter->_is_running = true;
    testing::StartScreenMenuCloser close_menu(frame);
    wxCommandEvent show_menu(wxEVT_MENU, frame->ID_SHOW_MENU);
    frame->ProcessWindowEvent(show_menu);
    EXPECT_TRUE(frame->startup_done_event->is_set());
    EXPECT_TRUE(heard("Program is running"));
    frame->interpreter->_is_running = false;
}

TEST_F(FrameModesTest, AboutSpeaksAndShowsTheInformationBox) {
    lang::set_language("en");
    make_frame();
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    auto box = box_of([&] { frame->on_about(about); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "About");
    EXPECT_EQ(box->message, _about_box_text());
    EXPECT_EQ(box->style & (wxOK | wxCANCEL | wxYES_NO | wxICON_INFORMATION), wxOK | wxICON_INFORMATION);
    // Spoken before the box was shown (the box waited for it).
    EXPECT_EQ(box->said_before, (std::vector<std::string>{_about_spoken_text()}));
}

TEST_F(FrameModesTest, HtmlHelpOpensTheShippedPageOrSaysItIsMissing) {
    lang::set_language("en");
    make_frame();
    wxCommandEvent help(wxEVT_MENU, wxID_HELP);
    {
        testing::FakeDesktopOpener opener;
        frame->on_open_help(help);
        const std::string page = (std::filesystem::path(VONTRA_PROGRAM_DIR) / "Help" / "en" / "index.html").string();
        EXPECT_TRUE(pump_until([&] { return opener.received() == "[" + page + "]\n"; })) << opener.received();
    }

    testing::TempDir empty;
    set_app_dir(empty.path());
    auto box = box_of([&] { frame->on_open_help(help); });
    set_app_dir(VONTRA_PROGRAM_DIR);
    ASSERT_TRUE(box);
    const std::string missing = "Help file not found: " + (empty.path() / "Help" / "cs" / "index.html").string();
    EXPECT_EQ(box->caption, "Help");
    EXPECT_EQ(box->message, missing);
    EXPECT_TRUE(heard("Help. " + missing + ". Press Enter."));
}

}  // namespace
}  // namespace vontra
