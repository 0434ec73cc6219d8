// The spoken application menu over a window with a small menu bar of its
// own: the opening sound and its wait, the levels, the rows' spoken texts,
// the commands it posts and its departures from the list conduct.
#include <wx/button.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>

#include "dialogs/application_menu_dialog.h"
#include "dialogs/spoken_list.h"
#include "platform/audio_device.h"
#include "spoken_dialog_fixture.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// Commands have fixed ids so that the tests can name them. The submenus get theirs from wxWidgets
// while running, and the tests read those back.
constexpr int OPEN_ID = 101, SAVE_ID = 102, EXIT_ID = 103, CHARACTERS_ID = 201, WORDS_ID = 202, BOTTOM_ID = 301;

// A main window with a menu bar, its sounds folder and audio device, that
// records the menu commands it receives.
class MenuFrame : public SpeakingFrame, public ApplicationMenuOwner {
public:
    MenuFrame(SpeechChannels channels, Services services, bool with_bar)
        : SpeakingFrame(channels), services_(std::move(services)) {
        if (with_bar) {
            // No menu is deleted here: each passes to the menu or bar it is appended to, and the
            // bar passes to the frame.
            auto* file = new wxMenu;
            file->Append(OPEN_ID, "Open program\tCtrl+O");
            file->Append(SAVE_ID, "Save program as\tCtrl+Shift+S");
            file->AppendSeparator();
            file->Append(EXIT_ID, "Exit\tAlt+F4");
            auto* echo = new wxMenu;
            echo->AppendRadioItem(CHARACTERS_ID, "Characters");
            echo->AppendRadioItem(WORDS_ID, "Words");
            auto* deep = new wxMenu;
            deep->Append(BOTTOM_ID, "Bottom");
            auto* nested = new wxMenu;
            nested->AppendSubMenu(deep, "Deep");
            auto* input = new wxMenu;
            input->AppendSubMenu(echo, "Keyboard echo");
            input->AppendSubMenu(nested, "Nested");
            auto* bar = new wxMenuBar;
            bar->Append(file, "&File");
            bar->Append(input, "&Input");
            // The single "&" marks an access key and "&&" stands for a literal ampersand. The
            // snapshot drops them all, which leaves "Help  more" with two blanks. The menu has no
            // items, so it also covers a submenu without children.
            bar->Append(new wxMenu, "&Help && more");
            SetMenuBar(bar);
            // The one disabled item; its row is spoken with "unavailable" at the end, yet its
            // command can still be chosen.
            bar->Enable(EXIT_ID, false);
        }
        // Bound without an id, so the commands of all items arrive here, in the order they are
        // handled.
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    }
    Services application_menu_services() const override { return services_; }
    std::vector<int> commands;

private:
    Services services_;
};

class MenuDialogTest : public SpokenDialogTest {
protected:
    void SetUp() override {
        SpokenDialogTest::SetUp();
        if (IsSkipped()) return;
        // The device is opened only once the base class is ready and has not skipped the test.
        device->open();
    }
    void TearDown() override {
        // The window goes first because its services refer to the queues and the device; the
        // device is closed last.
        if (menu_frame) menu_frame->Destroy();
        SpokenDialogTest::TearDown();
        device->close();
    }
    // The window with the shipped sounds folder (or `sounds`) and a menu bar.
    MenuFrame* window(std::filesystem::path sounds = std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds",
                      bool with_bar = true) {
        // The pointer is overwritten without destroying the window it held, so a test that calls
        // this in a loop must destroy the old one first.
        menu_frame =
            new MenuFrame({tts_queue, tts_interrupt_event}, {tts_queue, sound_queue, sounds, device}, with_bar);
        menu_frame->Show();
        return menu_frame;
    }
    using Menu = Owned<ApplicationMenuDialog>;
    // The menu opened and shown, its first level announced.
    std::unique_ptr<Menu> open_menu(MenuFrame* owner) {
        auto menu = std::make_unique<Menu>(owner, tts_queue, sound_queue);
        (*menu)->Show();
        // The delay depends on the length of the sound and is known only once the dialog exists.
        // Moving the clock by exactly that much makes the first level due; a delay of 0 means it
        // is already there.
        clock->advance(std::chrono::milliseconds((*menu)->opening_delay_ms()));
        return menu;
    }
    static void activate(ApplicationMenuDialog& menu, long row) {
        // The event names the row to activate but does not select it. A test that cares about the
        // selected row has to select it first.
        wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, menu.item_list->GetId());
        e.SetEventObject(menu.item_list);
        e.m_itemIndex = row;
        menu.item_list->GetEventHandler()->ProcessEvent(e);
    }
    static std::vector<std::string> rows(const ApplicationMenuDialog& menu) {
        std::vector<std::string> out;
        for (const wxString& r : menu.item_list->rows()) out.push_back(r.utf8_string());
        return out;
    }
    // The last utterance once the speech has settled.
    std::string last_said() {
        // This gives the latest words whether or not they are new, so a test that must prove
        // something was said again compares counts as well.
        auto all = said_when_quiet();
        return all.empty() ? "" : all.back();
    }

    std::shared_ptr<AudioDevice> device = std::make_shared<AudioDevice>();
    MenuFrame* menu_frame = nullptr;
};

