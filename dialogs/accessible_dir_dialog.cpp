/*
 * A folder picker worked by keyboard and speech. current_dir_ drives it: activating a row,
 * Backspace or a typed path changes it, and _populate_list then rebuilds the path field, folders_
 * and the list from it. An empty current_dir_ stands for the list of roots. Row i of the list
 * belongs to folders_[i], so the two are refilled together. Each step is spoken as one purging
 * message, which is why texts are joined first. Once the dialog is built,
 * announce_and_select_first_item turns on focus speech and makes the first announcement.
 */
#include "dialogs/accessible_dir_dialog.h"

#include <utility>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/codepoints.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_error_box.h"
#include "dialogs/spoken_list.h"
#include "lang/lang.h"
#include "lang/name_order.h"
#include "speech/cue_sounds.h"

namespace vontra {

namespace {

// For display only: wxString::FromUTF8 gives an empty string for ill-formed UTF-8, which a file
// name may contain. File access keeps using the original path.
std::string shown(const std::filesystem::path& path) { return with_replacement_characters(path.string()); }

std::string root_label(const FolderRoot& root) {
    if (root.kind == FolderRootKind::home) return _("Home folder");
    return root.label.empty() ? _("Local Disk") : root.label;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);  // follows links
}

// Sentences spoken as one utterance: each would cut the one before.
std::string joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    // "Opened user" and "docs" become "Opened user. docs"; a first part that already ends in a
    // full stop, "!" or "?" gets just a space.
    const char last = first.back();
    return first + (last == '.' || last == '!' || last == '?' ? " " : ". ") + second;
}

}  // namespace

FolderListing list_subfolders(const std::filesystem::path& folder) {
    FolderListing listing;
    // The error_code overloads keep an unreadable folder from throwing; the caller finds the
    // reason in listing.error.
    std::filesystem::directory_iterator it(folder, listing.error);
    if (listing.error) return listing;
    for (const std::filesystem::directory_iterator end; it != end;) {
        std::error_code ec;
        // Links to folders count as folders. An entry whose type cannot be read is left out
        // without ending the listing.
        if (it->is_directory(ec)) listing.names.push_back(it->path().filename().string());
        it.increment(listing.error);
        // The names read so far stay in the listing beside the error; _populate_list shows none of
        // them in that case.
        if (listing.error) break;
    }
    stable_sort_by_key(listing.names, [](const std::string& name) { return lower_cased(name); });
    return listing;
}

std::filesystem::path absolute_folder_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    // Works on the text alone, so links are not resolved: "/home/user/docs/.." becomes
    // "/home/user/". The separator left at the end has to go, because parent_path() of that is
    // "/home/user", and going up would seem to stay in the same folder.
    absolute = absolute.lexically_normal();
    // "/home/user/" names the folder "/home/user".
    if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
    return absolute;
}

