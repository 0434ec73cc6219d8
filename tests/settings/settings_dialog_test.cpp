// The settings dialog's layout, its category list and the spoken conduct
// of its controls, with real key presses where the toolkit's own handling
// matters (Tab, Enter and Down on the list, a choice, Escape).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "settings_fixture.h"
#include "support/modal_script.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// Controls of every kind on a page of their own, shown, and registered as
// the pages do.
struct Controls {
    // The page owns these windows as their parent, so the pointers are borrowed and dangle once
    // the dialog is destroyed.
    wxCheckBox* check = nullptr;
    wxChoice* choice = nullptr;
    wxChoice* empty_choice = nullptr;
    wxSlider* pitch = nullptr;
    wxSlider* volume = nullptr;
    wxTextCtrl* text = nullptr;
    wxButton* button = nullptr;
    wxListBox* list = nullptr;
    wxListBox* unlabelled_list = nullptr;
    wxStaticText* other = nullptr;

    // Adds an eighth page to the book but no row to category_list, so after this the selected row
    // and the shown page no longer match: row 0 stays selected while page 7 is shown. Tab follows
    // the order of construction, which is why the checkbox is the first stop after the list.
    explicit Controls(SettingsDialog& d) {
        auto* page = new wxPanel(d.book);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        page->SetSizer(sizer);
        check = new wxCheckBox(page, wxID_ANY, "Enable sounds");
        check->SetValue(true);
        choice = new wxChoice(page, wxID_ANY);
        choice->Append("English");
        choice->Append("Čeština");
        choice->SetSelection(0);
        empty_choice = new wxChoice(page, wxID_ANY);
        // The sliders are children of a static box and are registered without a label, so the
        // caption of the box has to supply the name in "Voice pitch: 50".
        auto* pitch_box = new wxStaticBoxSizer(wxVERTICAL, page, "Voice pitch");
        pitch = new wxSlider(pitch_box->GetStaticBox(), wxID_ANY, 10, 0, 20);
        pitch_box->Add(pitch, 1, wxEXPAND);
        auto* volume_box = new wxStaticBoxSizer(wxVERTICAL, page, "Voice volume");
        volume = new wxSlider(volume_box->GetStaticBox(), wxID_ANY, 100, 0, 100);
        volume_box->Add(volume, 1, wxEXPAND);
        text = new wxTextCtrl(page, wxID_ANY);
        text->ChangeValue("/home/jana/Programs");
        button = new wxButton(page, wxID_ANY, "Voice test");
        list = new wxListBox(page, wxID_ANY);
        unlabelled_list = new wxListBox(page, wxID_ANY);
        other = new wxStaticText(page, wxID_ANY, "a static text");
        // The element type is spelled out because the pointers have different classes and a bare
        // braced list gives no common type to deduce. The sliders are absent here because they
        // enter the page's sizer inside their boxes.
        for (wxWindow* w : std::initializer_list<wxWindow*>{check, choice, empty_choice, text, button, list,
                                                             unlabelled_list, other})
            sizer->Add(w, 0, wxALL, 2);
        sizer->Add(pitch_box, 0, wxEXPAND);
        sizer->Add(volume_box, 0, wxEXPAND);
        // Repoints the dialog's own members: from here the dialog's real pitch slider cannot be
        // reached through slider_pitch, and code that dereferences slider_rate must not run. The
        // pitch slider spans 0 to 20 and its position is expected to be spoken as a percentage, so
        // 10 is heard as 50.
        d.slider_pitch = pitch;
        d.slider_rate = nullptr;
        d._register_a11y(check);
        d._register_a11y(choice, std::string("Application language"));
        d._register_a11y(empty_choice, std::string("Voice"));
        d._register_a11y(pitch);
        d._register_a11y(volume);
        d._register_a11y(text, std::string("Folder with saved programs"));
        // The label is passed to prove that it has no effect: the cases expect the button's own
        // caption, "Voice test", with and without the label.
        d._register_a11y(button, std::string("ignored for buttons"));
        d._register_a11y(list, std::string("Profiles"));
        d._register_a11y(unlabelled_list);
        // Written straight into the label map instead of being registered, to cover a control of a
        // kind with no value to speak. It yields its label when labels are included and an empty
        // string otherwise.
        d._a11y_labels[other] = "Other";
        d.book->AddPage(page, "Test");
        // ChangeSelection switches the page without sending the page-change events that
        // SetSelection would send.
        d.book->ChangeSelection(d.book->GetPageCount() - 1);
        page->Layout();
    }
};

