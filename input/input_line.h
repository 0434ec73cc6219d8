// The input line of the main window (`input_field`): commands of the
// interactive mode, INPUT answers and line editing after EDIT, with its
// spoken editing. The window owns one InputLine and forwards its handlers
// and _hand_over_input_line to it.
//
// Not built yet: the spoken editing (every key goes on to the control but
// Enter, which hands the typed line over). GUI thread.
#pragma once

#include <memory>

#include "console/interactive_state.h"
#include "core/gui_post.h"
#include "core/messages.h"

class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace vontra {

class ConsoleOutput;

class InputLine {
public:
    struct Dependencies {
        std::shared_ptr<InteractiveState> state;
        std::shared_ptr<SoundQueue> sound_queue;
        PostToGui post_to_gui;
        wxTextCtrl* input_field = nullptr;
        // The echo of a handed-over line.
        ConsoleOutput* console = nullptr;
    };

    explicit InputLine(Dependencies deps);
    InputLine(const InputLine&) = delete;
    InputLine& operator=(const InputLine&) = delete;

    // The input line's events.
    void on_input_field_char(wxKeyEvent& event);
    void on_input_field_key_down(wxKeyEvent& event);
    void on_input_field_key_up(wxKeyEvent& event);
    void on_input_field_text(wxCommandEvent& event);

    // Enter in the input line: the key click, then the trimmed line goes to
    // INPUT, to the command loop (echoed in the console), or, in line-edit
    // mode, to the command loop as the edited line.
    void _hand_over_input_line();

    // The input line's selection as last spoken (-1: none yet).
    long input_field_sel_from = -1;
    long input_field_sel_to = -1;

private:
    Dependencies deps_;
};

}  // namespace vontra
