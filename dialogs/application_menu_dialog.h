// The spoken application menu: the main window's whole menu bar as one
// spoken list, one level at a time (the menus, then the items of the menu
// entered, and so on into submenus), so that every command can be found
// and run without the visual menu.
//
//     ApplicationMenuDialog menu(frame, tts_queue, sound_queue);
//     menu.ShowModal();  // wxID_OK: a command was chosen and posted to frame
//
// Opening plays menu.wav from the window's sounds folder directly on the
// audio device (whatever the sound settings say); once the sound has
// played (its length + 100 ms, at once without it) the top level appears
// and "Main menu" is spoken with its first row. Enter enters a submenu
// (only its first row is spoken) or chooses a command: the dialog ends
// with wxID_OK and the command's menu event is posted to the window,
// whose handler then runs it, enabled or not. Escape goes back one level,
// and at the top ends the dialog with wxID_CANCEL, as does the button
// "Close main menu".
//
// The list follows the spoken list conduct (dialogs/spoken_list.h) with
// these departures: a row is spoken as "label, shortcut, Submenu,
// unavailable" (each part where it applies); Ctrl alone sends INTERRUPT at
// once on the window's queue and leaves tts_interrupt_event alone; other
// keys go on without a cut; Escape goes on to the list after it has acted.
//
// The menu bar is read once, when the dialog is built: labels, shortcuts
// and enabled states as the bar shows them then. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "core/messages.h"
#include "dialogs/application_menu_owner.h"
#include "dialogs/report_list.h"
#include "dialogs/start_screen_dialog.h"

class wxButton;
class wxFocusEvent;
class wxListEvent;
class wxMenu;
class wxMenuBar;

namespace vontra {

class SpokenList;

// One entry of the menu bar.
struct MenuNode {
    enum class Type { command, submenu };
    // The label without access keys and shortcut; a top-level menu's title
    // with every "&" removed.
    std::string label;
    // The shortcut as the label shows it ("Ctrl+O"), or empty; always empty
    // for a top-level menu.
    std::string shortcut;
    int id = wxID_NONE;  // a command's id; none for a top-level menu
    Type type = Type::command;
    bool enabled = true;             // a top-level menu counts as enabled
    std::vector<MenuNode> children;  // a submenu's entries

    bool operator==(const MenuNode&) const = default;
};

// The menus of `bar` in order, each with its entries to any depth,
// separators left out; empty without a bar. Radio items are commands.
std::vector<MenuNode> _build_menu_structure(const wxMenuBar* bar);
std::vector<MenuNode> _scan_submenu(const wxMenu& menu);

class ApplicationMenuDialog : public StartScreenDialog {
public:
    // `parent`: the main window, whose menu bar is read and to which chosen
    // commands are posted. Without a menu bar the top level is empty.
    ApplicationMenuDialog(wxWindow* parent, std::shared_ptr<TtsQueue> tts_queue,
                          std::shared_ptr<SoundQueue> sound_queue);
    ~ApplicationMenuDialog() override;

    // The spoken text of row `index` of the level shown; empty beyond it.
    std::string _get_item_text(long index) const;

    const std::vector<MenuNode>& root_menu_items() const { return root_menu_items_; }
    const std::vector<MenuNode>& current_items() const { return *current_items_; }
    // The levels entered above the one shown.
    std::size_t depth() const { return navigation_stack_.size(); }
    // The sample's length + 100 ms when menu.wav was played, else 0.
    int opening_delay_ms() const { return opening_delay_ms_; }
    SpokenList& list_conduct() { return *conduct_; }

    ReportList* item_list = nullptr;
    wxButton* close_button = nullptr;

private:
    struct Level {
        const std::vector<MenuNode>* items;
        wxString title;
        long entered_row;
    };

    void _switch_menu(const std::vector<MenuNode>& items, const wxString& title, long select_index,
                      bool announce_title);
    int _play_opening_sound();
    void on_activate(wxListEvent& event);
    bool on_escape();
    void _on_item_list_focus(wxFocusEvent& event);
    void _on_close_button_focus(wxFocusEvent& event);

    wxWindow* parent_;
    std::shared_ptr<TtsQueue> tts_queue_;
    std::shared_ptr<SoundQueue> sound_queue_;
    ApplicationMenuOwner::Services services_;
    std::vector<MenuNode> root_menu_items_;
    const std::vector<MenuNode>* current_items_ = &root_menu_items_;
    std::vector<Level> navigation_stack_;
    int opening_delay_ms_ = 0;
    // The control that had the focus last: the toolkit's focus events often
    // do not say where the focus came from.
    wxWindow* last_focused_ = nullptr;
    std::unique_ptr<SpokenList> conduct_;
};

// The spoken application menu opened over `dialog`'s parent, when that is
// an ApplicationMenuOwner with a speech queue (the main window): its
// ShowModal answer (wxID_OK: a command was chosen and posted to the
// parent), or wxID_NONE when there is no such parent.
int run_application_menu_over(wxDialog& dialog);

}  // namespace vontra
