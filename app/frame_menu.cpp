// The menu bar of the main window: six menus whose items run the window's
// commands, show their shortcuts, and mirror the window's state. The bar is
// built from one table (menu_table), whose rows name each command's action:
// the component's own operation, the same that its keys call.
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/my_frame.h"
#include "catalog/catalog_controller.h"
#include "catalog/update_controller.h"
#include "console/program_runs.h"
#include "editor/program_editor.h"
#include "editor/program_files.h"
#include "input/typing_modes.h"
#include "lang/lang.h"
#include "settings/settings_controller.h"

namespace vontra {
namespace {

using Kind = MenuItemKind;

// An item's label: the translated text, then a tab and the shortcut, which
// is the same in every language.
wxString label(const char* id, const char* shortcut = nullptr) {
    // The translation happens here, when the menu is built, so the table itself can hold
    // untranslated texts. With "Open program" and "Ctrl+O" the result is the translated text, a
    // tab, then "Ctrl+O". wxWidgets reads the part after the tab as the item's accelerator, and
    // install_window_accelerators later gets it back from there.
    std::string text = _(id);
    // Menu titles, submenus and radio items come without a shortcut; their label then has no tab,
    // and GetAccel finds nothing for them.
    if (shortcut) {
        text += '\t';
        text += shortcut;
    }
    return wxString::FromUTF8(text);
}

// The id may be null, as a row need not have a help text; the check keeps a null from reaching the
// translation call.
wxString help(const char* id) { return id ? wxString::FromUTF8(_(id)) : wxString(); }

// The other fields keep their defaults, since append_menu_items looks at nothing but the kind of
// such a row.
MenuItemSpec separator() { return {.kind = Kind::separator}; }

}  // namespace

// The items that are enabled only while the editor has the focus. update_menu_state greys them by
// this list, and install_window_accelerators uses it to choose which keys must check the enabled
// state. An Editor item left out of it would stay enabled, and its key would be taken from other
// controls too. The ids are members that init_menu fills, so the list is built anew on each call
// and means nothing before that.
std::vector<int> MyFrame::editor_item_ids() const {
    return {ID_CUT,         ID_COPY,           ID_PASTE,     ID_SELECT_ALL, ID_BLOCK_START, ID_BLOCK_END,
            ID_READ_SELECTION, ID_FIND_TEXT, ID_FIND_NEXT, ID_FIND_PREV,  ID_GOTO_LINE};
}

// Describes the whole bar as data; no menu object is made here. The ids are copied into the rows
// by value, so init_menu must have assigned them first. The component pointers are copied into the
// actions, so the four components must already exist and must live as long as the menu handlers
// do.
MenuTable MyFrame::build_menu_table() {
    ProgramRuns* runs = program_runs_.get();
    ProgramFiles* files = program_files_.get();
    ProgramEditor* edit = program_editor_.get();
    TypingModes* typing = typing_modes_.get();
    // Called while the table is built, echo("voice") returns the action that later sets that mode.
    // The action keeps the bare character pointer, not a copy of the text, so pass string literals
    // or other text that outlives the menu.
    auto echo = [typing](const char* mode) { return [typing, mode] { typing->on_set_echo_mode(mode); }; };
    auto keyboard = [typing](const char* mode) { return [typing, mode] { typing->on_set_keyboard_type(mode); }; };
    // Takes a pointer to a ProgramEditor method and returns an action that calls it on the
    // window's editor object. It fits methods that take no arguments and return nothing, such as
    // on_cut; a command that needs an argument has to have a lambda of its own.
    auto editor_command = [edit](void (ProgramEditor::*command)()) { return [edit, command] { (edit->*command)(); }; };

    // N_ only marks a text for translation and leaves it as it is; label() and help() look it up
    // when the menu is made. The keep_item and keep_menu fields hold addresses of window members,
    // which append_menu_items and init_menu fill with the finished objects for update_menu_state
    // and others to use. The mode strings in the actions must match those compared in
    // update_menu_state, or the wrong radio item gets the mark.
    return {
        {N_("&File"),
         {
             {.label = N_("Open program"),
              .shortcut = "Ctrl+O",
              .help = N_("Opens a BASIC program file"),
              .id = wxID_OPEN,
              .action = [files] { files->load_file(); }},
             {.label = N_("Save program"),
              .shortcut = "Ctrl+S",
              .help = N_("Saves the current program"),
              .id = wxID_SAVE,
              .action = [files] { files->on_save_program(); }},
             {.label = N_("Save program as"),
              .shortcut = "Ctrl+Shift+S",
              .help = N_("Saves the current program under a new name."),
              .id = ID_SAVE_AS,
              .action = [files] { files->on_save_program_as(); }},
             {.label = N_("Program catalog"),
              .shortcut = "Ctrl+K",
              .help = N_("Opens the catalog of available programs."),
              .id = ID_PROGRAM_DB,
              .action = [this] { catalog_controller_->on_open_program_database(); }},
             {.label = N_("Settings..."),
              .shortcut = "Ctrl+P",
              .help = N_("Displays the settings dialog"),
              .id = ID_SETTINGS,
              .action = [this] { settings_controller_->on_show_settings(); }},
             {.label = N_("Show menu"),
              .shortcut = "Ctrl+M",
              .help = N_("Opens the accessible main menu"),
              .id = ID_SHOW_MENU,
              .action = [this] { on_show_app_menu(); }},
             separator(),
             // Exit runs the close handler through the window's own close event.
             {.label = N_("Exit"),
              .shortcut = "Alt+F4",
              .help = N_("Exits the application"),
              .id = wxID_EXIT,
              .action = [this] { Close(); }},
         }},
        {N_("&Input"),
         {
             {.kind = Kind::submenu,
              .label = N_("Keyboard echo"),
              .items =
                  {
                      {.kind = Kind::radio,
                       .label = N_("Characters"),
                       .help = N_("Echoes characters as they are typed"),
                       .action = echo("voice"),
                       .keep_item = &echo_voice_item},
                      {.kind = Kind::radio,
                       .label = N_("Words"),
                       .help = N_("Echoes words as they are typed"),
                       .action = echo("slova"),
                       .keep_item = &echo_words_item},
                      {.kind = Kind::radio,
                       .label = N_("Sounds"),
                       .help = N_("Plays sounds as characters are typed"),
                       .action = echo("sound"),
                       .keep_item = &echo_sound_item},
                  },
              .keep_menu = &echo_menu},
             {.kind = Kind::submenu,
              .label = N_("Keyboard type"),
              .items =
                  {
                      {.kind = Kind::radio,
                       .label = N_("Standard"),
                       .help = N_("Standard keyboard"),
                       .action = keyboard("classic"),
                       .keep_item = &kbd_classic_item},
                      {.kind = Kind::radio,
                       .label = N_("Braille"),
                       .help = N_("Braille keyboard (6-dot)"),
                       .action = keyboard("braille"),
                       .keep_item = &kbd_braille_item},
                      {.kind = Kind::radio,
                       .label = N_("Automatic"),
                       .help = N_("Automatically switches between standard and Braille keyboards"),
                       .action = keyboard("automatic"),
                       .keep_item = &kbd_auto_item},
                  },
              .keep_menu = &kbd_menu},
         }},
        {N_("&Program"),
         {
             // From the menu a run starts at the first line.
             {.label = N_("Run program"),
              .shortcut = "F1",
              .help = N_("Runs the program in the editor"),
              .action = [runs] { runs->run_program(); }},
             {.label = N_("Interrupt program"),
              .shortcut = "Shift+F1",
              .help = N_("Immediately stops the running program"),
              .action = [runs] { runs->on_interrupt_program(); }},
             {.label = N_("Pause program"),
              .shortcut = "Shift+F2",
              .help = N_("Pauses the running program"),
              .action = [runs] { runs->on_pause_program(); },
              .keep_item = &pause_item},
             separator(),
             {.label = N_("Clear memory"),
              .help = N_("Clears the RAM memory"),
              .action = [runs] { runs->on_clear_memory(); }},
             separator(),
             {.label = N_("List program"),
              .shortcut = "F2",
              .help = N_("Lists the program in the output window"),
              .action = [runs] { runs->on_program_list(); }},
             {.label = N_("Continue"),
              .shortcut = "F4",
              .help = N_("Continues program execution"),
              .action = [runs] { runs->on_program_cont(); }},
             {.label = N_("Disk directory"),
              .shortcut = "Shift+F4",
              .help = N_("Lists the disk directory"),
              .action = [runs] { runs->on_program_dir(); }},
             {.label = N_("Load file"),
              .shortcut = "Shift+F5",
              .help = N_("Prepares LOAD command in the input field"),
              .action = [files] { files->on_load_file_template(); }},
             {.label = N_("Save file"),
              .shortcut = "F5",
              .help = N_("Prepares SAVE command in the input field"),
              .action = [files] { files->on_save_file_template(); }},
         }},
        {N_("&Editor"),
         {
             {.label = N_("Cut"),
              .shortcut = "Ctrl+X",
              .help = N_("Cuts the selected text to the clipboard"),
              .id = ID_CUT,
              .action = editor_command(&ProgramEditor::on_cut)},
             {.label = N_("Copy"),
              .shortcut = "Ctrl+C",
              .help = N_("Copies the selected text to the clipboard"),
              .id = ID_COPY,
              .action = editor_command(&ProgramEditor::on_copy)},
             {.label = N_("Paste"),
              .shortcut = "Ctrl+V",
              .help = N_("Pastes text from the clipboard"),
              .id = ID_PASTE,
              .action = editor_command(&ProgramEditor::on_paste)},
             separator(),
             {.label = N_("Select all"),
              .shortcut = "Ctrl+A",
              .help = N_("Selects all text"),
              .id = ID_SELECT_ALL,
              .action = editor_command(&ProgramEditor::on_select_all)},
             separator(),
             {.label = N_("Block start"),
              .shortcut = "F12",
              .help = N_("Sets the start of the selection"),
              .id = ID_BLOCK_START,
              .action = editor_command(&ProgramEditor::on_block_start)},
             {.label = N_("Block end"),
              .shortcut = "Shift+F12",
              .help = N_("Sets the end of the selection"),
              .id = ID_BLOCK_END,
              .action = editor_command(&ProgramEditor::on_block_end)},
             {.label = N_("Speak selected text"),
              .shortcut = "Ctrl+F12",
              .help = N_("Speaks the currently selected text"),
              .id = ID_READ_SELECTION,
              .action = editor_command(&ProgramEditor::on_read_selection)},
             separator(),
             {.label = N_("Find text"),
              .shortcut = "Ctrl+F",
              .help = N_("Opens the search dialog"),
              .id = ID_FIND_TEXT,
              .action = editor_command(&ProgramEditor::on_find_text)},
             {.label = N_("Find next"),
              .shortcut = "F3",
              .help = N_("Finds the next occurrence"),
              .id = ID_FIND_NEXT,
              .action = editor_command(&ProgramEditor::on_find_next)},
             {.label = N_("Find previous"),
              .shortcut = "Shift+F3",
              .help = N_("Finds the previous occurrence"),
              .id = ID_FIND_PREV,
              .action = editor_command(&ProgramEditor::on_find_prev)},
             {.label = N_("Go to program line number"),
              .shortcut = "Ctrl+G",
              .help = N_("Jumps to the specified program line"),
              .id = ID_GOTO_LINE,
              .action = editor_command(&ProgramEditor::on_goto_line)},
         },
         &editor_menu},
        {N_("&Window"),
         {
             {.kind = Kind::radio,
              .label = N_("Interactive mode"),
              .help = N_("Switches to interractive mode"),
              .id = ID_MODE_CONVERSATIONAL,
              .action = [this] { on_set_active_mode("conversational"); },
              .keep_item = &conv_mode_item},
             {.kind = Kind::radio,
              .label = N_("Editor mode"),
              .help = N_("Switches to the program editor"),
              .id = ID_MODE_EDITOR,
              .action = [this] { on_set_active_mode("editor"); },
              .keep_item = &editor_mode_item},
         }},
        {N_("&Help"),
         {
             {.label = N_("Open help"),
              .shortcut = "Ctrl+F1",
              .help = N_("Opens the accessible help viewer"),
              .id = ID_OPEN_HELP_VOICED,
              .action = [this] { modes().on_open_help_voiced(); }},
             {.label = N_("Open help in web browser (unvoiced)"),
              .help = N_("Displays application help in the web browser"),
              .id = ID_OPEN_HELP_WEB,
              .action = [this] { modes().on_open_help(); }},
             // From the menu a check always reports its outcome.
             {.label = N_("Check for updates"),
              .shortcut = "Ctrl+U",
              .help = N_("Checks for application updates"),
              .action = [this] { update_controller_->on_check_update(false); }},
             {.label = N_("About"),
              .help = N_("Displays information about the application"),
              .id = wxID_ABOUT,
              .action = [this] { modes().on_about(); }},
         }},
    };
}

// Turns rows into a menu, calling itself for submenus, and binds each command to the window as it
// goes. The returned menu belongs to no one yet: the caller must attach it to a parent menu or to
// the bar, which then owns it. Calling it again for the same rows would overwrite the kept
// pointers.
wxMenu* MyFrame::append_menu_items(const std::vector<MenuItemSpec>& items) {
    auto* menu = new wxMenu();
    for (const MenuItemSpec& item : items) {
        switch (item.kind) {
            case MenuItemKind::separator: menu->AppendSeparator(); break;
            case MenuItemKind::submenu: {
                // The submenu is filled before it is attached. That is enough for its commands to
                // work, since their handlers are bound to the window and not to the menu.
                wxMenu* submenu = append_menu_items(item.items);
                if (item.keep_menu) *item.keep_menu = submenu;
                menu->AppendSubMenu(submenu, label(item.label), help(item.help));
                break;
            }
            case MenuItemKind::command:
            case MenuItemKind::radio: {
                // Radio items that follow one another form one group in wxWidgets, so the three
                // echo rows exclude each other. A separator or a command row put between them
                // would split the group. A shortcut given in a radio row is not used: the label is
                // made without it.
                wxMenuItem* made = item.kind == MenuItemKind::radio
                                       ? menu->AppendRadioItem(item.id, label(item.label), help(item.help))
                                       : menu->Append(item.id, label(item.label, item.shortcut), help(item.help));
                // Most rows keep no pointer; those that do are the ones whose mark or enabled
                // state changes later.
                if (item.keep_item) *item.keep_item = made;
                // The handler holds its own copy of the action, so it does not depend on the table
                // staying unchanged. The id is read from the finished item rather than from the
                // row, because wxWidgets may pick one itself when a row names none.
                Bind(
                    wxEVT_MENU, [action = item.action](wxCommandEvent&) { action(); }, made->GetId());
                break;
            }
        }
    }
    return menu;
}

// The order matters: ids first, then the table that copies them, then the menus, then the bar, and
// the state last. The components named in build_menu_table must be built before this is called,
// and install_window_accelerators can run only after it, as it reads the finished bar.
void MyFrame::init_menu() {
    // The loop writes through pointers to the members, so each one gets its own id. NewControlId
    // takes them from a range that wxWidgets reserves, which keeps them apart from ids such as
    // wxID_OPEN.
    for (int* id :
         {&ID_SAVE_AS, &ID_PROGRAM_DB, &ID_SETTINGS, &ID_SHOW_MENU, &ID_CUT, &ID_COPY, &ID_PASTE, &ID_SELECT_ALL,
          &ID_BLOCK_START, &ID_BLOCK_END, &ID_READ_SELECTION, &ID_FIND_TEXT, &ID_FIND_NEXT, &ID_FIND_PREV,
          &ID_GOTO_LINE, &ID_MODE_CONVERSATIONAL, &ID_MODE_EDITOR, &ID_TOGGLE_WINDOW, &ID_OPEN_HELP_VOICED})
        *id = wxWindow::NewControlId();
    ID_OPEN_HELP_WEB = wxWindow::NewControlId();
    // Must come after the last id is assigned: a row built earlier would hold the old value, and
    // its item would not match the member that update_menu_state uses.
    menu_table = build_menu_table();

    auto* bar = new wxMenuBar();
    for (const MenuSpec& spec : menu_table) {
        wxMenu* menu = append_menu_items(spec.items);
        if (spec.keep_menu) *spec.keep_menu = menu;
        // The bar takes over the menu here. The & in a title marks the letter that opens the menu
        // with Alt, so "&File" answers to Alt+F; a translated title needs its own & for that.
        bar->Append(menu, label(spec.title));
    }
    // Has to precede update_menu_state, which gets the bar through GetMenuBar().
    SetMenuBar(bar);

    // F6 (an accelerator of the window, in no menu) switches the mode.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { modes().on_toggle_window(); }, ID_TOGGLE_WINDOW);

    // Until now each radio group shows its first item as chosen; this puts the marks and the
    // enabled states in line with the window's real state.
    update_menu_state();
}

// The menu bar's shortcuts do not serve alone under GTK: the focused
// control sees a key before the menu bar does, and GTK's own bindings there
// take some (Ctrl+F1 shows tooltips in every control). The window's own
// table is consulted right after the control's key-down handler, before
// those bindings. The items whose enabled state changes (the Editor items,
// "Pause program") have entries with ids of their own: such a key runs its
// command only while the item is enabled; otherwise it goes on to the
// control, as if the window had no such shortcut.
void MyFrame::install_window_accelerators() {
    // F6 is entered by hand, since the walk below finds shortcuts through menu items and F6
    // belongs to none.
    std::vector<wxAcceleratorEntry> entries{wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F6, ID_TOGGLE_WINDOW)};
    const std::vector<int> editor_ids = editor_item_ids();
    // A std::function, because a lambda held in auto could not simply call itself by name for
    // submenus. It captures locals by reference, which is fine as it runs only within this method.
    // The handlers bound inside outlive the method and therefore copy the command id.
    std::function<void(wxMenu*)> add_shortcuts_of = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSubMenu()) {
                add_shortcuts_of(item->GetSubMenu());
                continue;
            }
            // GetAccel returns a new object that the caller must delete, hence the unique_ptr. It
            // is null for separators and for items whose label has no shortcut.
            const std::unique_ptr<wxAcceleratorEntry> shortcut(item->GetAccel());
            if (!shortcut) continue;
            const int command = item->GetId();
            // Items that stay enabled use their own menu id, so Ctrl+O sends wxID_OPEN straight to
            // the handler from append_menu_items. "Pause program" and the Editor items take the
            // longer way below.
            if (item != pause_item && std::find(editor_ids.begin(), editor_ids.end(), command) == editor_ids.end()) {
                entries.emplace_back(shortcut->GetFlags(), shortcut->GetKeyCode(), command);
                continue;
            }
            // An id that no menu item has, so the key arrives at the handler below first and not
            // at the item's own command.
            const int key = wxWindow::NewControlId();
            entries.emplace_back(shortcut->GetFlags(), shortcut->GetKeyCode(), key);
            Bind(
                wxEVT_MENU,
                [this, command](wxCommandEvent& event) {
                    // The state is read when the key is pressed, as update_menu_state last set it.
                    // For example, with Copy greyed while the input line has the focus, Ctrl+C is
                    // skipped here and the field does its own copying.
                    if (!GetMenuBar()->IsEnabled(command)) {
                        event.Skip();
                        return;
                    }
                    // Repeats the command as if the item had been chosen in the menu, under the
                    // item's real id. It thus reaches the handler bound in append_menu_items, and
                    // key and menu run the same action.
                    wxCommandEvent chosen(wxEVT_MENU, command);
                    chosen.SetEventObject(this);
                    ProcessWindowEvent(chosen);
                },
                key);
        }
    };
    wxMenuBar* bar = GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) add_shortcuts_of(bar->GetMenu(i));
    // The table copies the entries, so the vector may go at the end of the method. A new table
    // replaces the window's previous one, so further shortcuts have to be added to entries before
    // this line.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

