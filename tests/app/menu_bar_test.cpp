// The menu bar of the main window against its table, the refresh of its
// state, and the interpreter's wiring and start action.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <map>
#include <thread>

#include "basic/memory_map.h"
#include "lang/lang.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_for;
using testing::pump_until;
using testing::WindowTest;

// One row of a menu: label, shortcut ("" none), help, kind, and the id it
// must carry (0: any id of its own).
struct Row {
    std::string label;
    std::string shortcut;
    std::string help;
    char kind;  // 'n' normal, 'r' radio, 's' submenu, '-' separator
    int id = 0;
};

// The order of the tests matters: separators and submenus are recognised first, and whatever is
// left and is not a radio item counts as normal.
std::string kind_of(wxMenuItem* item) {
    if (item->IsSeparator()) return "-";
    if (item->IsSubMenu()) return "s";
    return item->GetKind() == wxITEM_RADIO ? "r" : "n";
}

// The rows of `menu`, submenus' items following their row.
std::vector<Row> rows_of(wxMenu* menu) {
    std::vector<Row> rows;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        Row r;
        r.kind = kind_of(item)[0];
        if (r.kind != '-') {
            r.label = item->GetItemLabelText().utf8_string();
            const std::string full = item->GetItemLabel().utf8_string();
            // wxWidgets keeps the shortcut in the item's label after a tab: "Cut", a tab and
            // "Ctrl+X" give the shortcut "Ctrl+X". Without a tab there is no shortcut.
            const size_t tab = full.find('\t');
            r.shortcut = tab == std::string::npos ? "" : full.substr(tab + 1);
            r.help = item->GetHelp().utf8_string();
            r.id = item->GetId();
        }
        rows.push_back(r);
        if (item->IsSubMenu())
            for (const Row& sub : rows_of(item->GetSubMenu())) rows.push_back(sub);
    }
    return rows;
}

// Builds the window before each test, so the tests start with a finished menu bar and the state
// its construction left.
class MenuBarTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A fatal failure or a skip in the base SetUp() only leaves that function, so it has to be
        // checked here before a window is built.
        if (IsSkipped() || HasFatalFailure()) return;
        make_frame();
        bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
    }
    wxMenuBar* bar = nullptr;
};

