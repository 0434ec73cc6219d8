// The settings dialog as its user opens it: the title, then the first
// category; OK saving and applying, every other end cancelling; the voice
// test, the folder picker, the profiles and the notice bar (in virtual
// time).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "dialogs/accessible_dir_dialog.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/report_list.h"
#include "platform/printers.h"
#include "settings/settings_controller.h"
#include "settings_fixture.h"
#include "support/fake_settings.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The open settings dialog, found among the top-level windows.
SettingsDialog* open_settings_dialog() {
    // The controller creates the dialog itself, so the tests have to search for it. Asking for
    // IsModal() leaves out a dialog that is not yet running or has already ended; the result is
    // null then, and the pointer is borrowed.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<SettingsDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}
// Works like the search above, for the folder picker that runs on top of the settings dialog.
AccessibleDirDialog* open_picker() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<AccessibleDirDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

// Drives the real controller against recorded dependencies: settings in memory, a counted save, a
// captured volume and folder, and the fixture's speech queue. Each test passes its steps to run(),
// then checks what the controller stored, applied and said.
class SettingsOpeningTest : public SettingsDialogTest {
protected:
    void SetUp() override {
        SettingsDialogTest::SetUp();
        // A skip in the base class returns from that SetUp alone, so it is checked again here;
        // without it the controller would be built around a null frame.
        if (IsSkipped()) return;
        settings.replace({{"language", "en"},
                          {"voice_pitch", 10},
                          {"sound_volume", 100},
                          {"programs_folder", programs.path().string()},
                          {"user_id", "u-1"}});
        SettingsController::Dependencies d;
        d.settings = &settings;
        // The result is read at the time of the call, so a test can clear save_succeeds after the
        // controller has been built.
        d.save_settings = [this] {
            ++saves;
            return save_succeeds;
        };
        d.tts_queue = tts_queue;
        d.tts_interrupt_event = tts_interrupt_event;
        d.set_sound_volume_level = [this](double level) { volume = level; };
        d.programs_folder = [this] { return window_folder; };
        d.set_programs_folder = [this](const fs::path& folder) { window_folder = folder; };
        d.interpreter = [] { return nullptr; };
        d.window = frame;
        d.available_voices = [] { return std::vector<std::string>{"Anna", "Bob"}; };
        // Posted work runs from the event loop after the current handler, so a test has to pump
        // before it sees the effect.
        d.post_to_gui = [](std::function<void()> work) { wxTheApp->CallAfter(std::move(work)); };
        // The completion is posted with CallAfter and so runs on the GUI thread, whichever thread
        // reports the end of the speech. It is this callback that lets the announcement of the
        // first category follow the title.
        d._speak_nonblocking_with_done = [this](const std::string& text, std::function<void()> on_done) {
            tts_queue->put(msg::SPEAK_PURGE{text, [on_done] { wxTheApp->CallAfter(on_done); }});
        };
        // The tests use this utterance as the mark that the controller has finished with the
        // dialog: it is expected last after OK and after cancelling alike.
        d._announce_current_mode = [this] { tts_queue->put(msg::SPEAK_PURGE{"Interactive mode", {}}); };
        controller = std::make_unique<SettingsController>(std::move(d));
    }
    // Opens the dialog and runs `steps` in it once its first category has
    // been announced (or at once with `before_title`).
    void run(const std::function<void(SettingsDialog&)>& steps, bool before_title = false) {
        // Armed before on_show_settings(), which does not return until the dialog has ended. The
        // suppression flag turning false is the sign that the first category has been announced.
        RunWhenReady script(
            [&] {
                SettingsDialog* d = open_settings_dialog();
                return d && (before_title || !d->_suppress_focus_speech);
            },
            [&] {
                SettingsDialog& d = *open_settings_dialog();
                steps(d);
                // Steps that leave the dialog open would block the test for good, so it is ended
                // here. That also means a test of a particular way to close must wait for the end
                // itself.
                if (d.IsModal()) d.EndModal(wxID_CANCEL);
            });
        controller->on_show_settings();
        EXPECT_TRUE(script.ran());
        // Lets work posted while the dialog was closing run before the test checks its results.
        pump_for(50ms);
    }
    // Sends the button event straight to the button's handlers, so neither the mouse nor the focus
    // is involved and the focus stays where it was.
    static void press(wxButton* button) {
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }
    // Waits until the speech has settled and compares complete utterances; a part of a longer one
    // does not count.
    bool said_words(const std::string& words) {
        const auto all = said_when_quiet();
        return std::find(all.begin(), all.end(), words) != all.end();
    }

    // The settings hold no printer at the start, so the default printer named here is what OK is
    // expected to store.
    FakePrinters printers{{"Office", "Laser"}, "Office"};
    TempDir programs;
    FakeSettings settings;
    int saves = 0;
    bool save_succeeds = true;
    // Empty until a level is applied. The checks fall back to -1, which keeps a level of 0 apart
    // from one that was not set.
    std::optional<double> volume;
    fs::path window_folder = "/start/folder";
    // Declared after the settings and the other members its callbacks use, so it is destroyed
    // before them.
    std::unique_ptr<SettingsController> controller;
};

TEST_F(SettingsOpeningTest, OkWithNothingChangedSavesAppliesAndSaysSo) {
    const auto before = settings.snapshot();
    run([](SettingsDialog& d) { SettingsOpeningTest::press(d.btn_ok); });
    EXPECT_EQ(saves, 1);
    auto expected = before;
    const auto after = settings.snapshot();
    // The keys of the controls are written; the others are kept as they were.
    EXPECT_EQ(after["user_id"], "u-1");
    EXPECT_EQ(after["voice_pitch"], 10);
    EXPECT_EQ(after["printer_name"], "Office");
    EXPECT_EQ(window_folder, programs.path());
    // The stored volume of 0 to 100 is handed on as a level of 0 to 1, so 100 becomes 1.0.
    EXPECT_DOUBLE_EQ(volume.value_or(-1), 1.0);
    const auto all = said_when_quiet();
    // Two utterances open the dialog and two close it. The size is asserted first because the
    // indexing and the end() - 2 below rely on it; others may lie between.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], "Settings");
    EXPECT_EQ(all[1], "Categories: General");
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"Settings saved.", "Interactive mode"}));
}

