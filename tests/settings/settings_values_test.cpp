// The settings dialog's pages and its values: every control in page order
// with its spoken form, the controls filled from the settings, and the
// settings written back by OK, with the hand-edited, missing and refused
// values.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "dialogs/accessible_message_dialog.h"
#include "platform/printers.h"
#include "settings_fixture.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Each test opens a dialog over given settings, reads or changes its controls, presses OK through
// ok() and compares the JSON that comes back. The temporary folder supplies a programs folder that
// OK accepts, which matters because an empty folder field makes OK refuse to store anything.
class SettingsValuesTest : public SettingsDialogTest {
protected:
    // The settings as the store keeps them, with keys that no control shows.
    Json stored() const {
        // Many values differ from what an empty settings object shows, such as pitch 12 against 10
        // and volume 80 against 100, so a control that was not filled would write back something
        // else. user_id, catalog_last_seen_ids and something_else have no control and must survive
        // OK. The action "close" stands beside quit_after_run false to show that the action
        // decides when both are present.
        return Json{{"check_updates_on_start", false},
                    {"collect_analytics", true},
                    {"language", "en"},
                    {"startupaction", "menu"},
                    {"update_channel", "beta"},
                    {"voice_enabled", true},
                    {"voice_name", "Bob"},
                    {"voice_pitch", 12},
                    {"voice_rate", 7},
                    {"voice_volume", 80},
                    {"sounds_enabled", true},
                    {"sound_volume", 55},
                    {"programs_folder", folder.path().string()},
                    {"printer_name", "Laser"},
                    {"run_after_open_from_catalog", true},
                    {"suppress_load_errors_after_loading", false},
                    {"announce_running_on_start", true},
                    {"after_run_action", "close"},
                    {"set_conversational_after_run", false},
                    {"user_id", "0c6e4f0e-1f7e-4a38-9d7c-0a3b8f3c2d11"},
                    {"catalog_last_seen_ids", {"a", "b"}},
                    {"quit_after_run", false},
                    {"first_run_after_update", false},
                    {"something_else", {{"kept", 1}}}};
    }
    // OK pressed: the values stored (the dialog is not modal here, so it stays).
    Json ok(SettingsDialog& d) {
        // The event goes straight through the button's handler instead of the event queue, so the
        // dialog's OK handling, including any message box it shows, has finished when ProcessEvent
        // returns.
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(d.btn_ok);
        d.btn_ok->GetEventHandler()->ProcessEvent(press);
        // get_settings hands out a reference to the dialog's own member. Returning by value copies
        // it, so a test can still read the result after the dialog is destroyed.
        return d.get_settings();
    }
    // Every control of a page that takes the keyboard, in page order.
    static std::vector<wxWindow*> focusable(wxWindow* window) {
        std::vector<wxWindow*> out;
        for (wxWindow* child : window->GetChildren()) {
            // Boxes and panels are containers, so they are not listed even when they would accept
            // focus. The walk still goes down into them.
            if (!dynamic_cast<wxStaticBox*>(child) && !dynamic_cast<wxPanel*>(child) &&
                child->AcceptsFocusFromKeyboard())
                out.push_back(child);
            // Descending right after the child itself gives a depth-first order: nested controls
            // come before their parent's next sibling.
            for (wxWindow* below : focusable(child)) out.push_back(below);
        }
        return out;
    }
    static std::vector<std::string> entries(wxChoice* c) {
        std::vector<std::string> out;
        // The UTF-8 form lets accented labels compare equal to the plain string literals in the
        // tests.
        for (unsigned i = 0; i < c->GetCount(); ++i) out.push_back(c->GetString(i).utf8_string());
        return out;
    }

    TempDir folder;
    // Bob comes second, so a test that finds him selected cannot pass merely because the first
    // entry was taken.
    std::vector<std::string> voices{"Anna", "Bob"};
};