TEST_F(MenuBarTest, SixMenusWithTheirItemsShortcutsHelpTextsAndIds) {
    MyFrame& f = *frame;
    // Top-level titles keep their ampersand because GetMenuLabel() returns it, while item labels
    // are compared without theirs. A row of kind 's' is followed by the items of its submenu, as
    // rows_of() lists them.
    const std::vector<std::pair<std::string, std::vector<Row>>> expected = {
        {"&File",
         {{"Open program", "Ctrl+O", "Opens a BASIC program file", 'n', wxID_OPEN},
          {"Save program", "Ctrl+S", "Saves the current program", 'n', wxID_SAVE},
          {"Save program as", "Ctrl+Shift+S", "Saves the current program under a new name.", 'n', f.ID_SAVE_AS},
          {"Program catalog", "Ctrl+K", "Opens the catalog of available programs.", 'n', f.ID_PROGRAM_DB},
          {"Settings...", "Ctrl+P", "Displays the settings dialog", 'n', f.ID_SETTINGS},
          {"Show menu", "Ctrl+M", "Opens the accessible main menu", 'n', f.ID_SHOW_MENU},
          {"", "", "", '-'},
          {"Exit", "Alt+F4", "Exits the application", 'n', wxID_EXIT}}},
        {"&Input",
         {{"Keyboard echo", "", "", 's'},
          {"Characters", "", "Echoes characters as they are typed", 'r'},
          {"Words", "", "Echoes words as they are typed", 'r'},
          {"Sounds", "", "Plays sounds as characters are typed", 'r'},
          {"Keyboard type", "", "", 's'},
          {"Standard", "", "Standard keyboard", 'r'},
          {"Braille", "", "Braille keyboard (6-dot)", 'r'},
          {"Automatic", "", "Automatically switches between standard and Braille keyboards", 'r'}}},
        {"&Program",
         {{"Run program", "F1", "Runs the program in the editor", 'n'},
          {"Interrupt program", "Shift+F1", "Immediately stops the running program", 'n'},
          {"Pause program", "Shift+F2", "Pauses the running program", 'n'},
          {"", "", "", '-'},
          {"Clear memory", "", "Clears the RAM memory", 'n'},
          {"", "", "", '-'},
          {"List program", "F2", "Lists the program in the output window", 'n'},
          {"Continue", "F4", "Continues program execution", 'n'},
          {"Disk directory", "Shift+F4", "Lists the disk directory", 'n'},
          {"Load file", "Shift+F5", "Prepares LOAD command in the input field", 'n'},
          {"Save file", "F5", "Prepares SAVE command in the input field", 'n'}}},
        {"&Editor",
         {{"Cut", "Ctrl+X", "Cuts the selected text to the clipboard", 'n', f.ID_CUT},
          {"Copy", "Ctrl+C", "Copies the selected text to the clipboard", 'n', f.ID_COPY},
          {"Paste", "Ctrl+V", "Pastes text from the clipboard", 'n', f.ID_PASTE},
          {"", "", "", '-'},
          {"Select all", "Ctrl+A", "Selects all text", 'n', f.ID_SELECT_ALL},
          {"", "", "", '-'},
          {"Block start", "F12", "Sets the start of the selection", 'n', f.ID_BLOCK_START},
          {"Block end", "Shift+F12", "Sets the end of the selection", 'n', f.ID_BLOCK_END},
          {"Speak selected text", "Ctrl+F12", "Speaks the currently selected text", 'n', f.ID_READ_SELECTION},
          {"", "", "", '-'},
          {"Find text", "Ctrl+F", "Opens the search dialog", 'n', f.ID_FIND_TEXT},
          {"Find next", "F3", "Finds the next occurrence", 'n', f.ID_FIND_NEXT},
          {"Find previous", "Shift+F3", "Finds the previous occurrence", 'n', f.ID_FIND_PREV},
          {"Go to program line number", "Ctrl+G", "Jumps to the specified program line", 'n', f.ID_GOTO_LINE}}},
        {"&Window",
         {{"Interactive mode", "", "Switches to interractive mode", 'r', f.ID_MODE_CONVERSATIONAL},
          {"Editor mode", "", "Switches to the program editor", 'r', f.ID_MODE_EDITOR}}},
        {"&Help",
         {{"Open help", "Ctrl+F1", "Opens the accessible help viewer", 'n', f.ID_OPEN_HELP_VOICED},
          {"Open help in web browser (unvoiced)", "", "Displays application help in the web browser", 'n',
           f.ID_OPEN_HELP_WEB},
          {"Check for updates", "Ctrl+U", "Checks for application updates", 'n'},
          {"About", "", "Displays information about the application", 'n', wxID_ABOUT}}},
    };
    // Fatal, as is the row count below, because the loops index both sides with the same number.
    ASSERT_EQ(bar->GetMenuCount(), expected.size());
    std::set<int> ids;
    size_t commands = 0;
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(bar->GetMenuLabel(m).utf8_string(), expected[m].first);
        const auto rows = rows_of(bar->GetMenu(m));
        ASSERT_EQ(rows.size(), expected[m].second.size()) << expected[m].first;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& want = expected[m].second[i];
            const Row& got = rows[i];
            SCOPED_TRACE(expected[m].first + " / " + want.label);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.label, want.label);
            EXPECT_EQ(got.shortcut, want.shortcut);
            EXPECT_EQ(got.help, want.help);
            // An id of 0 in the table means that the value is not fixed here; the uniqueness check
            // after the loops still covers it.
            if (want.id) {
                EXPECT_EQ(got.id, want.id);
            }
            // Only rows that can be chosen count as commands; separators and submenu titles are
            // left out.
            if (got.kind == 'n' || got.kind == 'r') {
                ids.insert(got.id);
                ++commands;
            }
        }
    }
    // Every command has an id of its own, and F6's id belongs to no item.
    EXPECT_EQ(ids.size(), commands);
    EXPECT_EQ(ids.count(f.ID_TOGGLE_WINDOW), 0u);
    EXPECT_NE(f.ID_TOGGLE_WINDOW, 0);
}

