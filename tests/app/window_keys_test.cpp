// The window's keys pressed for real (XTest through the test's own X
// server): the shortcuts reach their commands from the input line, from the
// editor and while a program runs with the three controls disabled.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cctype>
#include <map>

#include "support/fake_opener.h"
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
    bool heard_in_part(const std::string& words) {
        return pump_until([&] {
            for (const auto& w : spoken())
                if (w.find(words) != std::string::npos) return true;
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

// Every shortcut of the menu bar, and F6, pressed in the input line, in the
// editor and during a run: it reaches its command exactly once when its
// item is enabled there (the Editor items only in the editor, "Pause
// program" only during a run), and none otherwise.
TEST_F(WindowKeysTest, EveryShortcutReachesItsCommandWhereverItsItemIsEnabled) {
    MyFrame& f = *frame;
    struct Shortcut {
        const char* keys;
        const char* menu;  // with `item`, the command's menu item; none: F6
        const char* item;
    };
    const std::vector<Shortcut> shortcuts = {
        {"Ctrl+O", "&File", "Open program"},
        {"Ctrl+S", "&File", "Save program"},
        {"Ctrl+Shift+S", "&File", "Save program as"},
        {"Ctrl+K", "&File", "Program catalog"},
        {"Ctrl+P", "&File", "Settings..."},
        {"Ctrl+M", "&File", "Show menu"},
        {"Alt+F4", "&File", "Exit"},
        {"F1", "&Program", "Run program"},
        {"Shift+F1", "&Program", "Interrupt program"},
        {"Shift+F2", "&Program", "Pause program"},
        {"F2", "&Program", "List program"},
        {"F4", "&Program", "Continue"},
        {"Shift+F4", "&Program", "Disk directory"},
        {"Shift+F5", "&Program", "Load file"},
        {"F5", "&Program", "Save file"},
        {"Ctrl+X", "&Editor", "Cut"},
        {"Ctrl+C", "&Editor", "Copy"},
        {"Ctrl+V", "&Editor", "Paste"},
        {"Ctrl+A", "&Editor", "Select all"},
        {"F12", "&Editor", "Block start"},
        {"Shift+F12", "&Editor", "Block end"},
        {"Ctrl+F12", "&Editor", "Speak selected text"},
        {"Ctrl+F", "&Editor", "Find text"},
        {"F3", "&Editor", "Find next"},
        {"Shift+F3", "&Editor", "Find previous"},
        {"Ctrl+G", "&Editor", "Go to program line number"},
        {"Ctrl+F1", "&Help", "Open help"},
        {"Ctrl+U", "&Help", "Check for updates"},
        {"F6", nullptr, nullptr},
    };
    // Each command is counted instead of run (the counter, bound last, is
    // the first handler and ends the event).
    std::map<int, int> runs;
    std::map<std::string, int> command_of;
    for (const Shortcut& s : shortcuts) {
        const int id = s.menu ? item_id(s.menu, s.item) : f.ID_TOGGLE_WINDOW;
        ASSERT_NE(id, wxNOT_FOUND) << s.keys;
        command_of[s.keys] = id;
        f.Bind(
            wxEVT_MENU, [&runs, id](wxCommandEvent&) { ++runs[id]; }, id);
    }
    const std::vector<int> editor_ids = f.editor_item_ids();
    auto is_editor_item = [&](int id) {
        return std::find(editor_ids.begin(), editor_ids.end(), id) != editor_ids.end();
    };

    auto press_each = [&](const std::string& where, bool in_editor, bool running) {
        for (const Shortcut& s : shortcuts) {
            SCOPED_TRACE(where + ": " + s.keys);
            const int id = command_of[s.keys];
            const bool enabled = is_editor_item(id) ? in_editor : id == f.pause_item->GetId() ? running : true;
            wxAcceleratorEntry key;
            ASSERT_TRUE(key.FromString(s.keys));
            int modifiers = 0;
            if (key.GetFlags() & wxACCEL_CTRL) modifiers |= wxMOD_CONTROL;
            if (key.GetFlags() & wxACCEL_SHIFT) modifiers |= wxMOD_SHIFT;
            if (key.GetFlags() & wxACCEL_ALT) modifiers |= wxMOD_ALT;
            const int code = key.GetKeyCode() < 128 ? std::tolower(key.GetKeyCode()) : key.GetKeyCode();
            runs.clear();
            wxUIActionSimulator().Char(code, modifiers);
            if (enabled) {
                EXPECT_TRUE(pump_until([&] { return runs[id] > 0; }));
            }
            testing::pump_for(std::chrono::milliseconds(enabled ? 50 : 100));
            EXPECT_EQ(runs[id], enabled ? 1 : 0);
        }
    };

    focus(f.input_field);
    f.update_menu_state();
    press_each("input line", false, false);

    focus(f.editor);
    f.update_menu_state();
    press_each("editor", true, false);

    start_run("10 GOTO 10\n");
    press_each("running", false, true);
    f.program_runs().on_interrupt_program();
    EXPECT_TRUE(pump_until([&] { return !f.interpreter_is_running && !f.interpreter->_is_running; }));
}

// F1 runs the editor's program and, during the run, interrupts it; the web
// help is not opened by it.
TEST_F(WindowKeysTest, F1RunsTheProgramAndInterruptsItsRun) {
    testing::FakeDesktopOpener opener;
    frame->editor->SetValue("10 GOTO 10\n");
    focus(frame->input_field);
    wxUIActionSimulator().Char(WXK_F1);
    ASSERT_TRUE(pump_until([&] { return frame->interpreter->_is_running.load(); }));
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->key_sink; }));
    wxUIActionSimulator().Char(WXK_F1);
    EXPECT_TRUE(heard_in_part("Program interrupted at line 10."));
    EXPECT_TRUE(pump_until([&] { return !frame->interpreter_is_running && !frame->interpreter->_is_running; }));
    testing::pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(opener.received(), "");
}

}  // namespace
}  // namespace vontra