// Builds an expected node by hand. The type is left at its default, which the snapshot must match
// for ordinary and radio items alike.
MenuNode command(std::string label, std::string shortcut, int id, bool enabled = true) {
    MenuNode n;
    n.label = std::move(label);
    n.shortcut = std::move(shortcut);
    n.id = id;
    n.enabled = enabled;
    return n;
}
// The shortcut and the enabled state keep their defaults, so the comparison also checks that the
// snapshot adds nothing to a submenu.
MenuNode submenu(std::string label, int id, std::vector<MenuNode> children) {
    MenuNode n;
    n.label = std::move(label);
    n.id = id;
    n.type = MenuNode::Type::submenu;
    n.children = std::move(children);
    return n;
}

TEST_F(MenuDialogTest, TheSnapshotHoldsEveryMenuAndItemWithoutSeparators) {
    auto* owner = window();
    wxMenu* input = owner->GetMenuBar()->GetMenu(1);
    // wxWidgets chose the ids of the nested submenus when they were appended, so they are taken
    // from the live menu by position.
    const int echo_id = input->FindItemByPosition(0)->GetId();
    const int nested_id = input->FindItemByPosition(1)->GetId();
    const int deep_id = input->FindItemByPosition(1)->GetSubMenu()->FindItemByPosition(0)->GetId();
    // File has four entries in the bar but three nodes here, as the separator is left out.
    // Top-level menus have no item of their own and so carry wxID_NONE.
    const std::vector<MenuNode> expected = {
        submenu("File", wxID_NONE,
                {command("Open program", "Ctrl+O", OPEN_ID), command("Save program as", "Ctrl+Shift+S", SAVE_ID),
                 command("Exit", "Alt+F4", EXIT_ID, false)}),
        submenu("Input", wxID_NONE,
                {submenu("Keyboard echo", echo_id,
                         {command("Characters", "", CHARACTERS_ID), command("Words", "", WORDS_ID)}),
                 submenu("Nested", nested_id, {submenu("Deep", deep_id, {command("Bottom", "", BOTTOM_ID)})})}),
        submenu("Help  more", wxID_NONE, {}),
    };
    EXPECT_EQ(_build_menu_structure(owner->GetMenuBar()), expected);
    EXPECT_TRUE(_build_menu_structure(nullptr).empty());
}