// Pins the numbering the other tests lean on: row i of the list and page i of the book have the
// same name, so 0 is General, 3 is Storage and 6 is Profile.
TEST_F(SettingsDialogTest, LayoutCategoriesAndButtons) {
    SettingsDialog& d = open();
    EXPECT_EQ(d.GetTitle(), "Settings");
    EXPECT_EQ(d.GetSize(), wxSize(600, 400));
    EXPECT_EQ(d.GetWindowStyleFlag() & wxRESIZE_BORDER, 0);
    const std::vector<std::string> categories{"General", "Voice",         "Sounds", "Storage",
                                              "Printing", "Program start", "Profile"};
    ASSERT_EQ(d.category_list->GetCount(), categories.size());
    ASSERT_EQ(d.book->GetPageCount(), categories.size());
    for (size_t i = 0; i < categories.size(); ++i) {
        EXPECT_EQ(d.category_list->GetString(i).utf8_string(), categories[i]);
        EXPECT_EQ(d.book->GetPageText(i).utf8_string(), categories[i]);
        EXPECT_EQ(d.book->GetPage(i)->GetParent(), d.book);
    }
    EXPECT_EQ(d.category_list->GetSelection(), 0);
    EXPECT_EQ(d.book->GetSelection(), 0);
    EXPECT_EQ(d.GetDefaultItem(), d.btn_ok);
    EXPECT_EQ(d.btn_ok->GetId(), wxID_OK);
    EXPECT_EQ(d.btn_cancel->GetId(), wxID_CANCEL);
    EXPECT_FALSE(d.info_bar->IsShown());
    // The keyboard order is the order of creation: list, book, notice bar, OK, Cancel.
    const wxWindowList& children = d.category_list->GetParent()->GetChildren();
    std::vector<wxWindow*> order(children.begin(), children.end());
    // Gives a window's position among its siblings, which wxWidgets keeps in creation order and
    // uses for Tab. The comparisons need the list, the book and both buttons to share one parent.
    auto at = [&](wxWindow* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_LT(at(d.category_list), at(d.book));
    EXPECT_LT(at(d.book), at(d.btn_ok));
    EXPECT_LT(at(d.btn_ok), at(d.btn_cancel));
    // Selecting a category shows its page: the indexes never differ.
    for (int i : {6, 3, 0}) {
        // Setting the selection from code sends no wxEVT_LISTBOX, so the event a user's click
        // would cause is built by hand, with the row in its int, and passed to the list's
        // handlers.
        d.category_list->SetSelection(i);
        wxCommandEvent e(wxEVT_LISTBOX, d.category_list->GetId());
        e.SetInt(i);
        e.SetEventObject(d.category_list);
        d.category_list->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(d.book->GetSelection(), i);
    }
}

// Asks _describe_control for the text directly, with no focus or speech involved. The flag decides
// whether the label precedes the value, as focus speech needs it, or the value stands alone, as
// change speech does.
TEST_F(SettingsDialogTest, DescriptionsByKind) {
    SettingsDialog& d = open();
    Controls c(d);
    struct Case {
        wxWindow* ctrl;
        bool include_label;
        std::string expected;
    };
    // A row is added but not selected, so the list has content and still no current value; its
    // description then falls back to the label even where the label was not asked for.
    c.list->Append("Programmer profile");
    const std::vector<Case> cases{
        {c.check, true, "Enable sounds: checked"},
        {c.check, false, "checked"},
        {c.choice, true, "Application language: English"},
        {c.choice, false, "English"},
        {c.empty_choice, true, "Voice: "},  // no voices installed
        {c.pitch, true, "Voice pitch: 50"},
        {c.pitch, false, "50"},
        {c.volume, true, "Voice volume: 100"},
        {c.text, true, "Folder with saved programs: /home/jana/Programs"},
        {c.text, false, "/home/jana/Programs"},
        {c.button, true, "Voice test"},
        {c.button, false, "Voice test"},
        {c.list, true, "Profiles"},  // no row selected
        {c.list, false, "Profiles"},
        {c.unlabelled_list, true, "List"},
        {c.unlabelled_list, false, "List"},
        {c.other, true, "Other"},
        {c.other, false, ""},
        {d.category_list, true, "Categories: General"},
        {d.category_list, false, "General"},
        {d.btn_ok, true, "OK"},
        {d.btn_cancel, true, "Cancel"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(d._describe_control(k.ctrl, k.include_label), k.expected) << k.expected;
    // With a row selected the same list gains a value, and its description changes from "Profiles"
    // to label and row.
    c.list->SetSelection(0);
    EXPECT_EQ(d._describe_control(c.list), "Profiles: Programmer profile");
    c.check->SetValue(false);
    EXPECT_EQ(d._describe_control(c.check), "Enable sounds: not checked");
    // One step on the 0 to 20 scale is worth 5: position 11 gives 11 * 100 / 20 = 55, and the top
    // position 20 gives 100.
    c.pitch->SetValue(11);
    EXPECT_EQ(d._describe_control(c.pitch, false), "55");
    c.pitch->SetValue(20);
    EXPECT_EQ(d._describe_control(c.pitch, false), "100");
    // A registered empty label is the label: the slider's box does not name it then.
    d._a11y_labels[c.volume] = "";
    EXPECT_EQ(d._describe_control(c.volume), "100");
}

// Focus speech is held back until announce_and_select_first_item() runs, because otherwise the
// first category would be spoken on top of the title or ahead of it.
TEST_F(SettingsDialogTest, OpensSilentlyAndSpeaksOnceItsTitleHasBeenSpoken) {
    SettingsDialog& d = open();
    d.Show();
    pump_until([&] { return wxWindow::FindFocus() == d.category_list; });
    // Pumps on after the focus has arrived, so that an utterance triggered late by the focus event
    // would still be caught by the check for silence.
    pump_for(100ms);
    EXPECT_TRUE(said_when_quiet().empty());
    bool announced = false;
    // The announcement runs in the callback that follows the title, which is what fixes the order
    // of the two utterances expected below.
    open_with_title("Settings", [&] {
        d.announce_and_select_first_item();
        announced = true;
    });
    ASSERT_TRUE(pump_until([&] { return announced; }));
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Settings", "Categories: General"}));
    EXPECT_EQ(wxWindow::FindFocus(), d.category_list);
}

TEST_F(SettingsDialogTest, TabDuringTheTitleIsSilentAndSpeaksAfterwards) {
    SettingsDialog& d = open();
    Controls c(d);
    d.Show();
    // The Tab comes before the announcement, so the focus moves into the page while focus speech
    // is still suppressed.
    real_key(&d, d.category_list, WXK_TAB);
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == c.check; }));
    // The announcement has to cope with a page that does not belong to the selected row: page 7 is
    // shown while row 0, General, is the one to be spoken.
    EXPECT_EQ(d.book->GetSelection(), 7);
    pump_for(100ms);
    EXPECT_TRUE(said_when_quiet().empty());
    d.announce_and_select_first_item();
    // The list takes the focus back and speaks once.
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Categories: General"}));
    // The same Tab that was silent before now speaks, which shows that the announcement lifted the
    // suppression.
    EXPECT_EQ(said_by([&] { key(WXK_TAB); }), (std::vector<std::string>{"Enable sounds: checked"}));
}