TEST_F(MenuBarTest, TheRefreshMirrorsTheWindowsState) {
    MyFrame& f = *frame;
    // The refresh at the end of building: the construction defaults.
    EXPECT_TRUE(f.echo_voice_item->IsChecked());
    EXPECT_TRUE(f.kbd_classic_item->IsChecked());
    EXPECT_TRUE(f.conv_mode_item->IsChecked());
    EXPECT_FALSE(f.pause_item->IsEnabled());

    // The window state to set, followed by what the menu must show for it: the checked item of
    // each radio group and whether Pause is enabled.
    struct Case {
        std::string echo, keyboard, mode;
        bool running, paused, editor_focus;
        wxMenuItem *echo_item, *kbd_item, *mode_item;
        bool pause_enabled;
    };
    // Pause is enabled only while a program runs and is not already paused, so the row that is
    // paused but not running expects it disabled. With the unknown value "odd", the sound,
    // automatic and editor items are checked, the same three as in the row before.
    const std::vector<Case> cases = {
        {"voice", "classic", "conversational", false, false, false, f.echo_voice_item, f.kbd_classic_item,
         f.conv_mode_item, false},
        {"slova", "braille", "editor", true, false, true, f.echo_words_item, f.kbd_braille_item, f.editor_mode_item,
         true},
        {"sound", "automatic", "editor", true, true, false, f.echo_sound_item, f.kbd_auto_item, f.editor_mode_item,
         false},
        {"odd", "odd", "odd", false, true, true, f.echo_sound_item, f.kbd_auto_item, f.editor_mode_item, false},
        {"voice", "classic", "conversational", true, false, false, f.echo_voice_item, f.kbd_classic_item,
         f.conv_mode_item, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.echo + " " + c.keyboard + " " + c.mode);
        // The state is written straight into the window, not through the commands, so that
        // update_menu_state() alone has to bring the menu into line.
        f.key_echo_mode = c.echo;
        f.keyboard_mode = c.keyboard;
        f.active_mode = c.mode;
        f.interpreter_is_running = c.running;
        f.program_runs().program_is_paused_by_user = c.paused;
        (c.editor_focus ? static_cast<wxWindow*>(f.editor) : f.input_field)->SetFocus();
        // A focus change may need events to be processed before it shows. The outcome of the wait
        // is not used; the assertion below decides.
        pump_until([&] { return (wxWindow::FindFocus() == f.editor) == c.editor_focus; });
        ASSERT_EQ(wxWindow::FindFocus() == f.editor, c.editor_focus);
        f.update_menu_state();

        EXPECT_TRUE(c.echo_item->IsChecked());
        EXPECT_TRUE(c.kbd_item->IsChecked());
        EXPECT_TRUE(c.mode_item->IsChecked());
        // One checked item in each group.
        for (wxMenu* group : {f.echo_menu, f.kbd_menu, f.conv_mode_item->GetMenu()}) {
            int checked = 0;
            // Each checked item adds one, so the sum catches both an empty group and one with two
            // marks.
            for (wxMenuItem* item : group->GetMenuItems()) checked += item->IsChecked();
            EXPECT_EQ(checked, 1);
        }
        EXPECT_EQ(f.pause_item->IsEnabled(), c.pause_enabled);
        // The editor's commands follow the focus alone: they are disabled whenever the editor does
        // not have it, whatever the mode or run state.
        for (int id : f.editor_item_ids()) EXPECT_EQ(bar->IsEnabled(id), c.editor_focus) << id;
        // Everything else stays enabled.
        EXPECT_TRUE(bar->IsEnabled(wxID_OPEN));
        EXPECT_TRUE(bar->IsEnabled(f.ID_MODE_EDITOR));
    }
}

TEST_F(MenuBarTest, CommandsReachTheirHandlersAlsoWhenTheirItemIsDisabled) {
    MyFrame& f = *frame;
    f.input_field->SetFocus();
    f.update_menu_state();
    // Makes sure that the item really is disabled, otherwise the test would prove nothing.
    ASSERT_FALSE(bar->IsEnabled(f.ID_CUT));
    int cuts = 0;
    // Runs before the window's own handler and skips, so the event is counted and still handled.
    // Sending the event directly goes past the menu, which would not offer a disabled item.
    f.Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++cuts, e.Skip(); }, f.ID_CUT);
    wxCommandEvent cut(wxEVT_MENU, f.ID_CUT);
    f.ProcessWindowEvent(cut);
    EXPECT_EQ(cuts, 1);

    // The radio items reach their handlers with their mode.
    const size_t before = settle();
    for (wxMenuItem* item : {f.echo_words_item, f.kbd_braille_item}) {
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        f.ProcessWindowEvent(event);
    }
    EXPECT_EQ(f.key_echo_mode.load(), "slova");
    EXPECT_EQ(f.keyboard_mode.load(), "braille");
    // Sending the event does not click the item, so the check mark shows that the handler
    // refreshed the menu itself.
    EXPECT_TRUE(f.echo_words_item->IsChecked());
    EXPECT_TRUE(f.kbd_braille_item->IsChecked());
    // Speech is recorded on another thread, so both utterances are awaited before they are
    // indexed.
    ASSERT_TRUE(pump_until([&] { return recording->speaks().size() >= before + 2; }));
    auto speaks = recording->speaks();
    EXPECT_EQ(speaks[before].spoken, "Echo Words");
    EXPECT_EQ(speaks[before + 1].spoken, "Braille keyboard");
}