TEST_F(MenuDialogTest, OpeningPlaysTheSoundAndSpeaksOnlyOnceItHasPlayed) {
    // Built directly and not with open_menu, which would move the clock past the very wait that is
    // under test.
    Menu menu(window(), tts_queue, sound_queue);
    const SamplePtr sound = device->load_wav(std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds" / "menu.wav");
    // The length in milliseconds is cut to a whole number together with a margin of 100: a sound
    // of 0.5 s gives a delay of 600.
    const int delay = static_cast<int>(sound->seconds() * 1000) + 100;
    EXPECT_EQ(menu->opening_delay_ms(), delay);
    // Straight on the device, not through the sound queue.
    const auto playing = device->playing_samples();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0]->frames(), sound->frames());
    EXPECT_TRUE(sounds().empty());
    menu->Show();
    EXPECT_EQ(menu->GetTitle(), "Main menu");
    EXPECT_EQ(menu->item_list->GetItemCount(), 0);
    // One millisecond short of the delay the list must still be empty. The short pump lets pending
    // events run, so an early announcement would show.
    clock->advance(std::chrono::milliseconds(delay - 1));
    pump_for(30ms);
    EXPECT_EQ(menu->item_list->GetItemCount(), 0);
    EXPECT_TRUE(said_when_quiet().empty());
    clock->advance(1ms);
    EXPECT_EQ(rows(*menu), (std::vector<std::string>{"File", "Input", "Help  more"}));
    EXPECT_EQ(menu->list_conduct().selected_row(), 0);
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Main menu. File, Submenu"}));
    EXPECT_TRUE(recording->speaks().back().flags & 2) << "cuts what is said";
}

TEST_F(MenuDialogTest, WithoutAPlayableSoundTheAnnouncementComesAtOnce) {
    TempDir unreadable;
    // The file exists but cannot be decoded, while the other folder has no such file at all. Both
    // have to lead to a delay of 0.
    unreadable.write("menu.wav", "not a wave file");
    TempDir missing;
    for (const auto& folder : {missing.path(), unreadable.path()}) {
        const size_t before = said_when_quiet().size();
        Menu menu(window(folder), tts_queue, sound_queue);
        EXPECT_EQ(menu->opening_delay_ms(), 0);
        EXPECT_EQ(menu->item_list->GetItemCount(), 3);
        EXPECT_TRUE(device->playing_samples().empty());
        const auto words = said_when_quiet();
        ASSERT_EQ(words.size(), before + 1);
        EXPECT_EQ(words.back(), "Main menu. File, Submenu");
        menu_frame->Destroy();
        // Cleared so that TearDown does not destroy the same window a second time.
        menu_frame = nullptr;
    }
}

TEST_F(MenuDialogTest, EscapeWhileTheSoundPlaysClosesAndTheAnnouncementNeverComes) {
    Menu menu(window(), tts_queue, sound_queue);
    menu->Show();
    EXPECT_TRUE(press(menu->item_list, WXK_ESCAPE));
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(menu->GetReturnCode(), wxID_CANCEL);
    // A call still waiting would come due in this time for any sound up to 4.9 seconds, since 4900
    // + 100 ms is 5000.
    clock->advance(5s);
    EXPECT_EQ(menu->item_list->GetItemCount(), 0);
    EXPECT_TRUE(said_when_quiet().empty());
}

TEST_F(MenuDialogTest, LevelsAreEnteredAndLeftWithTheirRowsRestored) {
    auto menu = open_menu(window());
    ApplicationMenuDialog& m = **menu;
    activate(m, 0);
    EXPECT_EQ(m.GetTitle(), "File");
    EXPECT_EQ(rows(m),
              (std::vector<std::string>{"Open program (Ctrl+O)", "Save program as (Ctrl+Shift+S)", "Exit (Alt+F4)"}));
    EXPECT_EQ(last_said(), "Open program, Ctrl+O");
    EXPECT_TRUE(press(m.item_list, WXK_ESCAPE)) << "Escape goes on";
    EXPECT_EQ(m.GetTitle(), "Main menu");
    // Escape returns to the row that was entered, and speaks it again as if it had just been
    // selected.
    EXPECT_EQ(m.list_conduct().selected_row(), 0);
    EXPECT_EQ(last_said(), "File, Submenu");

    // Three levels deep and back, the entered row selected at each step.
    m.list_conduct().select_row(1);
    EXPECT_EQ(last_said(), "Input, Submenu");
    activate(m, 1);
    EXPECT_EQ(last_said(), "Keyboard echo, Submenu");
    // In the Input menu row 1 is Nested. Selecting it before entering lets the test check later
    // that this level remembers its own row.
    m.list_conduct().select_row(1);
    activate(m, 1);
    EXPECT_EQ(m.GetTitle(), "Nested");
    EXPECT_EQ(last_said(), "Deep, Submenu");
    activate(m, 0);
    // The depth counts the levels below the top one: Input, Nested and Deep make 3.
    EXPECT_EQ(m.depth(), 3u);
    EXPECT_EQ(last_said(), "Bottom");
    const size_t before = said_when_quiet().size();
    press(m.item_list, WXK_ESCAPE);
    press(m.item_list, WXK_ESCAPE);
    EXPECT_EQ(m.GetTitle(), "Input");
    EXPECT_EQ(m.list_conduct().selected_row(), 1);
    press(m.item_list, WXK_ESCAPE);
    EXPECT_EQ(m.GetTitle(), "Main menu");
    EXPECT_EQ(m.list_conduct().selected_row(), 1);
    // Three Escapes lead from Deep to Nested, to Input and to the main menu, and each speaks the
    // restored row once, so the count grows by 3.
    EXPECT_EQ(said_when_quiet().size(), before + 3);
    EXPECT_EQ(last_said(), "Input, Submenu");
    EXPECT_TRUE(m.IsShown());
    // Only now, at the top level, does Escape close the menu.
    press(m.item_list, WXK_ESCAPE);
    EXPECT_FALSE(m.IsShown());
    EXPECT_EQ(m.GetReturnCode(), wxID_CANCEL);
}

