// The settings dialog from the main window, by real keys: Ctrl+P, its title
// and first category, a slider moved, a profile activated and OK; the
// settings saved to settings.json and applied at once.
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "basic/interpreter.h"
#include "dialogs/accessible_message_dialog.h"
#include "settings/settings_dialog.h"
#include "support/modal_script.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

namespace fs = std::filesystem;
using testing::pump_until;
using testing::WindowTest;

// Starts the main window with English settings and waits until its start-up speech is over, so
// that a test begins with the window at rest.
class SettingsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here before a frame is made.
        if (IsSkipped() || HasFatalFailure()) return;
        // Written before the frame exists, because the tests compare spoken English words.
        write_settings(R"({"language": "en"})");
        make_frame();
        settle();
        // The greeting ends the start-up (which gives the input line the focus).
        ASSERT_TRUE(pump_until([&] {
            for (const auto& w : spoken())
                if (w.find("Ready") != std::string::npos) return true;
            return false;
        }));
        settle();
    }
    // Waits for an utterance equal to words, not merely containing them, at position from or
    // later. The start is limited to the current size because an iterator past the end would be
    // invalid. The list is fetched again on every poll, so speech that arrives during the wait
    // counts.
    bool heard(const std::string& words, size_t from = 0) {
        return pump_until([&] {
            const auto all = spoken();
            return std::find(all.begin() + static_cast<long>(std::min(from, all.size())), all.end(), words) !=
                   all.end();
        });
    }
    // Gives nullptr until the dialog is running modally, which lets the tests use it as the
    // condition for starting their steps.
    static SettingsDialog* dialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<SettingsDialog*>(w); d && d->IsModal()) return d;
        return nullptr;
    }
    // The condition never holds, so each key is followed by the full 60 ms of event handling
    // before the next one is sent.
    static void key(int code, int modifiers = 0) {
        wxUIActionSimulator().Char(code, modifiers);
        pump_until([] { return false; }, std::chrono::milliseconds(60));
    }
    // Read from disk each time, so it shows what was saved and not what the window holds in
    // memory.
    nlohmann::json stored() const {
        std::ifstream in(frame->settings.settings_file);
        return nlohmann::json::parse(in);
    }
};

