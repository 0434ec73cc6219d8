// The folder picker: a modal, spoken folder chooser. It starts in the
// folder its opener gives and lets the user walk the folder tree with the
// keyboard alone: Enter goes into the selected folder, Backspace goes up,
// and above the file system's root lies the roots list (the root, the home
// folder and each mounted volume, platform/folder_roots.h); a path typed
// into the path field and confirmed with Enter opens that folder. "Select
// this folder" ends the dialog with wxID_OK and get_path() gives the
// folder shown (empty for the roots list); "Cancel", Escape and the close
// box end it with wxID_CANCEL.
//
//     AccessibleDirDialog picker(parent, _("Select programs folder"), programs_folder,
//                                tts_queue, tts_interrupt_event, sound_queue);
//     // the title as SPEAK_BLOCKING; once it has been spoken (a waiter
//     // thread, then CallAfter): picker.announce_and_select_first_item();
//     if (picker.ShowModal() == wxID_OK) use(picker.get_path());
//
// Everything is spoken: each control as it takes the focus, each selected
// row, each folder opened ("Opened" and its name with the first row, or
// "Empty folder"), each failure. The list follows the spoken list conduct
// (dialogs/spoken_list.h), with Backspace tested first. Until the opener's
// first announcement the dialog says nothing, so that its title is heard
// whole. Each row keeps its folder's path apart from its text: a mount
// path may hold blanks and parentheses, and a name bytes that are not
// UTF-8. GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/dialog.h>

#include "core/messages.h"
#include "core/sync.h"
#include "platform/folder_roots.h"
#include "speech/speech_calls.h"

class wxButton;
class wxFocusEvent;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

namespace vontra {

class ReportList;
class SpokenList;

// The subfolders of a folder in list order, and why the reading stopped
// early (no error when it did not).
struct FolderListing {
    std::vector<std::string> names;  // as the file system gives them (bytes)
    std::error_code error;
};

// The entries of `folder` that are folders (links to folders too, hidden
// ones as well), sorted stably by their lower-case form, code point by
// code point. A failure gives the names read before it. Any thread.
FolderListing list_subfolders(const std::filesystem::path& folder);

// `path` made absolute (from the working directory) and normalised, with
// no separator at its end but for the root.
std::filesystem::path absolute_folder_path(const std::filesystem::path& path);

class AccessibleDirDialog : public wxDialog, public SpeechChannelOwner {
public:
    struct Options {
        // The rows of the roots list, read at every listing of it.
        std::function<std::vector<FolderRoot>()> list_roots;
    };
    // One row: the folder it opens, and what it shows and says.
    struct Row {
        std::filesystem::path path;
        std::string text;
    };

    AccessibleDirDialog(wxWindow* parent, const std::string& title, const std::string& initial_dir,
                        std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                        std::shared_ptr<SoundQueue> sound_queue, Options options);
    AccessibleDirDialog(wxWindow* parent, const std::string& title, const std::string& initial_dir,
                        std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                        std::shared_ptr<SoundQueue> sound_queue)
        : AccessibleDirDialog(parent, title, initial_dir, std::move(tts_queue), std::move(tts_interrupt_event),
                              std::move(sound_queue), Options{}) {}
    ~AccessibleDirDialog() override;

    // The folder shown; empty while the roots list is shown.
    std::string get_path() const { return current_dir_.string(); }
    // The opener's call once the title has been spoken: the list takes the
    // focus and its first row (or "Empty folder") is spoken.
    void announce_and_select_first_item();

    const std::vector<Row>& rows() const { return folders_; }
    bool shows_roots() const { return current_dir_.empty(); }
    SpokenList& list_conduct() { return *conduct_; }
    SpeechChannels speech_channels() const override;

    wxStaticText* lbl_path = nullptr;
    wxTextCtrl* txt_path = nullptr;
    ReportList* folder_list = nullptr;
    wxButton* btn_ok = nullptr;
    wxButton* btn_cancel = nullptr;

private:
    // Lists current_dir (the roots list when empty). With `announce` the
    // folder is announced with its first row, after `lead` (a sentence
    // that the announcement must not cut); without it nothing is said.
    void _populate_list(bool announce = false, const std::string& lead = {});
    void _go_up(bool announce, const std::string& lead = {});
    void _open(const std::filesystem::path& folder);
    void _show_in_field(const std::string& text);
    void _speak(const std::string& text) const;
    void _play_boundary_sound() const;
    bool _on_own_key(wxKeyEvent& event);
    void _on_activate(wxListEvent& event);
    void _on_path_entered(wxCommandEvent& event);
    void _on_focus_control(wxFocusEvent& event);
    std::string _list_focus_text() const;
    // Gives the list the focus without its focus speech.
    void focus_list_quietly();

    std::shared_ptr<TtsQueue> tts_queue_;
    EventPtr tts_interrupt_event_;
    std::shared_ptr<SoundQueue> sound_queue_;
    Options options_;
    std::filesystem::path current_dir_;
    std::vector<Row> folders_;
    // Focus speech starts with the first announcement; the control that had
    // the focus last (the toolkit's focus events often do not say) speaks
    // only when the focus moves to another.
    bool announced_ = false;
    // What the silent first listing could not say (access refused).
    std::string pending_lead_;
    wxWindow* last_focused_ = nullptr;
    std::unique_ptr<SpokenList> conduct_;
};

}  // namespace vontra