TEST_F(SettingsValuesTest, PagesHoldTheirControlsInOrderWithTheirDefaults) {
    // The default printer is the second one, which tells picking the default apart from picking
    // the first.
    FakePrinters printers({"Laser", "Office"}, "Office");
    // An empty object has none of the keys, so every control falls back to its default.
    SettingsDialog& d = open(Json::object(), voices);
    // One inner list per page of the book, at the same index. Sliders are spoken as a percentage
    // of their range: pitch at 10 of 20 is read as 50. The voice is read as empty although two are
    // offered, because none is stored.
    const std::vector<std::vector<std::string>> pages{
        {"Check updates after startup: checked", "Application language: Čeština", "Startup action: Interactive mode",
         "Update channel: Stable versions only", "Collect anonymous usage statistics: checked"},
        {"Enable TTS: checked", "Voice: ", "Voice pitch: 50", "Voice rate: 50", "Voice volume: 100", "Voice test"},
        {"Enable sounds: checked", "Sounds volume: 100"},
        {"Folder with saved programs: ", "Select folder..."},
        {"Printer: Office (default system printer)"},
        {"Run program after opening from catalog: not checked",
         "Suppress error messages after loading program from catalog: not checked",
         "Announce \"Running\" when starting a program: checked",
         "After program ends: Switch to Conversational mode",
         "Switch to Conversational mode when program ends or is interrupted: checked"},
        {"Profiles: Programmer profile", "Activate selected profile"},
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> spoken;
        for (wxWindow* w : focusable(d.book->GetPage(p))) spoken.push_back(d._describe_control(w));
        EXPECT_EQ(spoken, pages[p]) << "page " << p;
    }
    EXPECT_EQ(entries(d.choice_language), (std::vector<std::string>{"Čeština", "English", "Slovenčina"}));
    EXPECT_EQ(entries(d.choice_startup), (std::vector<std::string>{"Interactive mode", "Main menu", "Program catalog"}));
    EXPECT_EQ(entries(d.choice_update_channel),
              (std::vector<std::string>{"Stable versions only", "Stable and beta versions (for testers)"}));
    EXPECT_EQ(entries(d.choice_after_run), (std::vector<std::string>{"Go to startup screen",
                                                                     "Switch to Conversational mode",
                                                                     "Close application"}));
    EXPECT_EQ(entries(d.choice_voices), voices);
    EXPECT_EQ(entries(d.choice_printer), (std::vector<std::string>{"Laser", "Office (default system printer)"}));
    // The visible entry may carry the default printer's suffix, so the plain names are kept in a
    // parallel list with the same indexes.
    EXPECT_EQ(d.printer_names, (std::vector<std::string>{"Laser", "Office"}));
    // Pitch and rate run from 0 to 20 while both volumes run from 0 to 100, so one step of a voice
    // slider counts as 5 in speech.
    for (auto [slider, maximum] : {std::pair{d.slider_pitch, 20}, std::pair{d.slider_rate, 20},
                                   std::pair{d.slider_voice_volume, 100}, std::pair{d.slider_sound_volume, 100}}) {
        EXPECT_EQ(slider->GetMin(), 0);
        EXPECT_EQ(slider->GetMax(), maximum);
    }
    // Choosing the default printer's entry stands for its plain name.
    d.choice_printer->SetSelection(1);
    // The folder field is empty by default and OK refuses that, so it needs a usable path before
    // the printer can be checked. ChangeValue sets the text without sending a text event.
    d.txt_programs_folder->ChangeValue(folder.path().string());
    EXPECT_EQ(ok(d)["printer_name"], "Office");
}

TEST_F(SettingsValuesTest, NothingChangedComesBackUnchanged) {
    FakePrinters printers({"Office", "Laser"});
    const Json settings = stored();
    SettingsDialog& d = open(settings, voices);
    EXPECT_EQ(d.txt_programs_folder->GetValue().utf8_string(), folder.path().string());
    EXPECT_EQ(d.choice_printer->GetStringSelection(), "Laser");
    EXPECT_EQ(d.choice_voices->GetStringSelection(), "Bob");
    // Entry 2 is "Close application", the spoken form of the stored "close".
    EXPECT_EQ(d.choice_after_run->GetSelection(), 2);
    // Filling the field said nothing (it would cut the title).
    pump_for(50ms);
    EXPECT_TRUE(said_when_quiet().empty());
    // The whole objects are compared, so a lost unknown key, an added default or a changed type
    // would each fail here.
    EXPECT_EQ(ok(d), settings);
    // The addresses match only if the getter returns the dialog's own settings and not a copy.
    EXPECT_EQ(&d.get_settings(), &d.settings);
}

