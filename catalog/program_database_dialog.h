// The program catalog: a modal, spoken list of the programs the web server
// offers, with a status line and a close button.
//
//     ProgramDatabaseDialog dialog(frame, _("Program catalog"), catalog_url, tts_queue,
//                                  tts_interrupt_event, sound_queue);
//     const int code = dialog.ShowModal();  // wxID_OK: dialog.selected_record
//
// Once the modal loop runs, a loading thread fetches catalog.json, reads and
// orders its records and hands them to the GUI thread, which fills the list,
// tells the new entries (a spoken box), speaks the title "Program catalog"
// whole and then the first row. The list follows the spoken list conduct
// (dialogs/spoken_list.h); F2 reads the selected program's instructions in
// the text viewer, Enter or a double click chooses it (wxID_OK), Escape and
// the close button end the catalog with wxID_CANCEL, the window's close box
// with wxID_ABORT (the opener then closes the application). Ctrl+M opens
// the spoken application menu over the main window.
//
// Ending the dialog, by any way, cancels the fetch and every step still
// pending: nothing is spoken or shown afterwards. The loading thread and the
// title's waiter reach the dialog only through its poster, which is cut when
// it ends. GUI thread, but for the loading thread, which touches no window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "catalog/catalog_model.h"
#include "console/delayed_calls.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "core/sync.h"
#include "dialogs/start_screen_dialog.h"
#include "speech/speech_calls.h"

class wxButton;
class wxStaticText;
class wxFocusEvent;

namespace vontra {

class ReportList;
class SpokenList;
class TitleThenFirstItem;

// What the catalog uses of the window it opens over: the settings that
// remember the entries seen, and their saving. Members may be empty.
struct CatalogDialogParentMembers {
    SettingsAccess* settings = nullptr;
    std::function<void()> save_settings;
};
class CatalogDialogParent {
public:
    virtual ~CatalogDialogParent() = default;
    virtual CatalogDialogParentMembers catalog_dialog_members() = 0;
};

class ProgramDatabaseDialog : public StartScreenDialog, public SpeechChannelOwner {
public:
    static constexpr std::chrono::milliseconds FIRST_ROW_DELAY{30};
    static constexpr std::chrono::milliseconds FALLBACK_DELAY{50};
    static constexpr std::chrono::milliseconds RETURN_ROW_DELAY{50};

    ProgramDatabaseDialog(wxWindow* parent, const std::string& title, std::string catalog_url,
                          std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                          std::shared_ptr<SoundQueue> sound_queue);
    ~ProgramDatabaseDialog() override;

    // Ends the modal loop; first cancels the fetch and every pending step.
    void EndModal(int code) override;

    // Cuts what is said and says `text` (SPEAK_PURGE).
    void speak(const std::string& text);
    // Selects, shows and focuses row 0 and makes sure it is spoken once.
    void announce_and_select_first_item();
    void fallback_announce();

    // Starts the loading thread (posted by the constructor).
    void _load_catalog_async();
    // The load's end on the GUI thread: the error box (when `error`), the
    // rows, the notice, then "Catalog is empty" or the title and first row.
    void finish(std::vector<CatalogRecord> records, std::optional<std::string> error);
    void _populate();
    void _update_status_bar(long idx);
    void _check_and_notify_new_catalog_items(bool load_failed);

    // The selected row spoken 150 ms later (the text taken now).
    void _speak_current_selection();
    void _play_boundary_sound();
    // The instructions in the text viewer, read aloud; then the catalog's
    // title and the selected row.
    void _open_instructions(const std::string& instr_url, const std::string& program_name);
    void _open_app_menu();

    SpeechChannels speech_channels() const override { return {tts_queue, tts_interrupt_event}; }

    const std::string catalog_url;
    const std::shared_ptr<TtsQueue> tts_queue;
    const EventPtr tts_interrupt_event;
    const std::shared_ptr<SoundQueue> sound_queue;
    // The chosen record; set only just before the dialog ends with wxID_OK.
    std::optional<CatalogRecord> selected_record;
    std::vector<CatalogRecord> _data;
    bool _initial_announce_done = false;
    // `_cancelled` (StartScreenDialog) is set by the start-up update check
    // before it ends the dialog; every later loading and announcing step
    // then stops.

    ReportList* file_list = nullptr;  // Name, Author, Year
    wxStaticText* status_label = nullptr;
    wxButton* close_button = nullptr;

    SpokenList& list_conduct() { return *conduct_; }
    // Whether the dialog has ended (by EndModal); nothing more happens then.
    bool ended() const { return ended_; }

private:
    void _on_select(wxListEvent& event);
    void _on_activate(wxListEvent& event);
    bool _on_own_key(wxKeyEvent& event);
    void _on_close(wxCloseEvent& event);
    void _on_close_button(wxCommandEvent& event);
    void _on_close_button_focus(wxFocusEvent& event);
    void _on_file_list_focus(wxFocusEvent& event);
    void _on_dialog_char_hook(wxKeyEvent& event);
    void _after_title();
    void _end(int code);
    void _stop_pending();
    bool _valid_row(long row) const { return row >= 0 && row < static_cast<long>(_data.size()); }

    struct Load {
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<GuiPost> gui_post_;
    std::shared_ptr<Load> load_ = std::make_shared<Load>();
    std::thread loader_;
    std::unique_ptr<SpokenList> conduct_;
    std::unique_ptr<TitleThenFirstItem> title_;
    std::unique_ptr<TitleThenFirstItem> return_title_;
    DelayedCalls later_;
    // The control that had the focus last (the toolkit does not tell when
    // the focus comes back to the list).
    wxWindow* last_focus_ = nullptr;
    bool ended_ = false;
};

}  // namespace vontra