// Applying does not depend on the write: the slider's 50 reaches the settings in memory and
// becomes the level 0.5 even though saving reported failure. The success message alone is left
// out.
TEST_F(SettingsOpeningTest, AFailedWriteSaysNoSettingsSavedButStillApplies) {
    save_succeeds = false;
    run([](SettingsDialog& d) {
        d.slider_sound_volume->SetValue(50);
        SettingsOpeningTest::press(d.btn_ok);
    });
    EXPECT_DOUBLE_EQ(volume.value_or(-1), 0.5);
    EXPECT_EQ(settings.get_int("sound_volume", -1), 50);
    EXPECT_FALSE(said_words("Settings saved."));
    EXPECT_EQ(said_when_quiet().back(), "Interactive mode");
}

TEST_F(SettingsOpeningTest, EveryOtherEndCancelsAndChangesNothing) {
    const auto before = settings.snapshot();
    // Cancelling must not ask anything. A message box would be reported as a failure, and it is
    // answered so that its modal loop does not hang the test.
    AccessibleMessageDialog::ScopedTestHook no_box([](AccessibleMessageDialog& box) {
        ADD_FAILURE() << box.message();
        box.answer(wxID_OK);
    });
    for (int way = 0; way < 3; ++way) {
        run([way](SettingsDialog& d) {
            // Changes controls directly and through a profile, so that there is something to
            // discard when the snapshots are compared.
            d.choice_language->SetSelection(2);
            d.list_profiles->SetSelection(1);
            SettingsOpeningTest::press(d.btn_activate_profile);
            if (way == 0) real_key(&d, d.category_list, WXK_ESCAPE);
            if (way == 1) SettingsOpeningTest::press(d.btn_cancel);
            if (way == 2) d.Close();
            // Waits for the dialog to end by the way under test; otherwise run() would end it with
            // wxID_CANCEL and hide a way that does not work.
            pump_until([&] { return !d.IsModal(); });
        });
        EXPECT_EQ(settings.snapshot(), before) << way;
        EXPECT_EQ(saves, 0);
        const auto all = said_when_quiet();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
                  (std::vector<std::string>{"Cancelled", "Interactive mode"}))
            << way;
    }
}

