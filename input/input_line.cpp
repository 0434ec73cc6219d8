#include "input/input_line.h"

#include <wx/textctrl.h>

#include <string>

#include "console/console_output.h"
#include "core/codepoints.h"
#include "speech/cue_sounds.h"

namespace vontra {

InputLine::InputLine(Dependencies deps) : deps_(std::move(deps)) {}

// The spoken editing replaces these; meanwhile every key goes on to the control.
void InputLine::on_input_field_char(wxKeyEvent& event) { event.Skip(); }
// Enter hands the typed line over meanwhile.
void InputLine::on_input_field_key_down(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        _hand_over_input_line();
        return;
    }
    event.Skip();
}
void InputLine::on_input_field_key_up(wxKeyEvent& event) { event.Skip(); }
void InputLine::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

void InputLine::_hand_over_input_line() {
    InteractiveState& s = *deps_.state;
    play_key_click(*deps_.sound_queue);
    if (!deps_.input_field) return;
    const std::string line(strip_space(deps_.input_field->GetValue().utf8_string()));

    if (s.line_edit_mode) {
        // The edited line runs on the command loop's thread like a typed
        // command, so an edited INPUT or a long PRINT does not hold the
        // window; the loop flushes LPRINT output and restores the prompt.
        s.line_edit_mode = false;
        s.inline_input_active = false;
        s.command_lines.push(line);
        return;
    }
    if (s.inline_input_active) {
        s.input_result = line;
        deps_.post_to_gui([this, line] { deps_.console->simple_append(line + "\n"); });
        s.input_event->set();
        deps_.post_to_gui([this] {
            if (deps_.input_field) deps_.input_field->Clear();
        });
        return;
    }
    if (s.interpreter_is_running) {
        // A run holds the window and no INPUT waits: the line is not taken,
        // and the user hears so; it stays in the input line.
        _play_invalid_key_sound(*deps_.sound_queue);
        return;
    }
    deps_.post_to_gui([this, line] { deps_.console->simple_append(line + "\n"); });
    s.command_lines.push(line);
    deps_.post_to_gui([this] {
        if (deps_.input_field) deps_.input_field->Clear();
    });
}

}  // namespace vontra