TEST_F(SettingsDialogTest, DownOnTheListNamesTheCategoryAloneAndKeepsTheFocus) {
    SettingsDialog& d = open_announced();
    // Row 0 is selected after opening, so Down goes to row 1. Moving inside the list is a change,
    // not a new focus, hence "Voice" and not "Categories: Voice".
    EXPECT_EQ(said_by([&] { real_key(&d, d.category_list, WXK_DOWN); }), (std::vector<std::string>{"Voice"}));
    EXPECT_EQ(d.book->GetSelection(), 1);
    EXPECT_EQ(wxWindow::FindFocus(), d.category_list);
    EXPECT_EQ(said_by([&] { key(WXK_DOWN); }), (std::vector<std::string>{"Sounds"}));
    EXPECT_EQ(d.book->GetSelection(), 2);
}

TEST_F(SettingsDialogTest, EnterOnTheListJumpsIntoThePage) {
    SettingsDialog& d = open_announced({{"check_updates_on_start", true}, {"language", "en"}});
    // Puts the list on a category, presses one of the Enter keys there and returns the last
    // utterance, which is the description of the control that received the focus. The placeholder
    // makes a jump without speech show up as a readable mismatch instead of a call to back() on an
    // empty vector.
    auto jump_from = [&](int category, int enter) {
        d.category_list->SetSelection(category);
        // Selecting the row from code sends no event, so the page has to be switched separately to
        // match.
        d.book->ChangeSelection(category);
        real_key(&d, d.category_list, WXK_HOME);  // the focus on the list, as a user has it
        // Home served to bring the focus to the list but also moved the selection to the first
        // row, so row and page are set a second time before Enter.
        d.category_list->SetSelection(category);
        d.book->ChangeSelection(category);
        const auto spoken = said_by([&] {
            if (enter == WXK_RETURN)
                key(WXK_RETURN);
            else
                EXPECT_FALSE(press(d.category_list, enter));  // consumed (the simulator has no keypad Enter)
        });
        return spoken.empty() ? std::string("(nothing)") : spoken.back();
    };
    EXPECT_EQ(jump_from(0, WXK_RETURN), "Check updates after startup: checked");
    EXPECT_EQ(wxWindow::FindFocus(), d.cb_check_updates_on_start);
    // The dialog was opened without a stored folder, so the field is empty and nothing follows the
    // label.
    EXPECT_EQ(jump_from(3, WXK_NUMPAD_ENTER), "Folder with saved programs: ");
    // The box around the page's controls does not take the jump.
    EXPECT_EQ(jump_from(5, WXK_RETURN), "Run program after opening from catalog: not checked");
    EXPECT_EQ(wxWindow::FindFocus(), d.cb_run_after_open_from_catalog);
    EXPECT_EQ(jump_from(6, WXK_RETURN), "Profiles: Programmer profile");
    // A hidden control is passed over.
    d.cb_check_updates_on_start->Hide();
    // With the update checkbox hidden, the next control on the General page takes the jump; the
    // stored "en" makes it read "English".
    EXPECT_EQ(jump_from(0, WXK_RETURN), "Application language: English");
}