TEST_F(SettingsOpeningTest, ClosedBeforeItsTitleWasSpokenNothingFollows) {
    // A slow voice: the title is still being said when the dialog ends.
    tts_queue->put(msg::SPEAK_BLOCKING{std::string(300, 'x'), kNeutralPitchPeriod, nullptr});
    // The steps start before the title has been spoken, since waiting for the announcement would
    // defeat the purpose here.
    run([](SettingsDialog& d) { SettingsOpeningTest::press(d.btn_cancel); }, true);
    // Gives a late completion of the title time to arrive; it must not announce a category in a
    // dialog that has ended.
    pump_for(500ms);
    EXPECT_FALSE(said_words("Categories: General"));
    EXPECT_EQ(said_when_quiet().back(), "Interactive mode");
}

TEST_F(SettingsOpeningTest, ProgramsFolderAndVolumeApplied) {
    // The test does not create this folder, yet OK is expected to put it in use. A missing folder
    // written to the settings without the dialog, like "gone" below, is refused when they are
    // applied.
    const fs::path fresh = programs.path() / "new";
    run([&](SettingsDialog& d) {
        d.txt_programs_folder->ChangeValue(fresh.string());
        d.slider_sound_volume->SetValue(0);
        SettingsOpeningTest::press(d.btn_ok);
    });
    EXPECT_EQ(window_folder, fresh);
    EXPECT_DOUBLE_EQ(volume.value_or(-1), 0.0);
    // A stored folder that is no folder leaves the one in use.
    settings.set("programs_folder", (programs.path() / "gone").string());
    controller->_apply_settings();
    EXPECT_EQ(window_folder, fresh);
}

TEST_F(SettingsOpeningTest, TheVoiceTestUsesTheControlsAndStoresNothing) {
    run([&](SettingsDialog& d) {
        // Voice output is switched off in the controls on purpose: the test of the voice has to be
        // sent all the same.
        d.cb_voice_enabled->SetValue(false);
        d.slider_pitch->SetValue(14);
        d.slider_rate->SetValue(3);
        d.slider_voice_volume->SetValue(40);
        SettingsOpeningTest::press(d.btn_test_voice);  // no voice selected
        d.choice_voices->SetSelection(1);
        SettingsOpeningTest::press(d.btn_test_voice);
    });
    ASSERT_EQ(frame->voice_tests.size(), 2u);
    // Without a selection the name is present but empty, not an absent optional.
    EXPECT_EQ(frame->voice_tests[0].voice_name, std::optional<std::string>(""));
    EXPECT_EQ(frame->voice_tests[1].voice_name, std::optional<std::string>("Bob"));
    for (const VoiceSettings& v : frame->voice_tests) {
        EXPECT_EQ(v.voice_pitch, 14);
        EXPECT_EQ(v.voice_rate, 3);
        EXPECT_EQ(v.voice_volume, 40);
    }
    EXPECT_TRUE(said_words("This is the test of voice settings."));
    EXPECT_EQ(saves, 0);
    // The recording engine speaks the test at its volume and rate, then
    // the voice in use comes back.
    const auto calls = recording->speaks();
    auto test = calls.end();
    // Keeps the last match, so `test` ends at the second test, the one made with Bob; end()
    // remains if the phrase was not spoken at all.
    for (auto c = calls.begin(); c != calls.end(); ++c)
        if (c->spoken == "This is the test of voice settings.") test = c;
    ASSERT_NE(test, calls.end());
    EXPECT_EQ(test->volume, 40);
    // Calls without text are skipped to reach the next real utterance. Its volume, rate and voice
    // are compared with the first call, made before any test, to show that the test settings did
    // not stick.
    const auto after = std::find_if(test + 1, calls.end(), [](const auto& c) { return !c.spoken.empty(); });
    ASSERT_NE(after, calls.end());
    EXPECT_EQ(after->volume, calls.front().volume);
    EXPECT_EQ(after->rate, calls.front().rate);
    EXPECT_EQ(after->voice, calls.front().voice);
}

