/*
 * Copies the parent frame's menu bar into a tree of nodes and lets the user walk it as one spoken
 * list. _switch_menu() shows a level; activating a submenu pushes the current level on
 * navigation_stack_, and Escape pops it or, at the top, ends the dialog. Activating a command ends
 * the dialog and queues a menu event to the parent, so the window's ordinary handler does the
 * work. current_items_ and the stack point into root_menu_items_, which must therefore stay
 * unchanged while the dialog lives.
 */
#include "dialogs/application_menu_dialog.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "core/codepoints.h"
#include "dialogs/spoken_list.h"
#include "lang/lang.h"
#include "platform/audio_device.h"

namespace vontra {

namespace {

std::string without(std::string text, const std::string& part) {
    // An empty part is found at position 0 every time and erases nothing, so the loop below would
    // not end.
    if (part.empty()) return text;
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

MenuNode node_of(const wxMenuItem& item) {
    MenuNode node;
    node.label = item.GetItemLabelText().utf8_string();
    // The full label less the label leaves the shortcut after its tab.
    node.shortcut = std::string(strip_space(without(item.GetItemLabel().utf8_string(), node.label)));
    node.id = item.GetId();
    node.enabled = item.IsEnabled();
    if (const wxMenu* sub = item.GetSubMenu()) {
        node.type = MenuNode::Type::submenu;
        // Recurses through _scan_submenu(), so the whole depth of the menu is copied at once.
        node.children = _scan_submenu(*sub);
    }
    return node;
}

}  // namespace

// Separators are left out, so a node's index is its row in the list and not its position in the
// toolkit's menu.
std::vector<MenuNode> _scan_submenu(const wxMenu& menu) {
    std::vector<MenuNode> nodes;
    for (const wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) nodes.push_back(node_of(*item));
    return nodes;
}

// Top-level menus become submenu nodes, so they open like any nested one. "&File" is labelled
// "File". Without a menu bar the result is empty.
std::vector<MenuNode> _build_menu_structure(const wxMenuBar* bar) {
    std::vector<MenuNode> menus;
    if (!bar) return menus;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
        MenuNode menu;
        menu.label = without(bar->GetMenuLabel(i).utf8_string(), "&");
        menu.type = MenuNode::Type::submenu;
        menu.children = _scan_submenu(*bar->GetMenu(i));
        menus.push_back(std::move(menu));
    }
    return menus;
}

ApplicationMenuDialog::ApplicationMenuDialog(wxWindow* parent, std::shared_ptr<TtsQueue> tts_queue,
                                             std::shared_ptr<SoundQueue> sound_queue)
    : StartScreenDialog(parent, wxID_ANY, wxString::FromUTF8(_("Main menu")), wxDefaultPosition, wxSize(500, 400)),
      parent_(parent),
      tts_queue_(std::move(tts_queue)),
      sound_queue_(std::move(sound_queue)) {
    if (auto* owner = dynamic_cast<ApplicationMenuOwner*>(parent)) services_ = owner->application_menu_services();
    // Read once, here: labels and enabled states are those at the moment of opening. A parent that
    // is no frame leaves the tree empty.
    if (auto* frame = dynamic_cast<wxFrame*>(parent)) root_menu_items_ = _build_menu_structure(frame->GetMenuBar());

    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    item_list = new ReportList(panel, wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    item_list->InsertColumn(0, wxString::FromUTF8(_("Item")), wxLIST_FORMAT_LEFT, 460);
    sizer->Add(item_list, 1, wxEXPAND | wxALL, 10);
    close_button = new wxButton(panel, wxID_ANY, wxString::FromUTF8(_("Close main menu")));
    sizer->Add(close_button, 0, wxALIGN_RIGHT | wxALL, 10);
    panel->SetSizer(sizer);
    // Escape belongs to the list: back one level, or the end at the top.
    SetEscapeId(wxID_NONE);

    SpokenList::Hooks hooks;
    hooks.row_text = [this](long row) { return _get_item_text(row); };
    // Holds its own copy of the queue. The catch keeps a failing put() from escaping into the key
    // handling.
    hooks.on_ctrl = [queue = services_.tts_queue] {
        try {
            if (queue) queue->put(msg::INTERRUPT{});
        } catch (...) {
        }
    };
    hooks.on_escape = [this] { return on_escape(); };
    hooks.on_other_key = [] {};
    hooks.selection_event_goes_on = false;
    // Must exist before the first level is shown, since _switch_menu() selects and speaks through
    // it.
    conduct_ =
        std::make_unique<SpokenList>(*this, *item_list, SpokenList::Channels{tts_queue_, nullptr, sound_queue_}, hooks);

    item_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ApplicationMenuDialog::on_activate, this);
    item_list->Bind(wxEVT_SET_FOCUS, &ApplicationMenuDialog::_on_item_list_focus, this);
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { conduct_->end_dialog(wxID_CANCEL); });
    close_button->Bind(wxEVT_SET_FOCUS, &ApplicationMenuDialog::_on_close_button_focus, this);
    CentreOnParent();

    opening_delay_ms_ = _play_opening_sound();
    auto first_level = [this] { _switch_menu(root_menu_items_, wxString::FromUTF8(_("Main menu")), 0, true); };
    // The title and first row wait until the opening sound is over, so that the two do not
    // overlap.
    if (opening_delay_ms_ > 0) {
        // Nothing once the dialog has closed in the meantime.
        conduct_->delayed_calls().call_later(std::chrono::milliseconds(opening_delay_ms_), [this, first_level] {
            if (IsShown()) first_level();
        });
    } else {
        first_level();
    }
}

ApplicationMenuDialog::~ApplicationMenuDialog() = default;