TEST_F(SettingsDialogTest, EnterOnAPageWithoutControlsKeepsTheFocusAndSaysNothing) {
    SettingsDialog& d = open_announced();
    auto* empty = new wxPanel(d.book);
    empty->SetSizer(new wxBoxSizer(wxVERTICAL));
    // A static text cannot take the focus, so the page has a child window and still offers no
    // target for the jump.
    new wxStaticText(empty, wxID_ANY, "nothing to focus");
    d.book->AddPage(empty, "Empty");
    d.book->ChangeSelection(d.book->GetPageCount() - 1);
    d.category_list->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == d.category_list; }));
    said_when_quiet();
    // A false result means the key was consumed, even though there is nowhere to jump to.
    EXPECT_FALSE(press(d.category_list, WXK_NUMPAD_ENTER));
    EXPECT_TRUE(said_when_quiet().size() == said().size());
    EXPECT_EQ(wxWindow::FindFocus(), d.category_list);
}

TEST_F(SettingsDialogTest, FocusAndChangeSpeech) {
    SettingsDialog& d = open_announced();
    Controls c(d);
    EXPECT_EQ(said_by([&] { real_key(&d, d.category_list, WXK_TAB); }),
              (std::vector<std::string>{"Enable sounds: checked"}));
    // A toggle speaks the new state alone, since the label was already heard when the checkbox got
    // the focus.
    EXPECT_EQ(said_by([&] { key(WXK_SPACE); }), (std::vector<std::string>{"not checked"}));
    // A choice sends no focus event on GTK; it speaks all the same.
    EXPECT_EQ(said_by([&] { key(WXK_TAB); }), (std::vector<std::string>{"Application language: English"}));
    EXPECT_EQ(said_by([&] { key(WXK_TAB, wxMOD_SHIFT); }), (std::vector<std::string>{"Enable sounds: not checked"}));
    // The slider: focus, then one step up.
    const auto on_slider = said_by([&] { real_key(&d, c.pitch, WXK_LEFT); });
    ASSERT_FALSE(on_slider.empty());
    EXPECT_EQ(on_slider.front(), "Voice pitch: 50");
    EXPECT_EQ(c.pitch->GetValue(), 9);
    EXPECT_EQ(on_slider.back(), "45");
    // Typing into the field speaks its whole text; emptying it says nothing.
    c.text->ChangeValue("a");
    // Puts the caret behind the "a", so that the typed letter gives "ab" and not "ba".
    real_key(&d, c.text, WXK_END);
    const auto typed = said_by([&] { key('b'); });
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back(), "ab");
    // SetValue, unlike ChangeValue, sends a text event, so the change handling does run here.
    // SettingsParentFrame::speak drops empty text as well.
    EXPECT_TRUE(said_by([&] { c.text->SetValue(""); }).empty());
}