TEST_F(SettingsValuesTest, ValuesOutsideTheListsAndHandEditedOnes) {
    // Laser is both the default and the second entry, so selection 1 in the missing printer case
    // can only come from the default.
    FakePrinters printers({"Office", "Laser"}, "Laser");
    struct Case {
        const char* what;
        Json given;
        // Runs before OK is pressed, to check how the given values appear in the controls.
        std::function<void(SettingsDialog&)> shown;
        Json expected;  // the keys OK stores (null: left out)
    };
    // Two kinds of fallback are told apart. Where an unknown value selects a first entry, OK
    // writes that entry's value, so "desktop" becomes "conversational". Where nothing is selected,
    // as for language "es" or voice "Gone", OK leaves the stored value alone.
    const std::vector<Case> cases{
        {"unknown start action and channel", {{"startupaction", "desktop"}, {"update_channel", "nightly"}},
         [](SettingsDialog& d) {
             EXPECT_EQ(d.choice_startup->GetSelection(), 0);
             EXPECT_EQ(d.choice_update_channel->GetSelection(), 0);
         },
         {{"startupaction", "conversational"}, {"update_channel", "stable"}}},
        {"after run from quit_after_run", {{"after_run_action", nullptr}, {"quit_after_run", true}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_after_run->GetStringSelection(), "Close application"); },
         {{"after_run_action", "close"}, {"quit_after_run", true}}},
        {"after run without the switch", {{"after_run_action", nullptr}, {"set_conversational_after_run", false}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_after_run->GetStringSelection(), "Go to startup screen"); },
         {{"after_run_action", "startup_screen"}}},
        {"a printer gone: the default", {{"printer_name", "Gone"}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_printer->GetSelection(), 1); }, {{"printer_name", "Laser"}}},
        {"a language not offered is kept", {{"language", "es"}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_language->GetSelection(), wxNOT_FOUND); }, {{"language", "es"}}},
        {"a missing language stays missing", Json::object(),
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_language->GetStringSelection().utf8_string(), "Čeština"); },
         {{"language", nullptr}}},
        {"a voice gone keeps the stored one", {{"voice_name", "Gone"}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_voices->GetSelection(), wxNOT_FOUND); }, {{"voice_name", "Gone"}}},
        {"no voice stored: none written", {{"voice_name", ""}},
         [](SettingsDialog& d) { EXPECT_EQ(d.choice_voices->GetSelection(), wxNOT_FOUND); }, {{"voice_name", ""}}},
        {"values of other types and out of range",
         {{"voice_pitch", "high"}, {"voice_rate", 99}, {"voice_volume", -5}, {"sound_volume", 42.7},
          {"sounds_enabled", "yes"}, {"language", 5}, {"programs_folder", 3}, {"after_run_action", 2}},
         [](SettingsDialog& d) {
             // A value of the wrong type gives the default, so "high" becomes 10. Numbers out of
             // range are clamped: 99 becomes 20 for the rate and -5 becomes 0 for the volume. The
             // fraction of 42.7 is dropped.
             EXPECT_EQ(d.slider_pitch->GetValue(), 10);
             EXPECT_EQ(d.slider_rate->GetValue(), 20);
             // A number in place of the action name selects the first entry, unlike a null or
             // missing action, which is worked out from the other after-run keys.
             EXPECT_EQ(d.choice_after_run->GetSelection(), 0);
             EXPECT_TRUE(d.txt_programs_folder->GetValue().empty());
         },
         {{"voice_pitch", 10}, {"voice_rate", 20}, {"voice_volume", 0}, {"sound_volume", 42},
          {"sounds_enabled", true}, {"language", 5}, {"after_run_action", "startup_screen"}}},
    };
    // None of these cases should raise a box. One that appears fails the test, and answering it
    // keeps OK from waiting for a user.
    AccessibleMessageDialog::ScopedTestHook no_notice([](AccessibleMessageDialog& box) {
        ADD_FAILURE() << "a box: " << box.message();
        box.answer(wxID_OK);
    });
    for (const Case& k : cases) {
        Json given = k.given;
        SettingsDialog& d = open(given, voices);
        k.shown(d);
        // OK needs a usable folder. It is typed in only after the shown check has run, because one
        // case expects the field to be empty at that point.
        if (!given.contains("programs_folder") || !given["programs_folder"].is_string())
            d.txt_programs_folder->ChangeValue(folder.path().string());
        const Json out = ok(d);
        // Only the keys named in the case are compared; the rest of the output is not looked at.
        for (const auto& [key, value] : k.expected.items()) {
            // Null in the expected values stands for a key that must be absent, so a missing
            // language must not be stored as the default that the control displays.
            if (value.is_null())
                EXPECT_FALSE(out.contains(key)) << k.what << ": " << key;
            else
                EXPECT_EQ(out.value(key, Json()), value) << k.what << ": " << key;
        }
        // Destroys this case's dialog before the next one opens; d must not be used after this.
        dialog.reset();
    }
}

