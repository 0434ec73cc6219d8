// The spoken help browser: one list in which the user walks through the
// help topics, opens a topic's list of headings, and opens a topic or a
// heading in the spoken text viewer, which reads it aloud from there.
//
//     HelpTopicsDialog help(frame, tts_queue, sound_queue, tts_interrupt_event);
//     help.ShowModal();  // always wxID_CANCEL
//
// The help is Markdown in the folder Help beside the program: Help/<lang>/
// index.md names the topics by its links ([label](target), either part may
// run over a line end; http and https targets are left out), and each topic
// file's "##" headings are its sub-topics. A language without an index
// uses Help/cs. The index and the topic files are read when the dialog is
// built; a topic's text when it is opened.
//
// Two levels share the list: the topics ("Keys, Expandable" for one with
// headings), and the rows of one topic ("Show from beginning", then its
// headings). Up on the first row and Down on the last play the boundary
// tone and speak the row again 150 ms later; Escape goes back a level, or
// ends the dialog; Ctrl alone cuts speech; Enter opens a row. When the
// viewer closes, the row is spoken again 100 ms later.
//
// GUI thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "console/delayed_calls.h"
#include "core/messages.h"
#include "core/sync.h"

class wxListEvent;
class wxPanel;

namespace vontra {

class ReportList;
class SpokenList;

// One row of the help browser.
struct HelpItem {
    std::string label;  // shown and spoken
    // "topic", "expandable" (a topic with headings), "show_from_start" or
    // "heading" (the rows of one topic).
    std::string type;
    std::string md_path;  // the topic file
    std::vector<std::string> headings;        // topic rows: the file's headings
    std::optional<std::string> heading_text;  // heading rows: where the viewer starts
    std::string topic_label;                  // rows of one topic: the topic's label

    bool operator==(const HelpItem&) const = default;
};

// The topic rows of the help under `help_folder` (the folder Help) for the
// language `language`: Help/<language>/index.md, else Help/cs/index.md (also
// for a code that is no language code). An index that cannot be read as
// UTF-8 gives no topics. Never throws.
std::vector<HelpItem> build_help_topics(const std::filesystem::path& help_folder, const std::string& language);

// The "##" headings of a topic file, in file order, trimmed and without
// inline markup; the white space after the marks may run over line ends.
// A file that cannot be read as UTF-8 gives none. Never throws.
std::vector<std::string> _get_h2_headings(const std::string& md_path);

class HelpTopicsDialog : public wxDialog {
public:
    static constexpr std::chrono::milliseconds RESPEAK_DELAY{150};
    static constexpr std::chrono::milliseconds AFTER_VIEWER_DELAY{100};

    HelpTopicsDialog(wxWindow* parent, std::shared_ptr<TtsQueue> tts_queue, std::shared_ptr<SoundQueue> sound_queue,
                     EventPtr tts_interrupt_event);
    ~HelpTopicsDialog() override;

    // The topics of the help beside the program, in the current language.
    std::vector<HelpItem> _build_topics() const;

    // Shows `items` under `title`, selects row `select_index` (at most the
    // last) without a word, and speaks the title (when `announce_title`)
    // and that row, joined by ". ".
    void _switch_level(std::vector<HelpItem> items, const std::string& title, long select_index = 0,
                       bool announce_title = true);
    // The row as spoken: its label, with ", Expandable" for a topic with
    // headings; empty for a row that does not exist.
    std::string _get_item_speech(long index) const;
    void _play_boundary_sound() const;
    // Enter: a topic with headings opens its level; any other row opens
    // the viewer.
    void _open_item(long index);
    // Shows the topic file in the viewer, reading from `heading_text` (none:
    // from the start), modally; then the row is spoken again.
    void _open_viewer(const std::string& md_path, const std::optional<std::string>& heading_text,
                      const std::string& title);

    wxWindow* const parent;
    const std::shared_ptr<TtsQueue> tts_queue;
    const std::shared_ptr<SoundQueue> sound_queue;
    const EventPtr tts_interrupt_event;
    // The level left for the one shown: its rows, its title, the row opened.
    struct Level {
        std::vector<HelpItem> items;
        std::string title;
        long index = 0;
    };
    std::vector<Level> navigation_stack;
    std::vector<HelpItem> root_items;
    std::vector<HelpItem> current_items;
    wxPanel* panel = nullptr;
    ReportList* item_list = nullptr;

private:
    void _on_activate(wxListEvent& event);
    // Up and Down at the ends; true when the key was taken.
    bool boundary_key(int key);
    bool on_escape();
    void speak(const std::string& text) const;

    std::unique_ptr<SpokenList> conduct_;
    bool closed_ = false;
    // Last, so that no delayed call outlives what it uses.
    DelayedCalls later_;
};

}  // namespace vontra
