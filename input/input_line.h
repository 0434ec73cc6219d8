// The input line of the main window (`input_field`): commands of the
// interactive mode, INPUT answers and line editing after EDIT, with its
// spoken editing. The window owns one InputLine and forwards its handlers
// and _hand_over_input_line to it.
//
// Built so far: the echo of typed characters, Ctrl+B and Ctrl+E, Enter,
// which hands the typed line over, and Up and Down, which open the virtual
// screen (while that is open it takes every key); every other key goes on
// to the control. GUI thread.
#pragma once

#include <memory>

#include "console/interactive_state.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "lang/language_files.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace vontra {

class ConsoleOutput;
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
    Dependencies deps_;
};

}  // namespace vontra