TEST_F(SettingsValuesTest, NoPrintersAndNoVoices) {
    FakePrinters printers({});
    // The first round has neither key and the second has both. With empty lists there is nothing
    // to select, so OK must neither invent a key nor drop a stored one.
    for (const Json& given : {Json::object(), Json{{"printer_name", "Laser"}, {"voice_name", "Bob"}}}) {
        SettingsDialog& d = open(given, {});
        EXPECT_EQ(d.choice_printer->GetCount(), 0u);
        EXPECT_EQ(d.choice_voices->GetCount(), 0u);
        EXPECT_EQ(d._describe_control(d.choice_voices), "Voice: ");
        d.txt_programs_folder->ChangeValue(folder.path().string());
        const Json out = ok(d);
        EXPECT_EQ(out.contains("printer_name"), given.contains("printer_name"));
        EXPECT_EQ(out.contains("voice_name"), given.contains("voice_name"));
        if (given.contains("printer_name")) {
            EXPECT_EQ(out["printer_name"], "Laser");
        }
        if (given.contains("voice_name")) {
            EXPECT_EQ(out["voice_name"], "Bob");
        }
        dialog.reset();
    }
}

TEST_F(SettingsValuesTest, ALanguageChangeIsStoredWithItsNotice) {
    FakePrinters printers({});
    SettingsDialog& d = open({{"language", "cs"}, {"programs_folder", folder.path().string()}}, voices);
    // Entry 1 is English, while "cs" had selected entry 0. SetSelection sends no event, so OK
    // itself has to notice the difference.
    d.choice_language->SetSelection(1);
    std::string box_message, box_title;
    size_t said_before_box = 0;
    // The hook runs while OK is still being handled. It notes how much had been said by then and
    // closes the box so that ok() can return.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        box_message = box.message();
        box_title = box.caption();
        said_before_box = said().size();
        box.answer(wxID_OK);
    });
    const Json out = ok(d);
    EXPECT_EQ(out["language"], "en");
    EXPECT_EQ(box_title, "Information");
    EXPECT_EQ(box_message, "Language changed. Changes will take effect after restarting the application.");
    const auto all = said_when_quiet();
    ASSERT_FALSE(all.empty());
    // Title, message and key hint form one utterance, and nothing is said after it.
    EXPECT_EQ(all.back(),
              "Information: Language changed. Changes will take effect after restarting the application. Press "
              "Enter.");
    EXPECT_EQ(said_before_box, all.size());  // spoken whole before the box showed
}

TEST_F(SettingsValuesTest, AProgramsFolderThatCannotBeUsedIsRefused) {
    FakePrinters printers({});
    // A plain file in the folder's place: a directory cannot be created beneath it, which makes
    // the third path below unusable.
    std::ofstream(folder.path() / "file") << "x";
    for (const std::string& bad : {std::string(), std::string("   "), (folder.path() / "file" / "sub").string()}) {
        const Json given{{"programs_folder", folder.path().string()}, {"voice_rate", 3}};
        SettingsDialog& d = open(given, voices);
        d.Show();
        // A valid change made along with the bad folder. The stored rate must stay 3, which shows
        // that a refusal stores nothing at all and not just no folder.
        d.slider_rate->SetValue(9);
        d.txt_programs_folder->ChangeValue(bad);
        std::string refusal;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            refusal = box.message();
            box.answer(wxID_OK);
        });
        EXPECT_EQ(ok(d), given) << bad;  // nothing stored
        EXPECT_FALSE(refusal.empty()) << bad;
        // Page 3 holds the programs folder. The book and the category list must move together so
        // that both show where the problem is.
        EXPECT_EQ(d.book->GetSelection(), 3);
        EXPECT_EQ(d.category_list->GetSelection(), 3);
        // Focus may settle only once events are handled, so they are pumped first; the check after
        // it gives a readable failure if the wait runs out.
        pump_until([&] { return wxWindow::FindFocus() == d.txt_programs_folder; });
        EXPECT_EQ(wxWindow::FindFocus(), d.txt_programs_folder);
        dialog.reset();
    }
    // A new folder is made by OK.
    const fs::path fresh = folder.path() / "new" / "Programs";
    SettingsDialog& d = open({{"programs_folder", folder.path().string()}}, voices);
    d.txt_programs_folder->ChangeValue(fresh.string());
    EXPECT_EQ(ok(d)["programs_folder"], fresh.string());
    EXPECT_TRUE(fs::is_directory(fresh));
}

