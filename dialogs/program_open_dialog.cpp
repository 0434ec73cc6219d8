/*
 * Lists the program files of one folder in a spoken dialog and turns the activated row into a
 * path. The listing function reads, filters and sorts the names; the dialog keeps them as raw
 * bytes and gives the list control a displayable copy in the same order, so a row number leads
 * back to the real file name. The constructor needs its order: the list first, then the conduct
 * that works on it, then the bindings and the rows. Ctrl+M hands over to the application menu,
 * whose result either closes the dialog or puts the user back in the list.
 */
#include "dialogs/program_open_dialog.h"

#include <system_error>
#include <utility>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "core/codepoints.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_error_box.h"
#include "dialogs/spoken_list.h"
#include "lang/lang.h"

namespace vontra {

namespace {

bool is_program_name(const std::string& name) {
    // The subtraction below is unsigned: for a shorter name it would wrap round and substr would
    // throw. Four characters are enough, so a file named just ".bas" counts.
    if (name.size() < 4) return false;
    std::string ending = name.substr(name.size() - 4);
    // Folds ASCII letters only, independent of the locale: "GAME.BAS" gives ".BAS", then ".bas".
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ending == ".bas" || ending == ".txt";
}

bool is_regular_file(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);  // follows links; a failing test is no file
}

}  // namespace

ProgramListing list_program_files(const std::filesystem::path& folder, const NameCollation& order) {
    ProgramListing listing;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory) listing.error = ec.message();
        return listing;
    }
    // Advances with increment(ec) because ++ would throw on a read error. After a failure the loop
    // stops, but the names gathered so far are still sorted and returned.
    for (const std::filesystem::directory_iterator end; it != end;) {
        const std::string name = it->path().filename().string();
        // The name is tested first, so the file type is looked up only for names that could be
        // listed.
        if (is_program_name(name) && is_regular_file(*it)) listing.names.push_back(name);
        it.increment(ec);
        if (ec) {
            listing.error = ec.message();
            break;
        }
    }
    stable_sort_by_key(listing.names, [&](const std::string& name) { return file_sort_key(name, order); });
    return listing;
}

ProgramOpenDialog::ProgramOpenDialog(wxWindow* parent, const std::string& title, std::filesystem::path programs_folder_,
                                     std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                                     std::shared_ptr<SoundQueue> sound_queue, Options options)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(500, 400)),
      programs_folder(std::move(programs_folder_)),
      tts_queue_(std::move(tts_queue)),
      tts_interrupt_event_(std::move(tts_interrupt_event)),
      sound_queue_(std::move(sound_queue)) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    file_list = new ReportList(panel, wxLC_SINGLE_SEL);
    file_list->InsertColumn(0, wxString::FromUTF8(_("Filename")), wxLIST_FORMAT_LEFT, 450);
    sizer->Add(file_list, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(sizer);

    conduct_ = std::make_unique<SpokenList>(*this, *file_list,
                                            SpokenList::Channels{tts_queue_, tts_interrupt_event_, sound_queue_});
    file_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProgramOpenDialog::_on_activate, this);
    Bind(wxEVT_CHAR_HOOK, &ProgramOpenDialog::_on_dialog_char_hook, this);

    _populate_file_list(options.collation ? *options.collation : NameCollation::current());
    CentreOnParent();
    file_list->SetFocus();
}

// Defined here, where SpokenList is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
ProgramOpenDialog::~ProgramOpenDialog() = default;

SpeechChannels ProgramOpenDialog::speech_channels() const { return {tts_queue_, tts_interrupt_event_}; }

void ProgramOpenDialog::_populate_file_list(const NameCollation& order) {
    // Emptied before names_ changes, so no old row is left pointing at a new name.
    file_list->set_rows({});
    ProgramListing listing = list_program_files(programs_folder, order);
    names_ = std::move(listing.names);
    std::vector<wxString> rows;
    rows.reserve(names_.size());
    // FromUTF8 gives an empty string for invalid UTF-8, so without the replacement such a file
    // would have a blank row.
    for (const std::string& name : names_) rows.push_back(wxString::FromUTF8(with_replacement_characters(name)));
    file_list->set_rows(std::move(rows));
    // Reported last, when names_ and the rows already agree.
    if (listing.error) show_accessible_error(this, _f("Error reading the program directory: %s", *listing.error));
}

void ProgramOpenDialog::announce_and_select_first_item() {
    if (file_list->GetItemCount() > 0) conduct_->select_row(0);
}

void ProgramOpenDialog::_on_activate(wxListEvent&) {
    const long row = conduct_->selected_row();
    if (row < 0 || row >= static_cast<long>(names_.size())) return;
    // Joined from the stored bytes, not the row's text, which may hold U+FFFD and then name no
    // file. Set before the dialog ends, because the opener reads it after wxID_OK.
    selected_path = programs_folder / names_[static_cast<std::size_t>(row)];
    conduct_->end_dialog(wxID_OK);
}

void ProgramOpenDialog::_on_dialog_char_hook(wxKeyEvent& event) {
    // Ctrl+M, whatever other modifiers are held.
    if (event.GetKeyCode() == 'M' && event.ControlDown()) {
        _open_app_menu();
        return;
    }
    // Without Skip the hook would swallow every other key, including the arrows and Enter that the
    // list needs.
    event.Skip();
}

void ProgramOpenDialog::_open_app_menu() {
    const int result = run_application_menu_over(*this);
    // Here the dialog is left as it was: no focus change and nothing spoken.
    if (result == wxID_NONE) return;
    if (result == wxID_OK) {
        // The chosen command runs on the main window.
        conduct_->end_dialog(wxID_CANCEL);
        return;
    }
    // The keys go to the window that is active: the menu handed it to its
    // parent, the main window, which this dialog keeps disabled.
    Raise();
    file_list->SetFocus();
    const std::string title = GetTitle().utf8_string();
    const std::string row = conduct_->row_text(conduct_->selected_row());
    // Title "Programs" with row "A.BAS" is spoken as "Programs. A.BAS"; without row text, the
    // title alone.
    conduct_->speak(row.empty() ? title : title + ". " + row);
}

}  // namespace vontra