TEST_F(SettingsWindowTest, CtrlPThenPitchAndGameProfileThenOk) {
    const fs::path folder = home.path() / "My programs";
    // Marks the end of the start-up speech, so the searches below cannot match something said
    // earlier.
    const size_t before = spoken().size();
    // Prepared before the dialog is opened, since a modal dialog keeps its caller waiting until it
    // closes. The steps also wait for _suppress_focus_speech to clear.
    testing::RunWhenReady steps([] { return dialog() && !dialog()->_suppress_focus_speech; },
                                [&] {
                                    SettingsDialog& d = *dialog();
                                    EXPECT_TRUE(heard("Categories: General", before));
                                    // ChangeValue sets the text without sending the event that
                                    // typing or SetValue would send.
                                    d.txt_programs_folder->ChangeValue(folder.string());
                                    d.Raise();
                                    d.category_list->SetFocus();
                                    // Simulated keys go to whatever has the focus, so it must have
                                    // arrived before the first one.
                                    pump_until([&] { return wxWindow::FindFocus() == d.category_list; });
                                    key(WXK_DOWN);    // Voice
                                    key(WXK_RETURN);  // Enable TTS
                                    key(WXK_TAB);     // the voice
                                    key(WXK_TAB);     // the pitch
                                    // One step up from the default pitch 10: it is saved as 11 but
                                    // spoken as 55.
                                    key(WXK_RIGHT);
                                    EXPECT_TRUE(heard("55", before));
                                    // Alt+C brings the keys back to the category list, where End
                                    // picks the last entry.
                                    key('c', wxMOD_ALT);
                                    key(WXK_END);  // Profile
                                    key(WXK_RETURN);
                                    key(WXK_DOWN);  // Game profile
                                    key(WXK_TAB);   // Activate selected profile
                                    key(WXK_SPACE);
                                    EXPECT_TRUE(heard("Game profile set.", before));
                                    key(WXK_TAB);  // OK
                                    key(WXK_SPACE);
                                    pump_until([&] { return !d.IsModal(); });
                                    // If the keys did not reach OK, the dialog is closed here.
                                    // Otherwise its modal loop would keep the test from ever
                                    // ending.
                                    if (d.IsModal()) d.EndModal(wxID_CANCEL);
                                });
    frame->Raise();
    frame->input_field->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    wxUIActionSimulator().Char('p', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return steps.ran(); }));
    EXPECT_TRUE(heard("Interactive mode", before));
    const auto all = spoken();
    const std::vector<std::string> heard_after(all.begin() + static_cast<long>(before), all.end());
    // Gives the end iterator for words that were not spoken, so each order check below fails when
    // its first phrase is missing. The second phrases were already confirmed by heard().
    const auto at = [&](const char* w) { return std::find(heard_after.begin(), heard_after.end(), w); };
    EXPECT_LT(at("Settings"), at("Categories: General"));
    EXPECT_LT(at("Settings saved."), at("Interactive mode"));
    ASSERT_NE(at("Settings saved."), heard_after.end());

    const nlohmann::json file = stored();
    EXPECT_EQ(file["voice_pitch"], 11);
    // The default settings have no such key; activating the profile adds it. The next three values
    // are the opposite of their defaults, while after_run_action keeps its default.
    EXPECT_EQ(file["startupaction"], "catalog");
    EXPECT_EQ(file["run_after_open_from_catalog"], true);
    EXPECT_EQ(file["suppress_load_errors_after_loading"], true);
    EXPECT_EQ(file["announce_running_on_start"], false);
    EXPECT_EQ(file["after_run_action"], "startup_screen");
    // The new folder is in use at once: the window's and SAVE's.
    EXPECT_EQ(frame->programs_folder, folder);
    // The interpreter holds its own copy of the folder as a string, so it is checked apart from
    // the window's.
    EXPECT_EQ(frame->interpreter->programs_folder.load(), folder.string());
}

TEST_F(SettingsWindowTest, ASettingsFileThatCannotBeWrittenSaysNoSettingsSaved) {
    // settings.json turned into a folder: the write fails.
    fs::remove(frame->settings.settings_file);
    fs::create_directory(frame->settings.settings_file);
    const size_t before = spoken().size();
    // Presses OK on the error box; a modal box without an answer would hold up the test.
    AccessibleMessageDialog::ScopedTestHook answer([](AccessibleMessageDialog& box) { box.answer(wxID_OK); });
    testing::RunWhenReady steps([] { return dialog() && !dialog()->_suppress_focus_speech; },
                                [&] {
                                    SettingsDialog& d = *dialog();
                                    d.slider_rate->SetValue(15);
                                    // The click goes straight to the button's event handler, so
                                    // this test does not depend on focus or key timing.
                                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                                    ok.SetEventObject(d.btn_ok);
                                    d.btn_ok->GetEventHandler()->ProcessEvent(ok);
                                });
    wxCommandEvent command(wxEVT_MENU, wxID_ANY);
    // Returns only after the dialog has closed, which is why the steps were set up first.
    frame->on_show_settings(command);
    EXPECT_TRUE(steps.ran());
    EXPECT_TRUE(heard("Interactive mode", before));
    const auto all = spoken();
    // Absence can be judged now because "Interactive mode" has been heard, and a successful save
    // is announced before it.
    EXPECT_EQ(std::find(all.begin() + static_cast<long>(before), all.end(), "Settings saved."), all.end());
    // Applied all the same.
    EXPECT_EQ(frame->settings.get_int("voice_rate", -1), 15);
    // Speech at a rate different from the first recorded one shows that the new value reached the
    // speech output and not only the settings.
    EXPECT_TRUE(pump_until([&] {
        for (const auto& c : recording->speaks())
            if (c.rate != recording->speaks().front().rate) return true;
        return false;
    }));
}

}  // namespace
}  // namespace vontra