TEST_F(MenuBarTest, EachItemRunsTheActionOfItsRow) {
    MyFrame& f = *frame;
    // The commands that type a line stay visible: nobody takes the lines.
    f._stop_command_loop();
    settle();
    // Finds the id by the visible English labels, since several of these items have no named id.
    // The handler has returned by the time run() does, but its effects may come later, which is
    // why each case is polled.
    auto run = [&](const char* menu, const char* item) {
        const int id = bar->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
        ASSERT_NE(id, wxNOT_FOUND) << item;
        wxCommandEvent event(wxEVT_MENU, id);
        f.ProcessWindowEvent(event);
    };
    // With the command loop stopped the typed lines pile up, so the expected count rises by one
    // with each command: 1, 2, 3.
    auto typed = [&] { return f.interactive_state->command_lines.size(); };
    struct Case {
        const char* menu;
        const char* item;
        std::function<bool()> done;
    };
    // A value other than zero, so that the last case can see the memory being cleared.
    f.memory_map->poke(1000, 7);
    // The order is part of the test. The line counts build on one another, and "Editor mode" comes
    // before "Interactive mode" because the window starts in the interactive mode, where that
    // check would pass without any action.
    const std::vector<Case> cases = {
        {"&Program", "List program",
         [&] { return f._conversational_pre_announce.load() == "Listing" && typed() == 1; }},
        {"&Program", "Disk directory",
         [&] { return f._conversational_pre_announce.load() == "Disk directory" && typed() == 2; }},
        {"&Program", "Continue", [&] { return f._conversational_pre_announce.load() == "Resuming" && typed() == 3; }},
        {"&Window", "Editor mode", [&] { return f.active_mode.load() == "editor"; }},
        {"&Window", "Interactive mode", [&] { return f.active_mode.load() == "conversational"; }},
        {"&Input", "Sounds", [&] { return f.key_echo_mode.load() == "sound"; }},
        {"&Input", "Automatic", [&] { return f.keyboard_mode.load() == "automatic"; }},
        // Last: its notice returns to the interactive mode once spoken.
        {"&Program", "Clear memory", [&] { return f.memory_map->peek(1000) == 0; }},
    };
    for (const Case& c : cases) {
        run(c.menu, c.item);
        EXPECT_TRUE(pump_until(c.done)) << c.item;
    }
}

TEST_F(MenuBarTest, AShortcutPressedRunsItsCommandOnceEvenWhenTheWindowsTableHasItToo) {
    MyFrame& f = *frame;
    // A real key press and the command id it must raise exactly once.
    struct Key {
        int code;
        int modifiers;
        int id;
    };
    // Ctrl+P is both a menu shortcut and an entry of the window's own table, so it could fire
    // twice. F6 is in that table but on no menu item, and Ctrl+K is the shortcut of a menu item.
    for (const Key& key : {Key{'p', wxMOD_CONTROL, f.ID_SETTINGS}, Key{WXK_F6, wxMOD_NONE, f.ID_TOGGLE_WINDOW},
                           Key{'k', wxMOD_CONTROL, f.ID_PROGRAM_DB}}) {
        // The handler stays bound after this round of the loop, so it shares ownership of the
        // counter instead of referring to a local variable.
        auto counted = std::make_shared<int>(0);
        // Counted and taken here: the commands themselves open modal
        // dialogs (the settings, the catalog) that this test does not answer.
        f.Bind(
            wxEVT_MENU, [counted](wxCommandEvent&) { ++*counted; }, key.id);
        int& runs = *counted;
        // The key goes through the test's own X server to the focused window.
        f.Raise();
        f.input_field->SetFocus();
        // The simulated key goes to whatever has the focus, so it is sent only once the input
        // field has it.
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == f.input_field; }));
        wxUIActionSimulator().Char(key.code, key.modifiers);
        ASSERT_TRUE(pump_until([&] { return runs > 0; })) << key.code;
        // Leaves time for a second command to arrive; checking right after the first would miss a
        // double run.
        testing::pump_for(std::chrono::milliseconds(100));
        EXPECT_EQ(runs, 1) << key.code;
    }
}