TEST_F(MenuDialogTest, ACommandIsPostedEvenWhenItIsUnavailableAndRadioItemsAreCommands) {
    struct Case {
        std::vector<long> path;
        std::string spoken;
        int id;
    } cases[] = {
        {{0, 2}, "Exit, Alt+F4, unavailable", EXIT_ID},
        {{1, 0, 1}, "Words", WORDS_ID},
    };
    // Each path is a row number per level: {1, 0, 1} is Input, then Keyboard echo, then Words.
    for (const auto& c : cases) {
        auto* owner = window();
        auto menu = open_menu(owner);
        ApplicationMenuDialog& m = **menu;
        for (size_t i = 0; i < c.path.size(); ++i) {
            m.list_conduct().select_row(c.path[i]);
            // The last row is selected but not yet activated, so its spoken text can be checked
            // before the command closes the menu.
            if (i + 1 < c.path.size()) activate(m, c.path[i]);
        }
        EXPECT_EQ(last_said(), c.spoken);
        activate(m, c.path.back());
        EXPECT_FALSE(m.IsShown());
        EXPECT_EQ(m.GetReturnCode(), wxID_OK);
        // The menu has already closed with wxID_OK at this point, and the window receives the
        // command only when its events are next handled.
        EXPECT_TRUE(owner->commands.empty()) << "posted, not run at once";
        EXPECT_TRUE(pump_until([&] { return !owner->commands.empty(); }));
        EXPECT_EQ(owner->commands, std::vector<int>{c.id});
        // The dialog is released before the window that owns it is destroyed.
        menu.reset();
        menu_frame->Destroy();
        menu_frame = nullptr;
    }
}

TEST_F(MenuDialogTest, EdgesSoundTheToneAndSpeakTheSpokenTextAgain) {
    auto menu = open_menu(window());
    ApplicationMenuDialog& m = **menu;
    activate(m, 0);
    struct Case {
        long row;
        int key;
        std::string text;
    } cases[] = {{0, WXK_UP, "Open program, Ctrl+O"}, {2, WXK_DOWN, "Exit, Alt+F4, unavailable"}};
    for (const auto& c : cases) {
        m.list_conduct().select_row(c.row);
        const size_t before = said_when_quiet().size();
        // Throws away the sounds of opening and of earlier cases, so that exactly one tone can be
        // expected.
        sounds();
        m.list_conduct().suppress_speech = true;  // does not silence the edge
        EXPECT_FALSE(press(m.item_list, c.key)) << "consumed";
        // The flag is up only while the key is handled; the repeated text comes due later, with
        // the flag down again.
        m.list_conduct().suppress_speech = false;
        auto tones = sounds();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_TRUE(is_boundary_tone(tones[0]));
        // Stops one millisecond before the 150 ms are over to show that the text is not early; the
        // next step supplies the missing one.
        clock->advance(149ms);
        pump_for(20ms);
        EXPECT_EQ(said().size(), before);
        clock->advance(1ms);
        EXPECT_TRUE(heard_after(before, c.text));
        EXPECT_EQ(m.list_conduct().selected_row(), c.row);
    }
}

