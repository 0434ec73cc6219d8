// The program-open list: a modal, spoken list of the .bas and .txt files of
// the programs folder, through which the user opens a saved program.
//
//     ProgramOpenDialog dialog(frame, _("List of saved programs"), programs_folder,
//                              tts_queue, tts_interrupt_event, sound_queue);
//     // the title as SPEAK_BLOCKING; once it has been spoken (a waiter
//     // thread, then CallAfter): dialog.announce_and_select_first_item();
//     if (dialog.ShowModal() == wxID_OK) load(*dialog.selected_path);
//
// The list follows the spoken list conduct (dialogs/spoken_list.h); Enter
// or a double click on a row ends the dialog with wxID_OK and sets
// selected_path; Escape ends it with wxID_CANCEL. Ctrl+M opens the spoken
// application menu over the parent window (when that is an
// ApplicationMenuOwner): a command chosen there ends this dialog with
// wxID_CANCEL and then runs on the main window; otherwise the list takes
// the focus again and says the title and its selected row.
//
// The folder is read once, by the constructor. A folder that does not exist
// gives an empty list; any other failure is reported in the spoken error
// box before the dialog shows, with the rows read before it. GUI thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "core/messages.h"
#include "core/sync.h"
#include "lang/name_order.h"
#include "speech/speech_calls.h"

class wxListEvent;

namespace vontra {

class ReportList;
class SpokenList;

// The program files of a folder in list order, and why the reading stopped
// early (none when it did not).
struct ProgramListing {
    // File names as the folder gives them (bytes, not always UTF-8).
    std::vector<std::string> names;
    std::optional<std::string> error;
};

// The regular files of `folder` (links followed) whose names end in ".bas"
// or ".txt" in any letter case, sorted stably by file_sort_key. A folder
// that does not exist gives no names and no error; a failure while reading
// gives the names read before it, sorted, and the system's text. Any thread.
ProgramListing list_program_files(const std::filesystem::path& folder, const NameCollation& order);

class ProgramOpenDialog : public wxDialog, public SpeechChannelOwner {
public:
    struct Options {
        // The order of the rows; none: NameCollation::current().
        std::optional<NameCollation> collation;
    };

    ProgramOpenDialog(wxWindow* parent, const std::string& title, std::filesystem::path programs_folder,
                      std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                      std::shared_ptr<SoundQueue> sound_queue, Options options);
    ProgramOpenDialog(wxWindow* parent, const std::string& title, std::filesystem::path programs_folder,
                      std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                      std::shared_ptr<SoundQueue> sound_queue)
        : ProgramOpenDialog(parent, title, std::move(programs_folder), std::move(tts_queue),
                            std::move(tts_interrupt_event), std::move(sound_queue), Options{}) {}
    ~ProgramOpenDialog() override;

    // Selects and focuses row 0, which is then spoken; nothing without rows.
    // The opener calls it once the title has been spoken.
    void announce_and_select_first_item();

    // The folder that is listed.
    const std::filesystem::path programs_folder;
    // None until a row is activated; then the folder joined with the row's
    // file name (its own bytes).
    std::optional<std::filesystem::path> selected_path;
    ReportList* file_list = nullptr;

    // The file name of each row, in row order (the folder's own bytes); the
    // row shows and speaks it with U+FFFD for bytes that are not UTF-8.
    const std::vector<std::string>& file_names() const { return names_; }
    SpokenList& list_conduct() { return *conduct_; }

    SpeechChannels speech_channels() const override;

private:
    void _populate_file_list(const NameCollation& order);
    void _on_activate(wxListEvent& event);
    void _on_dialog_char_hook(wxKeyEvent& event);
    void _open_app_menu();

    std::shared_ptr<TtsQueue> tts_queue_;
    EventPtr tts_interrupt_event_;
    std::shared_ptr<SoundQueue> sound_queue_;
    std::vector<std::string> names_;
    std::unique_ptr<SpokenList> conduct_;
};

}  // namespace vontra