// A user changes the voice rate, unticks a check box and picks another
// printer, by keys, and gets exactly those changes back.
TEST_F(SettingsValuesTest, ChangesMadeByKeysComeBackExactly) {
    // The stored Laser is entry 1, so one Down reaches Label at entry 2.
    FakePrinters printers({"Office", "Laser", "Label"}, "Office");
    const Json settings = stored();
    SettingsDialog& d = open(settings, voices);
    // Has to be set up before ShowModal, which blocks. The steps then run inside its modal loop,
    // once the category list has the focus.
    RunWhenReady steps([&] { return d.IsModal() && wxWindow::FindFocus() == d.category_list; },
                       [&] {
                           d.announce_and_select_first_item();
                           real_key(&d, d.category_list, WXK_DOWN);  // Voice
                           key(WXK_RETURN);                          // Enable TTS
                           // Each wait for focus keeps the next key from landing on the control
                           // that is being left.
                           pump_until([&] { return wxWindow::FindFocus() == d.cb_voice_enabled; });
                           for (int i = 0; i < 3; ++i) key(WXK_TAB);  // voice, pitch, rate
                           pump_until([&] { return wxWindow::FindFocus() == d.slider_rate; });
                           // One step of the slider: the rate goes from 7 to 8, spoken as 40.
                           key(WXK_RIGHT);
                           key('c', wxMOD_ALT);  // back to the categories
                           pump_until([&] { return wxWindow::FindFocus() == d.category_list; });
                           key(WXK_DOWN);  // Sounds
                           key(WXK_RETURN);
                           pump_until([&] { return wxWindow::FindFocus() == d.cb_sounds_enabled; });
                           key(WXK_SPACE);
                           key('c', wxMOD_ALT);
                           pump_until([&] { return wxWindow::FindFocus() == d.category_list; });
                           // From Sounds, two steps down pass over the programs folder page.
                           key(WXK_DOWN);
                           key(WXK_DOWN);  // Printing
                           key(WXK_RETURN);
                           pump_for(100ms);
                           key(WXK_DOWN);  // the next printer
                           pump_until([&] { return d.choice_printer->GetSelection() == 2; });
                           pump_for(100ms);
                           d.btn_ok->SetFocus();
                           pump_until([&] { return wxWindow::FindFocus() == d.btn_ok; });
                           key(WXK_SPACE);
                           pump_until([&] { return !d.IsModal(); }, 2000ms);
                           // If OK did not close the dialog, it is cancelled here, so the test
                           // fails on the result below and does not hang.
                           if (d.IsModal()) d.EndModal(wxID_CANCEL);
                       });
    ASSERT_EQ(d.ShowModal(), wxID_OK);
    // Starting from the original settings and altering three keys makes the comparison catch any
    // side effect on the others.
    Json expected = settings;
    expected["voice_rate"] = 8;
    expected["sounds_enabled"] = false;
    expected["printer_name"] = "Label";
    EXPECT_EQ(d.get_settings(), expected);
    const auto all = said_when_quiet();
    // Whole utterances are looked up, in no particular order. Arriving at a control speaks its
    // name and value, as in "Voice rate: 35" for 7 of 20, while a change speaks only the new
    // value.
    for (const char* words : {"Voice rate: 35", "40", "Enable sounds: checked", "not checked",
                              "Printer: Laser", "Label"})
        EXPECT_NE(std::find(all.begin(), all.end(), words), all.end()) << words;
}

}  // namespace