TEST_F(SettingsOpeningTest, ThePickerCancelledGivesTheButtonTheFocusBack) {
    std::string field;
    wxWindow* focus = nullptr;
    run([&](SettingsDialog& d) {
        // The picker runs its own modal loop inside the button's handler, so its steps are armed
        // before the press, which returns once the picker has closed.
        RunWhenReady in_picker([] { return open_picker() != nullptr; },
                               [&] {
                                   AccessibleDirDialog& picker = *open_picker();
                                   pump_until([&] { return said_words("Select programs folder"); });
                                   real_key(&picker, keys_window_of(picker.folder_list), WXK_ESCAPE);
                                   pump_until([&] { return !picker.IsModal(); });
                               });
        // The folder controls are on page 3, Storage, which has to be shown for the button to take
        // the focus back.
        d.book->ChangeSelection(3);
        press(d.btn_select_folder);
        EXPECT_TRUE(in_picker.ran());
        pump_until([&] { return wxWindow::FindFocus() == d.btn_select_folder; });
        focus = wxWindow::FindFocus();
        field = d.txt_programs_folder->GetValue().utf8_string();
        EXPECT_TRUE(pump_until([&] { return said().back() == "Cancelled"; }));
        // Checked again after the speech, so a focus that moved on in the meantime counts as a
        // failure. The pointer is just a flag once the dialog has ended and must not be
        // dereferenced.
        focus = focus == d.btn_select_folder ? focus : nullptr;
    });
    EXPECT_NE(focus, nullptr);
    EXPECT_EQ(field, programs.path().string());
}

TEST_F(SettingsOpeningTest, ThePickersFolderGoesIntoTheField) {
    const fs::path games = programs.path() / "Games";
    fs::create_directory(games);
    std::string field;
    bool focused = false;
    run([&](SettingsDialog& d) {
        RunWhenReady in_picker([] { return open_picker() != nullptr; },
                               [&] {
                                   AccessibleDirDialog& picker = *open_picker();
                                   pump_until([&] { return said_words("Select programs folder"); });
                                   picker.txt_path->ChangeValue(games.string());
                                   // ChangeValue sends no event, so the Enter that makes the
                                   // picker take over the typed path is sent by hand before its
                                   // OK.
                                   wxCommandEvent enter(wxEVT_TEXT_ENTER, picker.txt_path->GetId());
                                   enter.SetEventObject(picker.txt_path);
                                   picker.txt_path->GetEventHandler()->ProcessEvent(enter);
                                   press(picker.btn_ok);
                               });
        d.book->ChangeSelection(3);
        press(d.btn_select_folder);
        EXPECT_TRUE(in_picker.ran());
        field = d.txt_programs_folder->GetValue().utf8_string();
        // After a choice the focus goes to the field, so the new folder is read out; after a
        // cancelled picker it goes back to the button.
        focused = pump_until([&] { return wxWindow::FindFocus() == d.txt_programs_folder; });
        EXPECT_TRUE(pump_until([&] { return said().back() == "Folder with saved programs: " + games.string(); }));
    });
    EXPECT_EQ(field, games.string());
    EXPECT_TRUE(focused);
    // Nothing is stored before OK.
    EXPECT_EQ(settings.get_string("programs_folder", ""), programs.path().string());
}

// Each profile sets the controls of its own and leaves the others; OK
// stores them.
TEST_F(SettingsOpeningTest, ProfilesSetTheirControlsAndOkStoresThem) {
    struct Expect {
        int row;
        std::string startup, after_run;
        bool run_after_open, suppress, announce;
        int pitch;  // the pitch slider, moved to 3 before activation
    };
    // The settings carry over from one round to the next. Pitch and the conversational checkbox
    // are therefore set before each activation: rows 0 and 1 must leave the pitch at 3, row 2 puts
    // it back to 10.
    for (const Expect& e : {Expect{0, "conversational", "conversational", false, false, true, 3},
                            Expect{1, "catalog", "startup_screen", true, true, false, 3},
                            Expect{2, "conversational", "startup_screen", false, false, true, 10}}) {
        run([&](SettingsDialog& d) {
            d.slider_pitch->SetValue(3);
            d.cb_set_conversational_after_run->SetValue(false);
            d.list_profiles->SetSelection(e.row);
            press(d.btn_activate_profile);
            EXPECT_EQ(d.choice_language->GetStringSelection(), "English");
            EXPECT_TRUE(d.info_bar->IsShown());
            press(d.btn_ok);
        });
        EXPECT_EQ(settings.get_string("startupaction", ""), e.startup) << e.row;
        EXPECT_EQ(settings.get_string("after_run_action", ""), e.after_run) << e.row;
        // The fallback is the opposite of the expected value, so a key that was not stored fails
        // the check instead of passing by chance.
        EXPECT_EQ(settings.get_bool("run_after_open_from_catalog", !e.run_after_open), e.run_after_open);
        EXPECT_EQ(settings.get_bool("suppress_load_errors_after_loading", !e.suppress), e.suppress);
        EXPECT_EQ(settings.get_bool("announce_running_on_start", !e.announce), e.announce);
        EXPECT_EQ(settings.get_int("voice_pitch", -1), e.pitch);
        // The checkbox was cleared before activation, so true for row 2 comes from that profile,
        // while the other two leave it cleared.
        EXPECT_EQ(settings.get_bool("set_conversational_after_run", true), e.row == 2);
        EXPECT_EQ(settings.get_string("language", ""), "en");
    }
}

