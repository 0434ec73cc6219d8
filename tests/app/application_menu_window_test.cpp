// The spoken application menu over the real main window: its snapshot of
// the menu bar, Ctrl+M and the start action "menu", the commands it posts,
// and the program-open list's Ctrl+M.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>

#include "dialogs/accessible_message_dialog.h"
#include "dialogs/application_menu_dialog.h"
#include "console/delayed_calls.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_list.h"
#include "lang/lang.h"
#include "support/modal_script.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;
using testing::RunWhenReady;
using Type = MenuNode::Type;

// Base of the menu tests. The interface is switched to English so that labels and spoken rows can
// be compared as text, and delayed calls run on a manual clock, so the opening sound ends only
// when a test moves that clock.
class MenuWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it goes on.
        if (IsSkipped()) return;
        lang::set_language("en");
    }
    void TearDown() override {
        // The language is set outside this object and would carry over to whatever runs next in
        // the process. TearDown also runs after a skipped SetUp, so this line is reached then too.
        lang::set_language("cs");
        WindowTest::TearDown();
    }
    // The spoken menu that the window shows now, if any.
    ApplicationMenuDialog* open_menu() const {
        // The cast gives null both when no dialog is up and when the dialog is of another kind.
        // The check of the frame matters because a test may start waiting for the menu before it
        // has made the window.
        return frame ? dynamic_cast<ApplicationMenuDialog*>(frame->_startup_modal_dlg) : nullptr;
    }
    // The pointer alone is not enough: the steps end the dialog, and that needs its modal loop to
    // be running already.
    bool menu_is_open() const { return open_menu() && open_menu()->IsModal(); }
    // Lets the opening sound end in virtual time.
    void after_the_sound(ApplicationMenuDialog& menu) {
        // The step is the menu's own delay, so the tests hold no fixed length for the sound.
        clock->advance(std::chrono::milliseconds(menu.opening_delay_ms()));
    }
    static void activate(ApplicationMenuDialog& menu, long row) {
        menu.list_conduct().select_row(row);
        // The event is built by hand and given straight to the list's handler, so neither focus
        // nor real keys are needed. ProcessEvent is synchronous: when it returns, the menu has
        // already handled the row, and the caller can check the title at once.
        wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, menu.item_list->GetId());
        e.SetEventObject(menu.item_list);
        e.m_itemIndex = row;
        menu.item_list->GetEventHandler()->ProcessEvent(e);
    }
    static bool escape(ApplicationMenuDialog& menu) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(menu.item_list);
        // What Escape does depends on the level: in a submenu it goes back to the parent level, in
        // the main menu it closes the dialog.
        return menu.item_list->GetEventHandler()->ProcessEvent(key);
    }
    void show_menu() {
        wxCommandEvent show(wxEVT_MENU, frame->ID_SHOW_MENU);
        // The menu is modal and opens inside this call, which returns only after it has closed.
        // The steps that work the menu must therefore be set up before show_menu is called, or
        // nothing would ever close it.
        frame->ProcessWindowEvent(show);
    }

    // Must stay declared before virtual_time, which is built from it; members are constructed in
    // the order of declaration and destroyed in reverse.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time{clock};
};

