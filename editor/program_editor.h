// The spoken program editor (`editor`): its keyboard, the spoken caret and
// selection, the clipboard and block commands, and find and go to line.
// The window owns one ProgramEditor and forwards the editor's handlers and
// the Editor menu's commands to it.
//
// Not built yet: all of it. Meanwhile every key goes on to the control, the
// menu commands do nothing, and the caret's line is spoken as displayed.
// GUI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "editor/program_text_state.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace vontra {

class SpeechCalls;

class ProgramEditor {
public:
    struct Dependencies {
        wxTextCtrl* editor = nullptr;
        std::shared_ptr<ProgramTextState> program_text;
        SpeechCalls* speech = nullptr;
    };

    explicit ProgramEditor(Dependencies deps);
    ProgramEditor(const ProgramEditor&) = delete;
    ProgramEditor& operator=(const ProgramEditor&) = delete;

    // The editor's events.
    void on_editor_key_down(wxKeyEvent& event);
    void on_editor_char(wxKeyEvent& event);
    void on_editor_key_up(wxKeyEvent& event);

    // Speaks the line that holds the caret (after the title "Editor mode").
    void _announce_editor_current_line();
    // The caret that the speech calls check before an editor character's
    // click; none until the editor's speech is built (no click then).
    std::optional<long> _editor_insertion_point() const;

    // The Editor menu's commands (and the editor's keys for them).
    void on_cut();
    void on_copy();
    void on_paste();
    void on_select_all();
    void on_block_start();
    void on_block_end();
    void on_read_selection();
    void on_find_text();
    void on_find_next();
    void on_find_prev();
    void on_goto_line();

    bool editor_at_left_boundary = false;
    // The block start (F12) and end.
    std::optional<long> selection_start;
    std::optional<long> selection_end;
    // The selection as last spoken (-1: none yet).
    long last_selection_from = -1;
    long last_selection_to = -1;
    // The last search text of Find.
    std::string _search_text;

private:
    Dependencies deps_;
};

}  // namespace vontra