// The suppression covers focus speech alone: a changed value is spoken while the flag is still
// set, and speaking it does not clear the flag.
TEST_F(SettingsDialogTest, ChangeSpeechIsNotMutedBeforeTheTitle) {
    SettingsDialog& d = open();
    Controls c(d);
    c.text->SetValue("/tmp/x");
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"/tmp/x"}));
    EXPECT_TRUE(d._suppress_focus_speech);
}

TEST_F(SettingsDialogTest, CtrlAloneCutsTheSpeechAndGoesOn) {
    // A queue of the test's own, so that the messages can be read.
    auto queue = std::make_shared<TtsQueue>();
    auto interrupt = make_event();
    // The fixture's own queue is drained by its speech engine, which would take the messages
    // before the test could look at them.
    Owned<SettingsDialog> d(frame, Json::object(), std::vector<std::string>{}, queue, interrupt);
    d->Show();
    int seen_by_list = 0;
    // Handlers bound later run first, so this one sees the key before those bound earlier on the
    // list, and Skip() passes it on to them. A count of 1 shows that cutting the speech neither
    // swallowed nor repeated the key.
    d->category_list->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_CONTROL) ++seen_by_list;
        e.Skip();
    });
    real_key(d.window, d->category_list, WXK_CONTROL);
    ASSERT_TRUE(pump_until([&] { return interrupt->is_set(); }));
    pump_until([&] { return seen_by_list > 0; });
    EXPECT_EQ(seen_by_list, 1);
    // The queue may also hold speech, so the loop empties it and remembers whether an interrupt
    // was among the messages.
    bool interrupted = false;
    while (auto m = queue->get_nowait()) interrupted |= std::holds_alternative<msg::INTERRUPT>(*m);
    EXPECT_TRUE(interrupted);
    // Other keys still work.
    key(WXK_DOWN);
    EXPECT_TRUE(pump_until([&] { return d->category_list->GetSelection() == 1; }));
}

TEST_F(SettingsDialogTest, EscapeCancelAndTheCloseBoxEndWithCancel) {
    const Json settings = {{"voice_rate", 7}, {"language", "en"}};
    for (int way = 0; way < 3; ++way) {
        SettingsDialog& d = open(settings);
        // The steps must be armed before ShowModal(), which blocks until the dialog ends. Waiting
        // for the focus on the list as well as for the modal state ensures that Escape arrives
        // where a user would press it.
        RunWhenReady steps([&] { return d.IsModal() && wxWindow::FindFocus() == d.category_list; },
                           [&] {
                               if (way == 0) real_key(&d, d.category_list, WXK_ESCAPE);
                               if (way == 1) {
                                   wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
                                   press.SetEventObject(d.btn_cancel);
                                   d.btn_cancel->GetEventHandler()->ProcessEvent(press);
                               }
                               if (way == 2) d.Close();
                           });
        EXPECT_EQ(d.ShowModal(), wxID_CANCEL) << way;
        EXPECT_TRUE(steps.ran());
        EXPECT_EQ(d.get_settings(), settings);
        // Ending the dialog must leave the object alive, because the fixture owns it and
        // get_settings() is still read after ShowModal() returns.
        EXPECT_FALSE(d.IsBeingDeleted());
        dialog.reset();
    }
}

}  // namespace

namespace {

TEST_F(SettingsDialogTest, EnterOnTheListNeverPressesOk) {
    SettingsDialog& d = open();
    RunWhenReady steps([&] { return d.IsModal() && wxWindow::FindFocus() == d.category_list; },
                       [&] {
                           real_key(&d, d.category_list, WXK_RETURN);
                           pump_until([&] { return wxWindow::FindFocus() == d.cb_check_updates_on_start; });
                           // The echo may arrive some time after the Enter, so the dialog is kept
                           // running for a while after the jump. Had the echo pressed OK, the
                           // dialog would no longer be modal, EndModal() would be passed over and
                           // ShowModal() would return another code than wxID_CANCEL.
                           pump_for(600ms);
                           if (d.IsModal()) d.EndModal(wxID_CANCEL);
                       });
    // GTK's echo of the Enter as a press of the default button did not end it.
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(steps.ran());
}

}  // namespace