// Gives the wait in milliseconds before the first announcement: the sample's length plus 100, so
// 1.5 seconds gives 1600. A missing device or file, or a failed start, gives 0 and the menu speaks
// at once.
int ApplicationMenuDialog::_play_opening_sound() {
    const std::filesystem::path path = services_.sounds_directory.empty() ? std::filesystem::path("menu.wav")
                                                                          : services_.sounds_directory / "menu.wav";
    try {
        std::error_code ec;
        if (!services_.audio_device || !std::filesystem::exists(path, ec)) return 0;
        SamplePtr sample = services_.audio_device->load_wav(path);
        if (!services_.audio_device->play(sample, false)) return 0;
        return static_cast<int>(sample->seconds() * 1000) + 100;
    } catch (...) {
        return 0;  // no sound, no delay, nothing reported
    }
}

// Builds the spoken form, for example "Open, Ctrl+O, unavailable" or "File, Submenu". An index
// outside the level gives an empty text, which _switch_menu() relies on for empty menus.
std::string ApplicationMenuDialog::_get_item_text(long index) const {
    if (index < 0 || index >= static_cast<long>(current_items_->size())) return {};
    const MenuNode& node = (*current_items_)[static_cast<std::size_t>(index)];
    std::string text = node.label;
    if (!node.shortcut.empty()) text += ", " + node.shortcut;
    if (node.type == MenuNode::Type::submenu) text += ", " + _("Submenu");
    if (!node.enabled) text += ", " + _("unavailable");
    return text;
}

void ApplicationMenuDialog::_switch_menu(const std::vector<MenuNode>& items, const wxString& title, long select_index,
                                         bool announce_title) {
    // Keeps the address, not a copy, so `items` must outlive the level. Set before the rows
    // change, because the row_text hook reads it.
    current_items_ = &items;
    SetTitle(title);
    std::vector<wxString> rows;
    rows.reserve(items.size());
    for (const MenuNode& node : items)
        rows.push_back(
            wxString::FromUTF8(node.shortcut.empty() ? node.label : node.label + " (" + node.shortcut + ")"));
    item_list->set_rows(std::move(rows));

    // Selecting a row would speak it by itself; it is silenced here because the announcement below
    // already holds the row.
    conduct_->suppress_speech = true;
    if (!items.empty()) conduct_->select_row(std::min(select_index, static_cast<long>(items.size()) - 1));
    conduct_->suppress_speech = false;

    // Opening the dialog says "Main menu. File, Submenu" when File comes first; moving between
    // levels says only the row.
    std::string announcement = announce_title ? title.utf8_string() : std::string();
    if (const std::string row = _get_item_text(select_index); !row.empty())
        announcement += (announcement.empty() ? "" : ". ") + row;
    conduct_->speak(announcement);  // also when empty: it cuts what is said
    item_list->SetFocus();
}

void ApplicationMenuDialog::on_activate(wxListEvent& event) {
    const long index = event.GetIndex();
    if (index < 0 || index >= static_cast<long>(current_items_->size())) return;
    const MenuNode& node = (*current_items_)[static_cast<std::size_t>(index)];
    if (node.type == MenuNode::Type::submenu) {
        // Pushed before _switch_menu() replaces the list and the title. The row is kept too, so
        // that Escape lands on the submenu just left. `node` stays valid, as it lies in the tree
        // and not on the stack.
        navigation_stack_.push_back({current_items_, GetTitle(), index});
        _switch_menu(node.children, wxString::FromUTF8(node.label), 0, false);
        return;
    }
    // Copied out first, so the event posted below needs nothing from the node once the dialog is
    // ending.
    const int id = node.id;
    conduct_->end_dialog(wxID_OK);
    // Queued: the window's handler for the command runs after this one,
    // whatever the item's enabled state.
    if (parent_) wxQueueEvent(parent_->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, id));
}

bool ApplicationMenuDialog::on_escape() {
    if (navigation_stack_.empty()) {
        conduct_->end_dialog(wxID_CANCEL);
    } else {
        // A copy, since pop_back() destroys the entry before its fields are used.
        const Level level = navigation_stack_.back();
        navigation_stack_.pop_back();
        _switch_menu(*level.items, level.title, level.entered_row, false);
    }
    return false;  // the key goes on to the list
}

// Speaks only when the focus comes from the button. The SetFocus() at the end of _switch_menu()
// would otherwise speak the row a second time.
void ApplicationMenuDialog::_on_item_list_focus(wxFocusEvent& event) {
    event.Skip();
    // Back from the button (Tab or Shift+Tab): the row again.
    if (last_focused_ == close_button) conduct_->speak_current_selection();
    last_focused_ = item_list;
}

void ApplicationMenuDialog::_on_close_button_focus(wxFocusEvent& event) {
    event.Skip();
    // Noted so that the list's focus handler knows to repeat its row when the focus returns.
    last_focused_ = close_button;
    conduct_->speak(close_button->GetLabel().utf8_string());
}

// Opens the menu with the dialog's parent as its owner, not the dialog itself: the menu bar is
// read from there and the chosen command is sent there. wxID_NONE means no menu was opened,
// because the parent is null or no ApplicationMenuOwner, or gives no speech queue.
int run_application_menu_over(wxDialog& dialog) {
    wxWindow* parent = dialog.GetParent();
    auto* owner = dynamic_cast<ApplicationMenuOwner*>(parent);
    if (!owner) return wxID_NONE;
    const ApplicationMenuOwner::Services services = owner->application_menu_services();
    if (!services.tts_queue) return wxID_NONE;
    ApplicationMenuDialog menu(parent, services.tts_queue, services.sound_queue);
    return menu.ShowModal();
}

}  // namespace vontra
