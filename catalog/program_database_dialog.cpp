/*
 * Runs the spoken catalog from the load to the user's choice. The constructor builds the controls
 * and posts _load_catalog_async; its thread fetches and orders the records and posts finish to the
 * GUI thread. finish fills the list, tells the new entries and starts the title, whose end leads
 * through _after_title to the first row. `_data` and the list rows share their indexes, so a row
 * number finds its record. Each ending passes through _stop_pending, and the loading and
 * announcing steps test its `ended_` flag again after every box, since the dialog may have ended
 * meanwhile.
 */
#include "catalog/program_database_dialog.h"

#include <utility>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/accessible_message_dialog.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/field_dialog_parent.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_error_box.h"
#include "dialogs/spoken_list.h"
#include "dialogs/text_viewer_dialog.h"
#include "dialogs/title_announcement.h"
#include "lang/lang.h"
#include "platform/https.h"

namespace vontra {

namespace {

// Under another key the ids already stored would not be found, and the next load would compare
// with null.
constexpr const char* kSeenIdsKey = "catalog_last_seen_ids";

// Text of white space only gives an empty result. For " ab " the first kept index is 1 and the
// last 2, so the length is 2 - 1 + 1 = 2.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

ProgramDatabaseDialog::ProgramDatabaseDialog(wxWindow* parent, const std::string& title, std::string catalog_url_,
                                             std::shared_ptr<TtsQueue> tts_queue_, EventPtr tts_interrupt_event_,
                                             std::shared_ptr<SoundQueue> sound_queue_)
    : StartScreenDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(700, 480)),
      catalog_url(std::move(catalog_url_)),
      tts_queue(std::move(tts_queue_)),
      tts_interrupt_event(std::move(tts_interrupt_event_)),
      sound_queue(std::move(sound_queue_)),
      gui_post_(std::make_shared<GuiPost>(this)) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // With single selection, GetFirstSelected is the current row wherever it is asked for below,
    // or -1 for none.
    file_list = new ReportList(panel, wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    file_list->InsertColumn(0, wxString::FromUTF8(_("Name")), wxLIST_FORMAT_LEFT, 340);
    file_list->InsertColumn(1, wxString::FromUTF8(_("Author")), wxLIST_FORMAT_LEFT, 230);
    file_list->InsertColumn(2, wxString::FromUTF8(_("Year")), wxLIST_FORMAT_LEFT, 80);
    status_label = new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    close_button = new wxButton(panel, wxID_ANY, wxString::FromUTF8(_("Close program catalog")));
    sizer->Add(file_list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(status_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(close_button, 0, wxALIGN_RIGHT | wxALL, 10);
    panel->SetSizer(sizer);

    SpokenList::Hooks hooks;
    // The hook may be asked for a row that `_data` does not have, as before the load; it then
    // gives empty text.
    hooks.row_text = [this](long row) { return _valid_row(row) ? spoken_row(_data[row]) : std::string(); };
    hooks.own_key = [this](wxKeyEvent& event) { return _on_own_key(event); };
    hooks.on_escape = [this] {
        _end(wxID_CANCEL);
        return true;
    };
    conduct_ = std::make_unique<SpokenList>(*this, *file_list,
                                            SpokenList::Channels{tts_queue, tts_interrupt_event, sound_queue}, hooks);
    file_list->Bind(wxEVT_LIST_ITEM_SELECTED, &ProgramDatabaseDialog::_on_select, this);
    file_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProgramDatabaseDialog::_on_activate, this);
    file_list->Bind(wxEVT_SET_FOCUS, &ProgramDatabaseDialog::_on_file_list_focus, this);
    close_button->Bind(wxEVT_BUTTON, &ProgramDatabaseDialog::_on_close_button, this);
    close_button->Bind(wxEVT_SET_FOCUS, &ProgramDatabaseDialog::_on_close_button_focus, this);
    Bind(wxEVT_CHAR_HOOK, &ProgramDatabaseDialog::_on_dialog_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, &ProgramDatabaseDialog::_on_close, this);

    // Posted rather than called: when no thread can be started, the load goes straight to finish,
    // which opens a box over this dialog and needs it fully built.
    CallAfter([this] { _load_catalog_async(); });
    CentreOnParent();
    file_list->SetFocus();
}

// Destroying a std::thread that is still joinable ends the program, hence the join. The cancel
// comes first, so that the join does not wait for the whole download.
ProgramDatabaseDialog::~ProgramDatabaseDialog() {
    _stop_pending();
    if (loader_.joinable()) loader_.join();  // ends within 100 ms of the cancel
}

// Can run more than once for one ending, first from _end or EndModal and again from the
// destructor, so each step here must bear repeating.
void ProgramDatabaseDialog::_stop_pending() {
    // Set before the rest, so that anything the following steps set off already finds the dialog
    // ended.
    ended_ = true;
    load_->cancel = true;
    // From here on a finish that the loading thread has posted, or is about to post, no longer
    // reaches the dialog.
    gui_post_->detach();
    if (title_) title_->close();
    if (return_title_) return_title_->close();
    later_.cancel_all();
    conduct_->delayed_calls().cancel_all();
}

// Overridden so that code outside, which ends the dialog without _end, also stops the pending work
// first.
void ProgramDatabaseDialog::EndModal(int code) {
    _stop_pending();
    StartScreenDialog::EndModal(code);
}

void ProgramDatabaseDialog::_end(int code) {
    _stop_pending();
    end_dialog(*this, code);
}

void ProgramDatabaseDialog::speak(const std::string& text) {
    if (tts_queue) tts_queue->put(msg::SPEAK_PURGE{text, {}});
}

// ---- Loading ----

void ProgramDatabaseDialog::_load_catalog_async() {
    // The thread is joined only in the destructor, so `loader_` stays joinable after its work is
    // done and a second call starts no second load.
    if (ended_ || loader_.joinable()) return;
    // The locale is set here, on the GUI thread, before the thread starts:
    // changing it while another thread reads it is not safe.
    set_catalog_collation_locale();
    // Taken after the locale step, because it stands for the locale then in force; the thread
    // works with its own copy.
    const NameCollation order = NameCollation::current();
    try {
        // The thread shares ownership of `load`, so the cancel flag it polls stays alive. `this`
        // is only handed on to the posted step and not used on the thread itself.
        loader_ = std::thread([url = catalog_url, order, load = load_, post = GuiPost::poster(gui_post_), this] {
            https::Request request = https::request_for(https::Purpose::catalog, url);
            request.cancel = &load->cancel;
            const https::Response response = https::get(request);
            std::vector<CatalogRecord> records;
            std::optional<std::string> error;
            if (!response.ok()) {
                error = _f("Error loading the catalog: %s", response.error);
            } else {
                CatalogContent content = load_catalog(response.body, order);
                records = std::move(content.records);
                if (content.error) error = _f("Error loading the catalog: %s", *content.error);
            }
            // A cancelled fetch also comes back as a failure; leaving here keeps it from being
            // reported as an error.
            if (load->cancel) return;
            // The dialog runs this only while its poster is attached.
            post([this, records = std::move(records), error = std::move(error)]() mutable {
                finish(std::move(records), std::move(error));
            });
        });
    } catch (const std::exception&) {
        // The std::thread constructor throws when the system gives no thread. finish then runs
        // directly with no records, so the user hears of it as of any other failed load.
        finish({}, _f("Error loading the catalog: %s", std::string("no thread")));
    }
}

void ProgramDatabaseDialog::finish(std::vector<CatalogRecord> records, std::optional<std::string> error) {
    if (ended_) return;
    // The error is heard whole: the rest follows once its box has closed.
    if (error) show_accessible_error(this, *error);
    // The error box ran its own event loop, in which the dialog may have ended or the update check
    // may have set `_cancelled`.
    if (ended_ || _cancelled) return;
    // Cleared before the rows arrive; the first valid selection sets it again in _on_select.
    _initial_announce_done = false;
    // Replaced before the list is filled, because the spoken row and the status line are read from
    // `_data` by row number.
    _data = std::move(records);
    _populate();
    _check_and_notify_new_catalog_items(error.has_value());
    if (ended_ || _cancelled) return;
    Layout();
    // A failed load has no records either, so this is also spoken after the error box has closed.
    if (file_list->GetItemCount() <= 0) {
        speak(_("Catalog is empty"));
        return;
    }
    title_ = std::make_unique<TitleThenFirstItem>(*tts_queue, _("Program catalog"), GuiPost::poster(gui_post_),
                                                  [this] { _after_title(); });
}

void ProgramDatabaseDialog::_after_title() {
    if (ended_ || _cancelled) return;
    file_list->SetFocus();
    // Kept in `later_`, so that an ending within these 30 ms cancels the step.
    later_.call_later(FIRST_ROW_DELAY, [this] { announce_and_select_first_item(); });
}

// Each record adds one entry to the names and one to both other columns, in the order of `_data`;
// this keeps list row n and `_data[n]` the same program. Index 0 of `authors_and_years` is list
// column 1, index 1 is column 2.
void ProgramDatabaseDialog::_populate() {
    std::vector<wxString> names;
    std::vector<std::vector<wxString>> authors_and_years(2);
    names.reserve(_data.size());
    for (auto& column : authors_and_years) column.reserve(_data.size());
    for (const CatalogRecord& record : _data) {
        names.push_back(wxString::FromUTF8(text_form(record.name)));
        authors_and_years[0].push_back(wxString::FromUTF8(_fmt_author(record.author)));
        authors_and_years[1].push_back(wxString::FromUTF8(_fmt_year(record.year)));
    }
    file_list->set_rows(std::move(names), std::move(authors_and_years));
}

// Without a selection `idx` is -1, which is no valid row, so the label is cleared.
void ProgramDatabaseDialog::_update_status_bar(long idx) {
    const bool hint = _valid_row(idx) && has_instructions(_data[idx]);
    status_label->SetLabel(hint ? wxString::FromUTF8(_("Press F2 for instructions")) : wxString());
}

void ProgramDatabaseDialog::_check_and_notify_new_catalog_items(bool load_failed) {
    auto* parent = dynamic_cast<CatalogDialogParent*>(GetParent());
    // Over a parent that offers no settings nothing can be compared or remembered, so the whole
    // notice is left out.
    if (!parent) return;
    const CatalogDialogParentMembers members = parent->catalog_dialog_members();
    if (!members.settings) return;
    nlohmann::json stored;  // null: no key
    // The value passes through its JSON text to become the nlohmann::json that new_entries_notice
    // takes.
    if (const auto value = members.settings->get(kSeenIdsKey)) stored = nlohmann::json::parse(value->dump());
    const NewEntriesNotice notice = new_entries_notice(_data, stored, load_failed);
    if (notice.message) {
        // Queued before the box is shown, since ShowModal returns only once the box has closed.
        speak(notice.spoken);
        AccessibleMessageDialog box(this, *notice.message, _("Program catalog"), wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    // Reached after the box has closed, and done even when the dialog ended meanwhile: the user
    // has been told of these entries and should not hear of them again.
    if (notice.store) {
        members.settings->set(kSeenIdsKey, SettingsAccess::Json(*notice.store));
        if (members.save_settings) members.save_settings();
    }
    if (notice.message && !ended_) file_list->SetFocus();
}

// ---- The first row ----

void ProgramDatabaseDialog::announce_and_select_first_item() {
    if (ended_ || _cancelled || file_list->GetItemCount() <= 0) return;
    file_list->EnsureVisible(0);
    file_list->Select(0);  // spoken by its selection event, when it sends one
    file_list->Focus(0);
    file_list->SetFocus();
    // 50 ms leave time for the selection event. It sets `_initial_announce_done`, and the fallback
    // then stays silent; without an event the fallback speaks the row itself.
    later_.call_later(FALLBACK_DELAY, [this] { fallback_announce(); });
}

void ProgramDatabaseDialog::fallback_announce() {
    if (ended_ || _cancelled || _initial_announce_done) return;
    long row = file_list->GetFirstSelected();
    if (row == -1 && file_list->GetItemCount() > 0) {
        file_list->Select(0);
        file_list->Focus(0);
        row = file_list->GetFirstSelected();
    }
    // The Select above may run _on_select before it returns, which sets the flag. This second test
    // keeps the row from being spoken twice.
    if (!_valid_row(row) || _initial_announce_done) return;
    speak(spoken_row(_data[row]));
    _initial_announce_done = true;
}

// ---- The list ----

void ProgramDatabaseDialog::_on_select(wxListEvent& event) {
    // The conduct speaks the row; this keeps the dialog's own state.
    const long row = file_list->GetFirstSelected();
    if (_valid_row(row)) _initial_announce_done = true;
    _update_status_bar(row);
    // Handlers bound earlier to the list run after this one, and only if the event is skipped.
    event.Skip();
}

void ProgramDatabaseDialog::_on_activate(wxListEvent&) {
    const long row = file_list->GetFirstSelected();
    if (!_valid_row(row)) return;
    // A copy, so the opener can read the choice after the modal loop has ended.
    selected_record = _data[row];
    _end(wxID_OK);
}

// F2 counts as handled even when the row has no instructions or none is selected; other keys are
// left to the caller.
bool ProgramDatabaseDialog::_on_own_key(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_F2) return false;
    const long row = file_list->GetFirstSelected();
    if (_valid_row(row)) {
        // The text form makes null an empty text, and trimming does the same for blanks, so
        // neither opens an empty viewer.
        const std::string instructions = trimmed(text_form(_data[row].instructions));
        if (!instructions.empty()) _open_instructions(instructions, text_form(_data[row].name));
    }
    return true;
}

void ProgramDatabaseDialog::_speak_current_selection() { conduct_->speak_current_selection(); }

void ProgramDatabaseDialog::_play_boundary_sound() { conduct_->play_boundary_sound(); }

void ProgramDatabaseDialog::_open_instructions(const std::string& instr_url, const std::string& program_name) {
    // Stays null when the parent is no FieldDialogParent; the viewer is then opened without a map.
    const PronunciationMap* map = nullptr;
    if (auto* parent = dynamic_cast<FieldDialogParent*>(GetParent())) map = parent->field_dialog_members().pronunciation_map;
    const std::string title = program_name.empty() ? _("Instructions") : program_name;
    // Forgets the close button, so that the focus coming back to the list does not make
    // _on_file_list_focus speak the row ahead of the title.
    last_focus_ = nullptr;
    {
        auto* viewer = new TextViewerDialog(this, title, instr_url, tts_queue, tts_interrupt_event, sound_queue, map,
                                            /*auto_read=*/true);
        viewer->ShowModal();
        viewer->Destroy();
    }
    // The catalog may have been ended while the viewer's modal loop ran; focus and title must then
    // be left alone.
    if (ended_) return;
    file_list->SetFocus();
    // The waiter holds only the opening's shared state; a catalog ended
    // meanwhile closes it and is left alone.
    return_title_ = std::make_unique<TitleThenFirstItem>(*tts_queue, _("Program catalog"), GuiPost::poster(gui_post_),
                                                         [this] {
                                                             if (ended_) return;
                                                             file_list->SetFocus();
                                                             // The row waits for the title's end plus 50 ms, so
                                                             // it does not cut the title off.
                                                             later_.call_later(RETURN_ROW_DELAY,
                                                                               [this] { _speak_current_selection(); });
                                                         });
}

// ---- Window, button and dialog-wide keys ----

void ProgramDatabaseDialog::_on_close(wxCloseEvent&) { _end(wxID_ABORT); }

void ProgramDatabaseDialog::_on_close_button(wxCommandEvent&) { _end(wxID_CANCEL); }

void ProgramDatabaseDialog::_on_close_button_focus(wxFocusEvent& event) {
    // wxWidgets needs focus events skipped, so that the native control can do its own focus
    // handling.
    event.Skip();
    last_focus_ = close_button;
    speak(close_button->GetLabel().utf8_string());
}

void ProgramDatabaseDialog::_on_file_list_focus(wxFocusEvent& event) {
    event.Skip();
    // Read before the next line overwrites it.
    const bool from_button = last_focus_ == close_button;
    last_focus_ = file_list;
    // Coming back from the button does not change the selection, so no selection event would speak
    // the row; it is spoken here. Focus set by the dialog's own steps is followed by their own
    // announcements.
    if (!from_button) return;
    const long row = file_list->GetFirstSelected();
    if (_valid_row(row)) _speak_current_selection();
}

// The hook sees a key before the focused control does. A branch that returns without Skip keeps
// the key from the control.
void ProgramDatabaseDialog::_on_dialog_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_CONTROL) {
        if (tts_interrupt_event) tts_interrupt_event->set();
        // The event is set at once, while the message follows after a delay. The call holds its
        // own reference to the queue.
        if (tts_queue) later_.call_later(SpokenList::INTERRUPT_DELAY, [q = tts_queue] { q->put(msg::INTERRUPT{}); });
        // Control goes on, so that combinations with it still work in the focused control.
        event.Skip();
        return;
    }
    if (key == 'M' && event.ControlDown()) {
        _open_app_menu();
        return;
    }
    // Escape outside the list (on the button) ends the catalog as in the
    // list; it must not reach the window's close, which quits.
    if (key == WXK_ESCAPE && wxWindow::FindFocus() == close_button) {
        _end(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void ProgramDatabaseDialog::_open_app_menu() {
    // As before the viewer: the focus coming back must not count as coming from the close button.
    last_focus_ = nullptr;
    const int result = run_application_menu_over(*this);
    if (result == wxID_NONE) return;
    if (result == wxID_OK) {
        _end(wxID_CANCEL);  // the chosen command runs on the main window
        return;
    }
    Raise();
    file_list->SetFocus();
    // Title and row are joined into one text because speak cuts what is being said: a second call
    // would cut off the title. The result is like "Program catalog. Name, Author, 1993", without
    // the F2 hint.
    std::string text = _("Program catalog");
    const long row = file_list->GetFirstSelected();
    if (_valid_row(row)) text += ". " + spoken_row_without_hint(_data[row]);
    speak(text);
}

}  // namespace vontra
