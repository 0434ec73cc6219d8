// The spoken program editor (`editor`): its keyboard, the spoken caret and
// selection, the clipboard and block commands, and find and go to line.
// The window owns one ProgramEditor and forwards the editor's handlers and
// the Editor menu's commands to it.
//
// The editor does not wrap, so that its rows are its logical lines: the
// arrows move by them and the line functions count them alike. Positions
// are characters of the editor's text, a line break the one character
// '\n'. The announcers read the editor afresh each time, around the caret
// only, so that none reads the whole text of a long program.
//
// Not built yet: the keyboard (every key goes on to the control) and find
// and go to line (the menu commands do nothing). GUI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/messages.h"
#include "editor/program_text_state.h"
#include "lang/language_files.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace vontra {

class SpeechCalls;
class TextClipboard;

class ProgramEditor {
public:
    struct Dependencies {
        wxTextCtrl* editor = nullptr;
        std::shared_ptr<ProgramTextState> program_text;
        SpeechCalls* speech = nullptr;
        std::shared_ptr<SoundQueue> sound_queue;
        // A character to the text spoken for it; may be null (none).
        const PronunciationMap* pronunciation_map = nullptr;
        // The clipboard; null: text_clipboard().
        TextClipboard* clipboard = nullptr;
    };

    explicit ProgramEditor(Dependencies deps);
    ProgramEditor(const ProgramEditor&) = delete;
    ProgramEditor& operator=(const ProgramEditor&) = delete;

    // The editor's events.
    void on_editor_key_down(wxKeyEvent& event);
    void on_editor_char(wxKeyEvent& event);
    void on_editor_key_up(wxKeyEvent& event);

    // ---- The spoken caret and selection ----
    // Each says nothing when the editor cannot be read.
    //
    // The character at the caret: the edge click at the end of the text,
    // the line-break chord on a line break, else its spoken form; the last
    // character of a line is followed by the click once it has been
    // spoken, unless the caret moved or something else was said.
    void _announce_editor_char_at_cursor();
    // The word at the caret, read forward: a run of letters and digits
    // whole, a sign alone (its spoken form), "space" on a blank, tab or
    // CR; the edge click and the line-break chord as for a character.
    void _announce_editor_word_at_cursor();
    // The caret's line; "Blank" when it holds nothing but white space.
    void _announce_editor_current_line();
    // What the last change of the selection added or removed, against the
    // one spoken last (last_selection_from, last_selection_to).
    void _handle_editor_selection_change();
    // The caret, for the click after a line's last character.
    std::optional<long> _editor_insertion_point() const;

    // ---- The Editor menu's commands (and the editor's keys for them) ----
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
    void speak(const std::string& text) const;
    std::string spoken_character(char32_t c) const;
    TextClipboard& clipboard() const;
    // The selection (from, to), put on the clipboard; none when nothing is
    // selected, or when the clipboard failed (which is said).
    std::optional<std::u32string> selection_to_clipboard(long& from, long& to);

    Dependencies deps_;
};

}  // namespace vontra