TEST_F(MenuDialogTest, CtrlInterruptsAtOnceAndOtherKeysGoOnWithoutACut) {
    auto menu = open_menu(window());
    ApplicationMenuDialog& m = **menu;
    said_when_quiet();
    // Counts the speech calls that have no text and carry the interrupt flag, which cut what is
    // being said without adding words.
    auto cuts = [&] {
        size_t n = 0;
        for (const auto& call : recording->speaks())
            if (call.text.empty() && (call.flags & 2)) ++n;
        return n;
    };
    const size_t before = cuts();
    tts_interrupt_event->clear();
    EXPECT_TRUE(press(m.item_list, WXK_CONTROL));
    EXPECT_TRUE(pump_until([&] { return cuts() == before + 1; })) << "at once, without the clock";
    // The cut goes to the speech output directly, and the shared event stays clear, unlike in the
    // folder picker, where Ctrl sets it.
    EXPECT_FALSE(tts_interrupt_event->is_set());
    // Down is no edge here, because the top level has three rows and the selection is not on the
    // last, so it passes through like the other keys.
    for (int key : {int(WXK_HOME), int('x'), int(WXK_DOWN), int(WXK_RETURN)}) {
        EXPECT_TRUE(press(m.item_list, key)) << key;
        EXPECT_FALSE(tts_interrupt_event->is_set()) << key;
    }
    EXPECT_EQ(cuts(), before + 1);
}

TEST_F(MenuDialogTest, TheCloseButtonSpeaksItselfAndTheRowFollowsOnTheWayBack) {
    auto menu = open_menu(window());
    ApplicationMenuDialog& m = **menu;
    m.Raise();
    // The dialog must hold the focus before it is moved, or the step to the button might not
    // produce a focus change.
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() && m.IsDescendant(wxWindow::FindFocus()); }));
    m.close_button->SetFocus();
    ASSERT_TRUE(heard("Close main menu"));
    EXPECT_EQ(m.close_button->GetLabel(), "Close main menu");
    const size_t before = said_when_quiet().size();
    m.item_list->SetFocus();
    // One waiting call shows that the list has noticed the focus coming from the button. Moving
    // the clock before that would have nothing to release.
    ASSERT_TRUE(pump_until([&] { return m.list_conduct().delayed_calls().pending() == 1; }));
    pump_for(20ms);
    EXPECT_EQ(said().size(), before) << "150 ms later";
    clock->advance(150ms);
    EXPECT_TRUE(heard_after(before, "File, Submenu"));
    // Focus that comes from anywhere else says nothing.
    m.item_list->SetFocus();
    pump_for(30ms);
    clock->advance(200ms);
    // One utterance more than before is the row spoken on the way back; the second SetFocus added
    // none.
    EXPECT_EQ(said_when_quiet().size(), before + 1);

    wxCommandEvent click(wxEVT_BUTTON, m.close_button->GetId());
    click.SetEventObject(m.close_button);
    m.close_button->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(m.IsShown());
    EXPECT_EQ(m.GetReturnCode(), wxID_CANCEL);
}

TEST_F(MenuDialogTest, AWindowWithoutAMenuBarGivesAnEmptyTopLevel) {
    // Without a bar the snapshot is built from a null pointer and gives no nodes, so the dialog
    // opens with no rows instead of failing.
    auto menu = open_menu(window(std::filesystem::path(VONTRA_PROGRAM_DIR) / "Sounds", false));
    ApplicationMenuDialog& m = **menu;
    EXPECT_EQ(m.item_list->GetItemCount(), 0);
    // With no row to add, the title is spoken alone, without the full stop that otherwise joins it
    // to the first row.
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Main menu"}));
    // In an empty list Down is at the edge straight away, so the key is consumed and sounds the
    // tone.
    EXPECT_FALSE(press(m.item_list, WXK_DOWN));
    ASSERT_EQ(sounds().size(), 1u);
    press(m.item_list, WXK_ESCAPE);
    EXPECT_EQ(m.GetReturnCode(), wxID_CANCEL);
}

}  // namespace