// The access key of a label ("Po&mocník" -> "m"), lower case; "" for none.
std::string access_key(const wxString& label) {
    // Comparing i + 1 with the length avoids subtracting from an unsigned zero on an empty label,
    // and means that an ampersand at the very end marks no key.
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        // A doubled ampersand is a literal one, so both are passed over: "Cut && &Paste" gives
        // "p".
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxString(label[i + 1]).Lower().utf8_string();
    }
    return "";
}

// Where two labels of one level share an access key: "Help: m (Po&mocník, &Mode)".
void add_clashes(const std::string& level, const std::vector<wxString>& labels, std::vector<std::string>& clashes) {
    // Keys are already lower case, so "&File" and "&find" meet under "f". The map keeps its keys
    // sorted, which gives the reports a stable order.
    std::map<std::string, std::vector<std::string>> by_key;
    for (const wxString& label : labels) {
        const std::string key = access_key(label);
        // Labels without an access key cannot clash and are left out.
        if (!key.empty()) by_key[key].push_back(label.utf8_string());
    }
    for (const auto& [key, names] : by_key) {
        if (names.size() < 2) continue;
        std::string line = level + ": " + key + " (";
        // Joins the full labels, ampersands included, so the report shows where each one puts its
        // key.
        for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
        clashes.push_back(line + ")");
    }
}

// Each menu is a level of its own, because its access keys work only while it is open. A submenu's
// title competes with its siblings here, and its items are compared separately in the recursive
// call.
void add_menu_clashes(const std::string& level, wxMenu* menu, std::vector<std::string>& clashes) {
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        // Drops the shortcut behind the tab, which plays no part in access keys.
        const wxString label = item->GetItemLabel().BeforeFirst('\t');
        labels.push_back(label);
        // The level name grows into a path through the parent menus, so a clash deep in a submenu
        // can be located.
        if (item->IsSubMenu()) add_menu_clashes(level + " > " + label.utf8_string(), item->GetSubMenu(), clashes);
    }
    add_clashes(level, labels, clashes);
}

// Based on WindowTest and not on MenuBarTest, whose SetUp() would already build a window before
// the language is chosen.
class MenuAccessKeysTest : public WindowTest {};

TEST_F(MenuAccessKeysTest, NoTwoEntriesOfOneMenuLevelShareAnAccessKeyInAnyLanguage) {
    const std::string before = lang::get_language();
    lang::init_language_unit();  // the shipped catalogs
    for (const std::string language : {"en", "cs", "sk", "es"}) {
        SCOPED_TRACE(language);
        // Set before the window is built, because the menu labels are translated while the menu is
        // made.
        lang::set_language(language);
        write_settings(R"({"language": ")" + language +
                       R"(", "check_updates_on_start": false, "collect_analytics": false})");
        make_frame();
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        std::vector<wxString> titles;
        std::vector<std::string> clashes;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            titles.push_back(bar->GetMenuLabel(i));
            add_menu_clashes(bar->GetMenuLabelText(i).utf8_string(), bar->GetMenu(i), clashes);
        }
        add_clashes("menu bar", titles, clashes);
        // Shows that the catalogs were really loaded. Untranslated menus would start with "&File"
        // and give "f" in every language, and the clash check would then test English four times.
        EXPECT_EQ(access_key(titles.at(0)), language == "en" ? "f" : language == "es" ? "a" : "s");
        // Compared with an empty list rather than by size, so that a failure prints the clashes
        // themselves.
        EXPECT_EQ(clashes, std::vector<std::string>{});
        // Lets the old window go before the next language makes another; the pointer is cleared so
        // that nothing uses the destroyed frame.
        frame->Destroy();
        frame = nullptr;
        pump_for(std::chrono::milliseconds(20));
    }
    // The language is global to the process, so the one found at the start is put back for the
    // tests that follow.
    lang::set_language(before);
}

}  // namespace
}  // namespace vontra