// Flattens the menu tree into rows that carry their depth, so that one table checks order and
// nesting together: "Keyboard echo" at depth 1 followed by "Characters" at depth 2 means that the
// second lies inside the first.
TEST_F(MenuWindowTest, TheSnapshotOfTheRealMenuBarHasItsMenusItemsShortcutsAndStates) {
    make_frame();
    const std::vector<MenuNode> menus = _build_menu_structure(frame->GetMenuBar());
    // Labels, shortcuts, kinds and enabled states; ids are checked below.
    struct Flat {
        std::string label, shortcut;
        Type type;
        bool enabled;
        size_t depth;
        bool operator==(const Flat&) const = default;
    };
    std::vector<Flat> flat;
    // A std::function with a name, because the lambda has to call itself. A node is stored before
    // its children, which gives the same order as reading the menus from top to bottom.
    std::function<void(const std::vector<MenuNode>&, size_t)> walk = [&](const std::vector<MenuNode>& nodes,
                                                                         size_t depth) {
        for (const MenuNode& n : nodes) {
            flat.push_back({n.label, n.shortcut, n.type, n.enabled, depth});
            walk(n.children, depth + 1);
        }
    };
    walk(menus, 0);
    const Type S = Type::submenu, C = Type::command;
    // The Editor items are unavailable: the editor has not the focus.
    const std::vector<Flat> expected = {
        {"File", "", S, true, 0},
        {"Open program", "Ctrl+O", C, true, 1},
        {"Save program", "Ctrl+S", C, true, 1},
        {"Save program as", "Ctrl+Shift+S", C, true, 1},
        {"Program catalog", "Ctrl+K", C, true, 1},
        {"Settings...", "Ctrl+P", C, true, 1},
        {"Show menu", "Ctrl+M", C, true, 1},
        {"Exit", "Alt+F4", C, true, 1},
        {"Input", "", S, true, 0},
        {"Keyboard echo", "", S, true, 1},
        {"Characters", "", C, true, 2},
        {"Words", "", C, true, 2},
        {"Sounds", "", C, true, 2},
        {"Keyboard type", "", S, true, 1},
        {"Standard", "", C, true, 2},
        {"Braille", "", C, true, 2},
        {"Automatic", "", C, true, 2},
        {"Program", "", S, true, 0},
        {"Run program", "F1", C, true, 1},
        {"Interrupt program", "Shift+F1", C, true, 1},
        {"Pause program", "Shift+F2", C, false, 1},
        {"Clear memory", "", C, true, 1},
        {"List program", "F2", C, true, 1},
        {"Continue", "F4", C, true, 1},
        {"Disk directory", "Shift+F4", C, true, 1},
        {"Load file", "Shift+F5", C, true, 1},
        {"Save file", "F5", C, true, 1},
        {"Editor", "", S, true, 0},
        {"Cut", "Ctrl+X", C, false, 1},
        {"Copy", "Ctrl+C", C, false, 1},
        {"Paste", "Ctrl+V", C, false, 1},
        {"Select all", "Ctrl+A", C, false, 1},
        {"Block start", "F12", C, false, 1},
        {"Block end", "Shift+F12", C, false, 1},
        {"Speak selected text", "Ctrl+F12", C, false, 1},
        {"Find text", "Ctrl+F", C, false, 1},
        {"Find next", "F3", C, false, 1},
        {"Find previous", "Shift+F3", C, false, 1},
        {"Go to program line number", "Ctrl+G", C, false, 1},
        {"Window", "", S, true, 0},
        {"Interactive mode", "", C, true, 1},
        {"Editor mode", "", C, true, 1},
        {"Help", "", S, true, 0},
        {"Open help", "Ctrl+F1", C, true, 1},
        {"Open help in web browser (unvoiced)", "", C, true, 1},
        {"Check for updates", "Ctrl+U", C, true, 1},
        {"About", "", C, true, 1},
    };
    // Has to be fatal: the loop below indexes both vectors with the same counter and would run
    // past the end of a shorter table.
    ASSERT_EQ(flat.size(), expected.size());
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(flat[i], expected[i]) << flat[i].label;

    // The ids are the bar's own, so that posting one runs its handler.
    EXPECT_EQ(menus[0].children[0].id, wxID_OPEN);
    // The indexes count from 0 within the parent, as in the table above: File holds Open program
    // at 0 and Show menu at 5. An item added in front of one of these moves the index as well as
    // the table row.
    EXPECT_EQ(menus[0].children[5].id, frame->ID_SHOW_MENU);
    EXPECT_EQ(menus[2].children[2].id, frame->pause_item->GetId());
    EXPECT_EQ(menus[1].children[0].children[0].id, frame->echo_voice_item->GetId());
    EXPECT_EQ(menus[4].children[1].id, frame->ID_MODE_EDITOR);
    EXPECT_EQ(menus[5].children[3].id, wxID_ABOUT);
}

