// The input line of the main window (`input_field`): commands of the
// interactive mode, INPUT answers and line editing after EDIT, with its
// spoken editing. The window owns one InputLine and forwards its handlers
// and _hand_over_input_line to it.
//
// Every editing key is heard: the caret keys click and speak the character
// reached or beep at an edge; a Shift move speaks what it selected; the
// deletion keys speak what they removed; Ctrl+A, C, X and V speak what
// they did (a text of more than 100 characters by its length); Ctrl alone
// cuts the speech. Enter hands the typed line over; Up and Down open the
// virtual screen, which then takes every key; Escape leaves line editing.
// With the Braille keyboard active the dot keys make chords, and a chord
// is written at the caret when the last of its keys is released. GUI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/delayed_calls.h"
#include "console/interactive_state.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "lang/language_files.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace vontra {

class BrailleInputHandler;
struct FieldKey;
class ConsoleOutput;
class RunKeyboard;
class SpeechCalls;
class TypingModes;
class MemoryMap;
class VirtualScreen;

class InputLine {
public:
    struct Dependencies {
        std::shared_ptr<InteractiveState> state;
        std::shared_ptr<SoundQueue> sound_queue;
        PostToGui post_to_gui;
        wxTextCtrl* input_field = nullptr;
        // The echo of a handed-over line.
        ConsoleOutput* console = nullptr;
        // The echo, the keyboard type and the two cycles.
        TypingModes* typing = nullptr;
        SpeechCalls* speech = nullptr;
        // A character to the text spoken for it; may be null (none).
        const PronunciationMap* pronunciation_map = nullptr;
        // Up and Down open it; while it is open it takes every key.
        VirtualScreen* virtual_screen = nullptr;
        // Cells 50730 (the arrows do not open the virtual screen) and
        // 51257 (the arrows do not click).
        std::shared_ptr<MemoryMap> memory_map;
        // The Ctrl key cuts the speech: the event at once, INTERRUPT on the
        // queue 10 ms later.
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        // Whether a blocking utterance sounds now (any other key cuts it).
        std::function<bool()> is_in_blocking_speak;
        // The window's chord engine (null or empty: no key is a Braille
        // key) and the Braille keys held, which it shares with the
        // keyboard of a running program.
        std::function<BrailleInputHandler*()> braille_handler;
        RunKeyboard* keyboard = nullptr;
        // The interactive prompt back (after Escape in line editing).
        std::function<void()> prepare_prompt;
    };

    explicit InputLine(Dependencies deps);
    InputLine(const InputLine&) = delete;
    InputLine& operator=(const InputLine&) = delete;

    // The input line's events.
    void on_input_field_char(wxKeyEvent& event);
    void on_input_field_key_down(wxKeyEvent& event);
    void on_input_field_key_up(wxKeyEvent& event);
    void on_input_field_text(wxCommandEvent& event);

    // Up or Down in the input line: opens the virtual screen unless cell
    // 50730 says no; then only the key click, unless cell 51257 says no.
    void _virtual_screen_arrow();

    // Enter in the input line: the key click, then the trimmed line goes to
    // INPUT, to the command loop (echoed in the console), or, in line-edit
    // mode, to the command loop as the edited line.
    void _hand_over_input_line();

    // A character typed at the window while an INPUT waits (its prompt is
    // still spoken, the focus not yet here): echoed at once, then added to
    // the line, which takes the focus, so that it joins the answer.
    void take_typed_ahead(char32_t ch);

    // Speaks the word at the caret (nothing at the end of the text).
    void _announce_word_input_field();
    // Speaks what changed of the input line's selection since it was last
    // spoken (a queued call after a Shift move, so that the control has
    // moved it), and keeps the new one.
    void _handle_input_field_selection_change();

    // The input line's selection as last spoken (-1: none).
    long input_field_sel_from = -1;
    long input_field_sel_to = -1;

private:
    // The chord engine while keys are read as Braille chords, else null.
    BrailleInputHandler* active_braille() const;
    void reset_braille_prefix() const;
    void speak(const std::string& text);
    std::string spoken(char32_t c) const;
    void edge_beep() const;
    // The arrow keys click unless cell 51257 says no.
    void arrow_click() const;
    // Drops the tracked selection with the selection-cleared tone.
    void clear_tracked_selection();

    void clipboard_key(int code);
    void cut_speech();
    void escape();
    // A Shift move: on to the control and its change spoken once it has
    // moved, when it may go `ahead`; else the edge beep.
    void shift_move(wxKeyEvent& event, bool ahead);
    void left(const FieldKey& key, wxKeyEvent& event);
    void right(const FieldKey& key, wxKeyEvent& event);
    void home(const FieldKey& key, wxKeyEvent& event);
    void end(const FieldKey& key, wxKeyEvent& event);
    void deletion(const FieldKey& key, wxKeyEvent& event, bool backspace);

    Dependencies deps_;
    // The delayed word and removed character; none outlives the line.
    DelayedCalls later_;
    // The Ctrl key's INTERRUPT, dropped when the line speaks first (Ctrl+A
    // and the other Ctrl keys): the new speech cuts the old by itself.
    DelayedCalls ctrl_cut_;
};

}  // namespace vontra