AccessibleDirDialog::AccessibleDirDialog(wxWindow* parent, const std::string& title, const std::string& initial_dir,
                                         std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                                         std::shared_ptr<SoundQueue> sound_queue, Options options)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(500, 500)),
      tts_queue_(std::move(tts_queue)),
      tts_interrupt_event_(std::move(tts_interrupt_event)),
      sound_queue_(std::move(sound_queue)),
      options_(std::move(options)) {
    // The caller may supply its own source of roots; otherwise the system's are listed.
    if (!options_.list_roots) options_.list_roots = [] { return list_folder_roots(); };

    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    lbl_path = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(_("Current path:")));
    sizer->Add(lbl_path, 0, wxALL, 10);
    txt_path = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    sizer->Add(txt_path, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    folder_list = new ReportList(panel, wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    folder_list->InsertColumn(0, wxString::FromUTF8(_("Folder")), wxLIST_FORMAT_LEFT, 450);
    sizer->Add(folder_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    btn_ok = new wxButton(panel, wxID_OK, wxString::FromUTF8(_("Select this folder")));
    btn_cancel = new wxButton(panel, wxID_CANCEL, wxString::FromUTF8(_("Cancel")));
    buttons->Add(btn_ok, 0, wxALL, 5);
    buttons->Add(btn_cancel, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(sizer);

    SpokenList::Hooks hooks;
    hooks.own_key = [this](wxKeyEvent& event) { return _on_own_key(event); };
    // Needs folder_list to exist already. The channels come from the members, since the
    // constructor's parameters have been moved from by now.
    conduct_ = std::make_unique<SpokenList>(
        *this, *folder_list, SpokenList::Channels{tts_queue_, tts_interrupt_event_, sound_queue_}, hooks);
    folder_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &AccessibleDirDialog::_on_activate, this);
    txt_path->Bind(wxEVT_TEXT_ENTER, &AccessibleDirDialog::_on_path_entered, this);
    for (wxWindow* control : {static_cast<wxWindow*>(txt_path), static_cast<wxWindow*>(btn_ok),
                              static_cast<wxWindow*>(btn_cancel), static_cast<wxWindow*>(folder_list)})
        control->Bind(wxEVT_SET_FOCUS, &AccessibleDirDialog::_on_focus_control, this);

    std::error_code ec;
    if (!initial_dir.empty() && std::filesystem::exists(initial_dir, ec))
        current_dir_ = absolute_folder_path(initial_dir);
    else
        current_dir_ = absolute_folder_path(std::filesystem::current_path(ec));
    _populate_list();
    CentreOnParent();
}

AccessibleDirDialog::~AccessibleDirDialog() = default;

SpeechChannels AccessibleDirDialog::speech_channels() const { return {tts_queue_, tts_interrupt_event_}; }

void AccessibleDirDialog::_speak(const std::string& text) const {
    // A purge cuts whatever is sounding, so two calls in a row would lose the first text. Without
    // a queue the dialog is silent.
    if (tts_queue_) tts_queue_->put(msg::SPEAK_PURGE{text, {}});
}

void AccessibleDirDialog::_play_boundary_sound() const {
    // The sound is only a cue: a failure to play it must not interrupt moving through the folders.
    try {
        if (sound_queue_) play_list_boundary_sound(*sound_queue_);
    } catch (...) {
    }
}

void AccessibleDirDialog::_show_in_field(const std::string& text) {
    txt_path->ChangeValue(wxString::FromUTF8(text));
    // The start of the path in view, once the field has taken its text.
    CallAfter([this] {
        txt_path->SetInsertionPoint(0);
        txt_path->ShowPosition(0);
    });
}

void AccessibleDirDialog::_populate_list(bool announce, const std::string& lead) {
    // List and folders_ are emptied before anything is read, so no old row can be matched with a
    // new path.
    folder_list->set_rows({});
    folders_.clear();
    std::string announcement;
    if (current_dir_.empty()) {
        _show_in_field(_("This PC (Drives)"));
        for (const FolderRoot& root : options_.list_roots())
            folders_.push_back({root.path, with_replacement_characters(root.path) + " (" + root_label(root) + ")"});
        announcement = _("Drives");
    } else {
        _show_in_field(shown(current_dir_));
        const FolderListing listing = list_subfolders(current_dir_);
        if (listing.error == std::errc::permission_denied) {
            // Falls back to the parent, which calls _populate_list again with the refusal as its
            // lead. If the parent is refused too, the leads add up; the climb ends at the latest
            // at the roots list, which reads no folder.
            _go_up(announce, joined(lead, _("Access denied to this folder.")));
            return;
        }
        if (listing.error) {
            show_accessible_error(this, listing.error.message());
        } else {
            for (const std::string& name : listing.names)
                folders_.push_back({current_dir_ / name, with_replacement_characters(name)});
        }
        // A root such as "/" has no file name, so it is announced by its whole path; "/home/user"
        // is announced as "user".
        const std::string name =
            current_dir_.has_relative_path() ? shown(current_dir_.filename()) : shown(current_dir_);
        announcement = _("Opened") + " " + name;
    }
    std::vector<wxString> texts;
    texts.reserve(folders_.size());
    for (const Row& row : folders_) texts.push_back(wxString::FromUTF8(row.text));
    folder_list->set_rows(std::move(texts));

    // Row 0 is selected in silence and said with the announcement: a
    // selection spoken on its own would cut the announcement at once.
    conduct_->suppress_speech = true;
    if (!folders_.empty()) conduct_->select_row(0);
    conduct_->suppress_speech = false;
    if (!announce) {
        // Heard with the first announcement, after the title.
        pending_lead_ = lead;
        return;
    }
    if (!folders_.empty())
        announcement = joined(announcement, folders_.front().text);
    else if (!current_dir_.empty())
        announcement = joined(announcement, _("Empty folder"));
    _speak(joined(lead, announcement));
}

void AccessibleDirDialog::_go_up(bool announce, const std::string& lead) {
    // Nothing lies above the roots list, so the boundary sound is the only answer.
    if (current_dir_.empty()) {
        _play_boundary_sound();
        return;
    }
    const std::filesystem::path parent = current_dir_.parent_path();
    // The root is its own parent: above it lies the roots list.
    current_dir_ = (!parent.empty() && parent != current_dir_) ? parent : std::filesystem::path();
    _populate_list(announce, lead);
}

void AccessibleDirDialog::_open(const std::filesystem::path& folder) {
    current_dir_ = folder;
    _populate_list(true);
}

// Claims Backspace alone, as the key for the parent folder; false means the key was not used here.
bool AccessibleDirDialog::_on_own_key(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_BACK) return false;
    _go_up(true);
    return true;
}

void AccessibleDirDialog::_on_activate(wxListEvent&) {
    const long row = conduct_->selected_row();
    if (row < 0 || row >= static_cast<long>(folders_.size())) return;
    // A copy, because opening the folder clears folders_, where this path is stored.
    const std::filesystem::path folder = folders_[static_cast<std::size_t>(row)].path;
    std::error_code ec;
    // A folder gone since it was listed: nothing at all.
    if (std::filesystem::exists(folder, ec)) _open(folder);
}

void AccessibleDirDialog::_on_path_entered(wxCommandEvent&) {
    // strip_space returns a view into the temporary string, so the text is copied within this
    // statement; a kept view would dangle.
    const std::string typed(strip_space(txt_path->GetValue().utf8_string()));
    if (!typed.empty() && is_folder(typed)) {
        _open(absolute_folder_path(typed));
        // Comes after _open and must be quiet: speaking the list's focus text would cut the
        // announcement just queued.
        focus_list_quietly();
        return;
    }
    // The Enter stays here: it never reaches a button.
    _speak(_("Path does not exist or is not a folder."));
    _play_boundary_sound();
}

void AccessibleDirDialog::focus_list_quietly() {
    // Noted before SetFocus, so that _on_focus_control finds the list already current and says
    // nothing.
    last_focused_ = folder_list;
    folder_list->SetFocus();
}

std::string AccessibleDirDialog::_list_focus_text() const {
    if (folders_.empty()) return _("Empty folder");
    const long row = conduct_->selected_row();
    return row >= 0 ? conduct_->row_text(row) : _("Folder list");
}

void AccessibleDirDialog::_on_focus_control(wxFocusEvent& event) {
    // Lets the control's own focus handling run as well.
    event.Skip();
    auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Focus coming back to the same control, as after a switch to another window, is not spoken
    // again.
    if (!control || control == last_focused_) return;
    last_focused_ = control;
    // Tested after last_focused_ is updated, so focus moves are tracked even while they are not
    // yet spoken.
    if (!announced_) return;
    if (control == txt_path) {
        _speak(_("Current path:") + " " + txt_path->GetValue().utf8_string());
    } else if (control == folder_list) {
        _speak(_list_focus_text());
    } else if (auto* button = dynamic_cast<wxButton*>(control)) {
        _speak(button->GetLabel().utf8_string());
    }
}

void AccessibleDirDialog::announce_and_select_first_item() {
    // Focus and selection both move in silence, leaving a single utterance: the held-back lead, if
    // any, then the first row or "Empty folder".
    announced_ = true;
    focus_list_quietly();
    conduct_->suppress_speech = true;
    if (!folders_.empty()) conduct_->select_row(0);
    conduct_->suppress_speech = false;
    // The exchange empties pending_lead_, so a second call does not repeat it.
    _speak(joined(std::exchange(pending_lead_, {}), _list_focus_text()));
}

}  // namespace vontra