// Goes the whole way with simulated keys: Ctrl+M in the input field, the arrows and Enter in the
// menu, and at the end the output of the program that stands in the editor.
TEST_F(MenuWindowTest, CtrlMOpensTheMenuAndARunProgramChosenThereRunsTheTypedProgram) {
    make_frame();
    settle();
    frame->editor->SetValue("10 PRINT \"HELLO\"\n");
    // Marks where the speech of this test begins; the later checks look only at what was said
    // after this count.
    const size_t before = spoken().size();
    std::vector<std::string> said_in_menu;
    RunWhenReady steps([&] { return menu_is_open(); },
                       [&] {
                           ApplicationMenuDialog& menu = *open_menu();
                           EXPECT_GT(menu.opening_delay_ms(), 100);
                           // This lets real events through for 30 ms while the manual clock stands
                           // still. The list must stay empty and silent however long that takes,
                           // because only after_the_sound lets the delay run out.
                           testing::pump_for(30ms);
                           EXPECT_EQ(menu.item_list->GetItemCount(), 0);
                           // (The window's own greeting may come at any time.)
                           for (const auto& words : spoken())
                               EXPECT_EQ(words.find("Main menu"), std::string::npos)
                                   << "nothing before the sound has played";
                           after_the_sound(menu);
                           EXPECT_TRUE(heard_since(before, "Main menu. File, Submenu"));
                           // Down twice to Program, Enter, then Enter on Run program.
                           for (int key : {int(WXK_DOWN), int(WXK_DOWN), int(WXK_RETURN)}) {
                               // Simulated keys arrive through the system's event queue, so each
                               // needs some pumping before the next one is sent. From File at row
                               // 0, two Downs go over Input to Program, and Enter opens it with
                               // Run program as its first row.
                               wxUIActionSimulator().Char(key);
                               testing::pump_for(30ms);
                           }
                           EXPECT_TRUE(heard_since(before, "Run program, F1"));
                           wxUIActionSimulator().Char(WXK_RETURN);
                           pump_until([&] { return !menu.IsModal(); }, 5s);
                           // A fallback for a menu that did not react to Enter: without it the
                           // modal loop would go on and the test would hang instead of failing.
                           if (menu.IsModal()) menu.EndModal(wxID_ABORT);
                       });
    frame->Raise();
    frame->input_field->SetFocus();
    // Simulated keys go to whichever window has the focus, and the focus may change with a delay,
    // so Ctrl+M is held back until the input field really has it.
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    wxUIActionSimulator().Char('m', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return steps.ran(); }));
    EXPECT_EQ(frame->_startup_modal_dlg, nullptr) << "cleared once the menu has closed";
    // The word comes from the program's own PRINT, so hearing it shows that the chosen command
    // reached the window and ran, not only that the menu closed.
    EXPECT_TRUE(heard_since(before, "HELLO"));
}

TEST_F(MenuWindowTest, TheMenusLevelsAndTheirSpokenRows) {
    make_frame();
    settle();
    const size_t before = spoken().size();
    RunWhenReady steps([&] { return menu_is_open(); },
                       [&] {
                           ApplicationMenuDialog& menu = *open_menu();
                           after_the_sound(menu);
                           activate(menu, 0);
                           EXPECT_TRUE(heard_since(before, "Open program, Ctrl+O"));
                           EXPECT_EQ(menu.GetTitle(), "File");
                           escape(menu);
                           EXPECT_EQ(menu.GetTitle(), "Main menu");
                           // Row 1 of the main menu is Input and row 0 inside it is Keyboard echo,
                           // so the menu is now two levels down and needs two Escapes to come back
                           // to the top.
                           activate(menu, 1);
                           activate(menu, 0);
                           EXPECT_EQ(menu.GetTitle(), "Keyboard echo");
                           EXPECT_TRUE(heard_since(before, "Characters"));
                           escape(menu);
                           EXPECT_EQ(menu.GetTitle(), "Input");
                           EXPECT_TRUE(heard_since(before, "Keyboard echo, Submenu"));
                           escape(menu);
                           EXPECT_EQ(menu.GetTitle(), "Main menu");
                           // Going back selects the row that had been opened, here Input at 1, and
                           // not the first row of the level.
                           EXPECT_EQ(menu.list_conduct().selected_row(), 1);
                           EXPECT_TRUE(heard_since(before, "Input, Submenu"));
                           // The third Escape is given in the main menu, where there is no level
                           // to go back to, so it closes the dialog and lets show_menu return.
                           escape(menu);
                       });
    show_menu();
    EXPECT_TRUE(steps.ran());
    EXPECT_TRUE(frame->startup_done_event->is_set());
    EXPECT_TRUE(heard_since(before, "Interactive mode"));
}

