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
// The keyboard answers every key with speech or a sound: a key is either
// consumed (the control never sees it) or passed on to the control, and
// what needs the control's new caret is said a few milliseconds later.
// Ctrl+Left and Ctrl+Right are carried out here, to the start of the word
// or sign before or after the caret (the control's own stop at word ends),
// and a Braille chord is typed at the caret when its first key is let go.
//
// Find and go to line ask in a SearchTextDialog opened on the window, and
// the caret's line is spoken once the caret has moved to what they found.
// GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "console/delayed_calls.h"
#include "core/messages.h"
#include "editor/program_text_state.h"
#include "lang/language_files.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;
class wxWindow;

namespace vontra {

class BrailleInputHandler;
class SpeechCalls;
class TextClipboard;
class TypingModes;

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
        // Every key cuts the speech under way with an INTERRUPT here.
        std::shared_ptr<TtsQueue> tts_queue;
        // The keyboard type, the echo of typed characters and the two
        // cycles; null: nothing echoed, no key a Braille key.
        TypingModes* typing = nullptr;
        // The window's chord engine as it is now; null, or one without a
        // table: no key is a Braille key, so the editor types as without
        // Braille.
        std::function<BrailleInputHandler*()> braille_handler;
        // Set when Ctrl+E switches the echo to words.
        std::shared_ptr<std::atomic<bool>> first_key_after_mode_change;
        // The parent of the find and go-to-line dialogs (the main window).
        wxWindow* window = nullptr;
    };

    explicit ProgramEditor(Dependencies deps);
    ProgramEditor(const ProgramEditor&) = delete;
    ProgramEditor& operator=(const ProgramEditor&) = delete;

    // The editor's events. A key event that is not skipped is consumed.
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
    // One search for _search_text: forward from the caret itself
    // (`from_current`) or from one after it, or backward; the caret to the
    // match, or "text '%s' not found".
    void _do_find(bool forward, bool from_current);
    // The editor's program line numbers to where their lines begin.
    std::map<long long, long> _get_program_line_map() const;

    bool editor_at_left_boundary = false;
    // The block start (F12) and end.
    std::optional<long> selection_start;
    std::optional<long> selection_end;
    // The selection as last spoken (-1: none yet).
    long last_selection_from = -1;
    long last_selection_to = -1;
    // The last search text of Find.
    std::string _search_text;
    // The Braille keys of the chord being held, and whether its chord has
    // been typed (at the first release).
    std::set<int> active_braille_keys;
    bool braille_chord_processed = false;

    // How long after a key its announcement waits for the control to have
    // moved, and the removed character for its removal.
    static constexpr std::chrono::milliseconds kAnnounceDelay{10};
    static constexpr std::chrono::milliseconds kDeletionDelay{30};

private:
    void speak(const std::string& text) const;
    std::string spoken_character(char32_t c) const;
    TextClipboard& clipboard() const;
    // The selection (from, to), put on the clipboard; none when nothing is
    // selected, or when the clipboard failed (which is said).
    std::optional<std::u32string> selection_to_clipboard(long& from, long& to);

    // The chord engine while keys are read as Braille chords; else null.
    BrailleInputHandler* active_braille() const;
    void reset_braille_prefix() const;
    bool has_selection() const;
    void forget_selection();
    // Runs an announcer once the control has moved.
    void announce_later(void (ProgramEditor::*announcer)());
    void echo_toggle();
    void deletion(wxKeyEvent& event, bool backspace);
    void navigation(wxKeyEvent& event, int code);
    // Ctrl+Left and Ctrl+Right: the caret to the stop before or after it.
    void move_by_word(bool forward);
    // End, once the control has moved: the character at the caret.
    void end_check();
    // A chord's character, typed at the caret and echoed.
    void type_chord(const std::string& typed);
    // A cancelled dialog: "Cancelled", then the caret's line.
    void say_cancelled();
    // The editor focused, the caret at `position`, its line spoken.
    void go_to(long position);

    Dependencies deps_;
    // Whether the key pressed last found a selection, which a character it
    // types replaces.
    bool selection_at_key_down_ = false;
    // The delayed announcements; none runs after the editor is gone.
    DelayedCalls later_;
};

}  // namespace vontra