// Uses the dialog without the controller, because time is moved by hand here and the notice's
// timing is what counts.
TEST_F(SettingsOpeningTest, NoticesAreSpokenAndEachArmsItsOwnDismissal) {
    SettingsDialog& d = open_announced({{"language", "en"}}, {});
    d.list_profiles->SetSelection(1);
    EXPECT_EQ(said_by([&] { press(d.btn_activate_profile); }), (std::vector<std::string>{"Game profile set."}));
    EXPECT_TRUE(d.info_bar->IsShown());
    // The shown bar is no stop of Tab, either way.
    d.category_list->SetSelection(6);
    d.book->ChangeSelection(6);
    // The bar was created between the book and OK, so Tab would land in it if it took the focus;
    // both directions have to pass it by.
    EXPECT_EQ(said_by([&] { real_key(&d, d.btn_activate_profile, WXK_TAB); }).back(), "OK");
    EXPECT_EQ(said_by([&] { key(WXK_TAB, wxMOD_SHIFT); }).back(), "Activate selected profile");
    // Virtual time counted from the first notice: the second one appears at 2000 ms, the first
    // dismissal has run by 3000 ms, and at 5000 ms the second dismissal finds the bar already
    // hidden.
    clock->advance(2000ms);
    d.list_profiles->SetSelection(0);
    press(d.btn_activate_profile);
    EXPECT_TRUE(d.info_bar->IsShown());
    // The first notice's dismissal hides the second one, 1000 ms after it showed.
    clock->advance(1000ms);
    // Moving the clock makes a dismissal due; pumping gives the event loop the chance to carry it
    // out.
    pump_for(20ms);
    EXPECT_FALSE(d.info_bar->IsShown());
    clock->advance(2000ms);
    pump_for(20ms);
    EXPECT_FALSE(d.info_bar->IsShown());
    // No row selected: nothing.
    d.list_profiles->SetSelection(wxNOT_FOUND);
    EXPECT_TRUE(said_by([&] { press(d.btn_activate_profile); }).empty());
    // Moving in the list speaks the label alone.
    d.list_profiles->SetSelection(2);
    // Selecting the row from code sends no event, so the one a user's move would cause is built by
    // hand.
    wxCommandEvent moved(wxEVT_LISTBOX, d.list_profiles->GetId());
    moved.SetEventObject(d.list_profiles);
    moved.SetInt(2);
    EXPECT_EQ(said_by([&] { d.list_profiles->GetEventHandler()->ProcessEvent(moved); }),
              (std::vector<std::string>{"Default profile"}));
}

TEST_F(SettingsOpeningTest, ADismissalDueAfterTheDialogIsGoneDoesNothing) {
    SettingsDialog& d = open_announced();
    press(d.btn_activate_profile);
    clock->advance(1000ms);
    // Destroys the dialog while the dismissal is still pending and leaves `d` dangling, so nothing
    // below may use it.
    dialog.reset();
    clock->advance(3000ms);
    pump_for(20ms);
    // There is no state left to check: the test passes if the overdue dismissal runs without
    // touching the destroyed dialog and crashing.
    SUCCEED();
}

}  // namespace