TEST_F(MenuWindowTest, AnUnavailableCommandIsPostedAnywayAndAChosenAboutRunsItsHandler) {
    make_frame();
    settle();
    int pauses = 0;
    frame->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& e) {
            ++pauses;
            // A handler bound at run time is asked before the window's event table. Skip passes
            // the event on, so the count does not take the place of the normal handling.
            e.Skip();
        },
        frame->pause_item->GetId());
    const size_t before = spoken().size();
    RunWhenReady steps([&] { return menu_is_open(); },
                       [&] {
                           ApplicationMenuDialog& menu = *open_menu();
                           after_the_sound(menu);
                           activate(menu, 2);
                           // Activating row 2 of the main menu opened Program, where row 2 is
                           // Pause program. Selecting it makes the menu speak it with its state;
                           // the second activation then chooses it although it is disabled.
                           menu.list_conduct().select_row(2);
                           EXPECT_TRUE(heard_since(before, "Pause program, Shift+F2, unavailable"));
                           activate(menu, 2);
                       });
    show_menu();
    ASSERT_TRUE(steps.ran());
    // The command is posted and not run inside the menu, so it may arrive only after show_menu has
    // returned and has to be pumped for.
    EXPECT_TRUE(pump_until([&] { return pauses == 1; }));

    std::optional<std::string> about;
    // Answers the About box in place of a user. It has to be installed before the command is
    // chosen, because the box would otherwise wait for a key.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        about = box.caption();
        box.answer(wxID_OK);
    });
    RunWhenReady about_steps([&] { return menu_is_open(); },
                             [&] {
                                 ApplicationMenuDialog& menu = *open_menu();
                                 after_the_sound(menu);
                                 // Row 5 of the main menu is Help, and row 3 inside it is About.
                                 activate(menu, 5);
                                 activate(menu, 3);
                             });
    show_menu();
    ASSERT_TRUE(about_steps.ran());
    EXPECT_TRUE(pump_until([&] { return about.has_value(); }));
    EXPECT_EQ(about.value_or(""), "About");
}

TEST_F(MenuWindowTest, TheStartActionMenuOpensItAndTheModeFollowsItsEnd) {
    // Written before make_frame, because the window takes its start action from the settings when
    // it starts.
    write_settings(R"({"startupaction": "menu", "last_run_version": "1.8", "user_id": "u"})");
    bool closed = false;
    // Set up before the window exists, since the start action may open the menu at any moment from
    // then on.
    RunWhenReady steps([&] { return menu_is_open(); },
                       [&] {
                           ApplicationMenuDialog& menu = *open_menu();
                           // While the menu is open the start is still going on; the event is set
                           // only after the menu has closed, which the last lines wait for.
                           EXPECT_FALSE(frame->startup_done_event->is_set());
                           after_the_sound(menu);
                           EXPECT_TRUE(heard_since(0, "Main menu. File, Submenu"));
                           escape(menu);
                           closed = true;
                       });
    make_frame();
    ASSERT_TRUE(pump_until([&] { return closed; }));
    EXPECT_TRUE(pump_until([&] { return frame->startup_done_event->is_set(); }));
    EXPECT_TRUE(heard_since(0, "Interactive mode"));
    EXPECT_EQ(frame->_startup_modal_dlg, nullptr);
}

// Adds the program-open list to the menu fixture. The list is a child of the main window and lives
// on the heap, and list_ keeps it for the checks and for TearDown.
class OpenListMenuTest : public MenuWindowTest {
protected:
    // The program-open list over the window, shown, its row 0 selected
    // (or none), with Ctrl+M pressed in it while `steps` wait for the menu.
    int ctrl_m_in_the_list(bool with_row, const std::function<void(ApplicationMenuDialog&)>& in_menu) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the list reads the folder.
        std::ofstream(home.path() / "a.bas") << "10 PRINT 1\n";
        auto* list = new ProgramOpenDialog(frame, "List of saved programs", home.path(), frame->tts_queue,
                                           frame->tts_interrupt_event, frame->sound_queue,
                                           ProgramOpenDialog::Options{NameCollation{false, "C"}});
        list_ = list;
        list->Show();
        if (with_row) list->announce_and_select_first_item();
        settle();
        ApplicationMenuDialog* seen = nullptr;
        RunWhenReady steps(
            [&] {
                // Searches the top-level windows instead of asking open_menu, and keeps the match
                // in `seen` for the steps below.
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* m = dynamic_cast<ApplicationMenuDialog*>(w); m && m->IsModal()) seen = m;
                return seen != nullptr;
            },
            [&] {
                EXPECT_EQ(seen->GetParent(), frame) << "over the main window";
                after_the_sound(*seen);
                in_menu(*seen);
            });
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'M';
        key.SetControlDown(true);
        key.SetEventObject(list);
        // Returns only when the menu has closed, because the list opens it modally while it
        // handles the key. The steps have therefore run by the next line, and the return code
        // already shows whether the list was ended.
        list->GetEventHandler()->ProcessEvent(key);
        EXPECT_TRUE(steps.ran());
        return list->GetReturnCode();
    }
    void TearDown() override {
        // The list goes before the base class takes down its parent window. The pointer is null
        // when a test made no list here or has destroyed it itself.
        if (list_) list_->Destroy();
        MenuWindowTest::TearDown();
    }
    ProgramOpenDialog* list_ = nullptr;
};