// Copies the window's state into the menu, never the other way round. Whoever changes the echo
// mode, keyboard type, active mode, run state or editor focus has to call it for the bar to
// follow. Check(true) clears the other marks of the radio group and sends no menu event, so
// marking an item does not run its action. It touches menu objects and so belongs on the GUI
// thread.
void MyFrame::update_menu_state() {
    // Loaded once, so both comparisons see the same value even if the mode changes meanwhile.
    // Whatever is neither "voice" nor "slova" marks Sounds.
    const std::string echo = key_echo_mode.load();
    (echo == "voice" ? echo_voice_item : echo == "slova" ? echo_words_item : echo_sound_item)->Check(true);
    // Here the last choice is Automatic: a value other than "classic" and "braille" marks it.
    const std::string keyboard = keyboard_mode.load();
    (keyboard == "classic" ? kbd_classic_item : keyboard == "braille" ? kbd_braille_item : kbd_auto_item)->Check(true);
    (active_mode.load() == "conversational" ? conv_mode_item : editor_mode_item)->Check(true);

    wxMenuBar* bar = GetMenuBar();
    // Enabled during a run that the user has not paused. Once paused, the item turns grey, and
    // Shift+F2 then goes on to the focused control.
    bar->Enable(pause_item->GetId(), interpreter_is_running && !program_runs_->program_is_paused_by_user);
    // The test for a null editor is needed: FindFocus returns null when no window of the
    // application has the focus, and two nulls would compare as equal.
    const bool editor_has_focus = editor && wxWindow::FindFocus() == static_cast<wxWindow*>(editor);
    for (int id : editor_item_ids()) bar->Enable(id, editor_has_focus);
}

}  // namespace vontra
