// The menu bar of the main window: six menus whose items run the window's
// commands, show their shortcuts, and mirror the window's state. The spoken
// application menu reads this bar, so it is also the catalogue of commands.
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/my_frame.h"
#include "console/program_runs.h"
#include "lang/lang.h"

namespace vontra {
namespace {

// An item's label: the translated text, then a tab and the shortcut, which
// is the same in every language.
wxString label(const char* id, const char* shortcut = nullptr) {
    std::string text = _(id);
    if (shortcut) {
        text += '\t';
        text += shortcut;
    }
    return wxString::FromUTF8(text);
}

wxString help(const char* id) { return wxString::FromUTF8(_(id)); }

}  // namespace

std::vector<int> MyFrame::editor_item_ids() const {
    return {ID_CUT,         ID_COPY,           ID_PASTE,     ID_SELECT_ALL, ID_BLOCK_START, ID_BLOCK_END,
            ID_READ_SELECTION, ID_FIND_TEXT, ID_FIND_NEXT, ID_FIND_PREV,  ID_GOTO_LINE};
}

void MyFrame::init_menu() {
    auto* bar = new wxMenuBar();

    auto* file_menu = new wxMenu();
    file_menu->Append(wxID_OPEN, label(N_("Open program"), "Ctrl+O"), help(N_("Opens a BASIC program file")));
    file_menu->Append(wxID_SAVE, label(N_("Save program"), "Ctrl+S"), help(N_("Saves the current program")));
    ID_SAVE_AS = wxWindow::NewControlId();
    file_menu->Append(ID_SAVE_AS, label(N_("Save program as"), "Ctrl+Shift+S"),
                      help(N_("Saves the current program under a new name.")));
    ID_PROGRAM_DB = wxWindow::NewControlId();
    file_menu->Append(ID_PROGRAM_DB, label(N_("Program catalog"), "Ctrl+K"),
                      help(N_("Opens the catalog of available programs.")));
    ID_SETTINGS = wxWindow::NewControlId();
    file_menu->Append(ID_SETTINGS, label(N_("Settings..."), "Ctrl+P"), help(N_("Displays the settings dialog")));
    ID_SHOW_MENU = wxWindow::NewControlId();
    file_menu->Append(ID_SHOW_MENU, label(N_("Show menu"), "Ctrl+M"), help(N_("Opens the accessible main menu")));
    file_menu->AppendSeparator();
    file_menu->Append(wxID_EXIT, label(N_("Exit"), "Alt+F4"), help(N_("Exits the application")));
    bar->Append(file_menu, label(N_("&File")));

    auto* input_menu = new wxMenu();
    echo_menu = new wxMenu();
    echo_voice_item = echo_menu->AppendRadioItem(wxID_ANY, label(N_("Characters")),
                                                 help(N_("Echoes characters as they are typed")));
    echo_words_item =
        echo_menu->AppendRadioItem(wxID_ANY, label(N_("Words")), help(N_("Echoes words as they are typed")));
    echo_sound_item = echo_menu->AppendRadioItem(wxID_ANY, label(N_("Sounds")),
                                                 help(N_("Plays sounds as characters are typed")));
    input_menu->AppendSubMenu(echo_menu, label(N_("Keyboard echo")));
    kbd_menu = new wxMenu();
    kbd_classic_item = kbd_menu->AppendRadioItem(wxID_ANY, label(N_("Standard")), help(N_("Standard keyboard")));
    kbd_braille_item = kbd_menu->AppendRadioItem(wxID_ANY, label(N_("Braille")), help(N_("Braille keyboard (6-dot)")));
    kbd_auto_item = kbd_menu->AppendRadioItem(
        wxID_ANY, label(N_("Automatic")), help(N_("Automatically switches between standard and Braille keyboards")));
    input_menu->AppendSubMenu(kbd_menu, label(N_("Keyboard type")));
    bar->Append(input_menu, label(N_("&Input")));

    auto* program_menu = new wxMenu();
    wxMenuItem* run_item =
        program_menu->Append(wxID_ANY, label(N_("Run program"), "F1"), help(N_("Runs the program in the editor")));
    wxMenuItem* interrupt_item = program_menu->Append(wxID_ANY, label(N_("Interrupt program"), "Shift+F1"),
                                                      help(N_("Immediately stops the running program")));
    pause_item = program_menu->Append(wxID_ANY, label(N_("Pause program"), "Shift+F2"),
                                      help(N_("Pauses the running program")));
    program_menu->AppendSeparator();
    wxMenuItem* clear_item =
        program_menu->Append(wxID_ANY, label(N_("Clear memory")), help(N_("Clears the RAM memory")));
    program_menu->AppendSeparator();
    wxMenuItem* list_item = program_menu->Append(wxID_ANY, label(N_("List program"), "F2"),
                                                 help(N_("Lists the program in the output window")));
    wxMenuItem* cont_item =
        program_menu->Append(wxID_ANY, label(N_("Continue"), "F4"), help(N_("Continues program execution")));
    wxMenuItem* dir_item =
        program_menu->Append(wxID_ANY, label(N_("Disk directory"), "Shift+F4"), help(N_("Lists the disk directory")));
    wxMenuItem* load_item = program_menu->Append(wxID_ANY, label(N_("Load file"), "Shift+F5"),
                                                 help(N_("Prepares LOAD command in the input field")));
    wxMenuItem* save_item = program_menu->Append(wxID_ANY, label(N_("Save file"), "F5"),
                                                 help(N_("Prepares SAVE command in the input field")));
    pause_item->Enable(false);
    bar->Append(program_menu, label(N_("&Program")));

    editor_menu = new wxMenu();
    for (int* id : {&ID_CUT, &ID_COPY, &ID_PASTE, &ID_SELECT_ALL, &ID_BLOCK_START, &ID_BLOCK_END, &ID_READ_SELECTION,
                    &ID_FIND_TEXT, &ID_FIND_NEXT, &ID_FIND_PREV, &ID_GOTO_LINE})
        *id = wxWindow::NewControlId();
    editor_menu->Append(ID_CUT, label(N_("Cut"), "Ctrl+X"), help(N_("Cuts the selected text to the clipboard")));
    editor_menu->Append(ID_COPY, label(N_("Copy"), "Ctrl+C"), help(N_("Copies the selected text to the clipboard")));
    editor_menu->Append(ID_PASTE, label(N_("Paste"), "Ctrl+V"), help(N_("Pastes text from the clipboard")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_SELECT_ALL, label(N_("Select all"), "Ctrl+A"), help(N_("Selects all text")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_BLOCK_START, label(N_("Block start"), "F12"), help(N_("Sets the start of the selection")));
    editor_menu->Append(ID_BLOCK_END, label(N_("Block end"), "Shift+F12"), help(N_("Sets the end of the selection")));
    editor_menu->Append(ID_READ_SELECTION, label(N_("Speak selected text"), "Ctrl+F12"),
                        help(N_("Speaks the currently selected text")));
    editor_menu->AppendSeparator();
    editor_menu->Append(ID_FIND_TEXT, label(N_("Find text"), "Ctrl+F"), help(N_("Opens the search dialog")));
    editor_menu->Append(ID_FIND_NEXT, label(N_("Find next"), "F3"), help(N_("Finds the next occurrence")));
    editor_menu->Append(ID_FIND_PREV, label(N_("Find previous"), "Shift+F3"), help(N_("Finds the previous occurrence")));
    editor_menu->Append(ID_GOTO_LINE, label(N_("Go to program line number"), "Ctrl+G"),
                        help(N_("Jumps to the specified program line")));
    bar->Append(editor_menu, label(N_("&Editor")));

    auto* window_menu = new wxMenu();
    ID_MODE_CONVERSATIONAL = wxWindow::NewControlId();
    ID_MODE_EDITOR = wxWindow::NewControlId();
    ID_TOGGLE_WINDOW = wxWindow::NewControlId();
    conv_mode_item = window_menu->AppendRadioItem(ID_MODE_CONVERSATIONAL, label(N_("Interactive mode")),
                                                  help(N_("Switches to interractive mode")));
    editor_mode_item = window_menu->AppendRadioItem(ID_MODE_EDITOR, label(N_("Editor mode")),
                                                    help(N_("Switches to the program editor")));
    bar->Append(window_menu, label(N_("&Window")));

    auto* help_menu = new wxMenu();
    ID_OPEN_HELP_VOICED = wxWindow::NewControlId();
    help_menu->Append(ID_OPEN_HELP_VOICED, label(N_("Open help"), "Ctrl+F1"),
                      help(N_("Opens the accessible help viewer")));
    help_menu->Append(wxID_HELP, label(N_("Open help in web browser (unvoiced)")),
                      help(N_("Displays application help in the web browser")));
    wxMenuItem* update_item = help_menu->Append(wxID_ANY, label(N_("Check for updates"), "Ctrl+U"),
                                                help(N_("Checks for application updates")));
    help_menu->Append(wxID_ABOUT, label(N_("About")), help(N_("Displays information about the application")));
    bar->Append(help_menu, label(N_("&Help")));

    SetMenuBar(bar);

    auto bind = [this](int id, auto handler) { Bind(wxEVT_MENU, handler, id); };
    bind(wxID_OPEN, [this](wxCommandEvent& e) { load_file(e); });
    bind(wxID_SAVE, [this](wxCommandEvent& e) { on_save_program(e); });
    bind(ID_SAVE_AS, [this](wxCommandEvent& e) { on_save_program_as(e); });
    bind(ID_PROGRAM_DB, [this](wxCommandEvent& e) { on_open_program_database(&e); });
    bind(ID_SETTINGS, [this](wxCommandEvent& e) { on_show_settings(e); });
    bind(ID_SHOW_MENU, [this](wxCommandEvent& e) { on_show_app_menu(&e); });
    // Exit runs the close handler through the window's own close event.
    bind(wxID_EXIT, [this](wxCommandEvent&) { Close(); });

    bind(echo_voice_item->GetId(), [this](wxCommandEvent&) { on_set_echo_mode("voice"); });
    bind(echo_words_item->GetId(), [this](wxCommandEvent&) { on_set_echo_mode("slova"); });
    bind(echo_sound_item->GetId(), [this](wxCommandEvent&) { on_set_echo_mode("sound"); });
    bind(kbd_classic_item->GetId(), [this](wxCommandEvent&) { on_set_keyboard_type("classic"); });
    bind(kbd_braille_item->GetId(), [this](wxCommandEvent&) { on_set_keyboard_type("braille"); });
    bind(kbd_auto_item->GetId(), [this](wxCommandEvent&) { on_set_keyboard_type("automatic"); });

    // The menu's event is not a line number: run from the first line.
    bind(run_item->GetId(), [this](wxCommandEvent&) { run_program(); });
    bind(interrupt_item->GetId(), [this](wxCommandEvent& e) { on_interrupt_program(e); });
    bind(pause_item->GetId(), [this](wxCommandEvent&) { on_pause_program(); });
    bind(clear_item->GetId(), [this](wxCommandEvent& e) { on_clear_memory(e); });
    bind(list_item->GetId(), [this](wxCommandEvent& e) { on_program_list(e); });
    bind(cont_item->GetId(), [this](wxCommandEvent& e) { on_program_cont(e); });
    bind(dir_item->GetId(), [this](wxCommandEvent& e) { on_program_dir(e); });
    bind(load_item->GetId(), [this](wxCommandEvent& e) { on_load_file_template(e); });
    bind(save_item->GetId(), [this](wxCommandEvent& e) { on_save_file_template(e); });

    bind(ID_CUT, [this](wxCommandEvent& e) { on_cut(e); });
    bind(ID_COPY, [this](wxCommandEvent& e) { on_copy(e); });
    bind(ID_PASTE, [this](wxCommandEvent& e) { on_paste(e); });
    bind(ID_SELECT_ALL, [this](wxCommandEvent& e) { on_select_all(e); });
    bind(ID_BLOCK_START, [this](wxCommandEvent& e) { on_block_start(e); });
    bind(ID_BLOCK_END, [this](wxCommandEvent& e) { on_block_end(e); });
    bind(ID_READ_SELECTION, [this](wxCommandEvent& e) { on_read_selection(e); });
    bind(ID_FIND_TEXT, [this](wxCommandEvent& e) { on_find_text(e); });
    bind(ID_FIND_NEXT, [this](wxCommandEvent& e) { on_find_next(e); });
    bind(ID_FIND_PREV, [this](wxCommandEvent& e) { on_find_prev(e); });
    bind(ID_GOTO_LINE, [this](wxCommandEvent& e) { on_goto_line(e); });

    bind(ID_MODE_CONVERSATIONAL, [this](wxCommandEvent&) { on_set_active_mode("conversational"); });
    bind(ID_MODE_EDITOR, [this](wxCommandEvent&) { on_set_active_mode("editor"); });
    bind(ID_TOGGLE_WINDOW, [this](wxCommandEvent& e) { on_toggle_window(e); });

    bind(ID_OPEN_HELP_VOICED, [this](wxCommandEvent& e) { on_open_help_voiced(e); });
    bind(wxID_HELP, [this](wxCommandEvent& e) { on_open_help(e); });
    // From the menu a check always reports its outcome.
    bind(update_item->GetId(), [this](wxCommandEvent& e) { on_check_update(e, false); });
    bind(wxID_ABOUT, [this](wxCommandEvent& e) { on_about(e); });

    update_menu_state();
}

void MyFrame::update_menu_state() {
    const std::string echo = key_echo_mode.load();
    (echo == "voice" ? echo_voice_item : echo == "slova" ? echo_words_item : echo_sound_item)->Check(true);
    const std::string keyboard = keyboard_mode.load();
    (keyboard == "classic" ? kbd_classic_item : keyboard == "braille" ? kbd_braille_item : kbd_auto_item)->Check(true);
    (active_mode.load() == "conversational" ? conv_mode_item : editor_mode_item)->Check(true);

    wxMenuBar* bar = GetMenuBar();
    bar->Enable(pause_item->GetId(), interpreter_is_running && !program_runs_->program_is_paused_by_user);
    const bool editor_has_focus = editor && wxWindow::FindFocus() == static_cast<wxWindow*>(editor);
    for (int id : editor_item_ids()) bar->Enable(id, editor_has_focus);
}

}  // namespace vontra