TEST_F(OpenListMenuTest, EscapeInTheMenuBringsTheListBackWithItsTitleAndRow) {
    for (bool with_row : {true, false}) {
        make_frame();
        settle();
        const size_t before = spoken().size();
        ctrl_m_in_the_list(with_row, [&](ApplicationMenuDialog& menu) { escape(menu); });
        EXPECT_TRUE(list_->IsShown());
        const std::string expected = with_row ? "List of saved programs. a.bas" : "List of saved programs";
        EXPECT_TRUE(heard_since(before, expected));
        // The second round needs a new window, so the first is taken down by hand. Destroy only
        // marks a top-level window for later deletion, hence the pumping at the end; clearing
        // list_ keeps TearDown from destroying it again.
        list_->Destroy();
        list_ = nullptr;
        frame->Destroy();
        frame = nullptr;
        testing::pump_for(20ms);
    }
}

// As the user meets it, with real keys in the modal list: the keys reach
// the list again once the menu has closed.
TEST_F(OpenListMenuTest, AfterTheMenuTheKeysReachTheListAgain) {
    make_frame();
    settle();
    for (const char* name : {"a.bas", "b.bas"}) std::ofstream(home.path() / name) << "10 PRINT 1\n";
    ProgramOpenDialog list(frame, "List of saved programs", home.path(), frame->tts_queue, frame->tts_interrupt_event,
                           frame->sound_queue, ProgramOpenDialog::Options{NameCollation{false, "C"}});
    const size_t before = spoken().size();
    bool menu_closed = false;
    // Both scripts must exist before ShowModal blocks. The one for the list starts first and
    // presses Ctrl+M; the menu then opens in a nested modal loop, where this one runs.
    RunWhenReady in_menu(
        [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* m = dynamic_cast<ApplicationMenuDialog*>(w); m && m->IsModal()) return true;
            return false;
        },
        [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* m = dynamic_cast<ApplicationMenuDialog*>(w); m && m->IsModal()) {
                    after_the_sound(*m);
                    heard_since(before, "Main menu. File, Submenu");
                    wxUIActionSimulator().Char(WXK_ESCAPE);
                    pump_until([&] { return !m->IsModal(); }, 5s);
                    if (m->IsModal()) m->EndModal(wxID_ABORT);
                    // Tells the list's script that the keys belong to the list again. It is set
                    // only after the menu's modal loop has been told to end.
                    menu_closed = true;
                    return;
                }
        });
    RunWhenReady in_list([&] { return list.IsModal(); },
                         [&] {
                             list.announce_and_select_first_item();
                             heard_since(before, "a.bas");
                             list.Raise();
                             list.file_list->SetFocus();
                             testing::pump_for(50ms);
                             wxUIActionSimulator().Char('m', wxMOD_CONTROL);
                             pump_until([&] { return menu_closed; });
                             heard_since(before, "List of saved programs. a.bas");
                             // One Down goes from a.bas to b.bas, so the path checked at the end
                             // also proves that this key reached the list and not only the Enter
                             // after it.
                             wxUIActionSimulator().Char(WXK_DOWN);
                             heard_since(before, "b.bas");
                             wxUIActionSimulator().Char(WXK_RETURN);
                             pump_until([&] { return !list.IsModal(); }, 5s);
                             // Ends a list that is still open with a code other than wxID_OK, so
                             // the test fails at the check of ShowModal and does not hang.
                             if (list.IsModal()) list.EndModal(wxID_ABORT);
                         });
    EXPECT_EQ(list.ShowModal(), wxID_OK);
    EXPECT_TRUE(menu_closed);
    ASSERT_TRUE(list.selected_path);
    EXPECT_EQ(*list.selected_path, home.path() / "b.bas");
}

TEST_F(OpenListMenuTest, ACommandChosenInTheMenuClosesTheListAndRunsOnTheWindow) {
    make_frame();
    settle();
    int about = 0;
    // Without Skip the event stops here, so the command is only counted and no About box opens
    // that would need an answer.
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++about; }, wxID_ABOUT);
    const int result = ctrl_m_in_the_list(true, [&](ApplicationMenuDialog& menu) {
        activate(menu, 5);
        activate(menu, 3);
    });
    // The list must end as cancelled, with no path selected, so that its caller opens no program
    // while the chosen command runs.
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FALSE(list_->IsShown());
    EXPECT_FALSE(list_->selected_path);
    EXPECT_TRUE(pump_until([&] { return about == 1; }));
}

}  // namespace
}  // namespace vontra
