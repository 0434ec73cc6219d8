// INPUT of a running program, the window's side: console/user_input.h
// holds the collection of the values itself.
#include <wx/textctrl.h>

#include "app/my_frame.h"

namespace vontra {

// Each call goes to one UserInputCollector, built by the first call and kept in user_input_; what
// it needs from the window is handed over as callbacks.
std::vector<std::string> MyFrame::_get_user_input(const std::optional<std::string>& initial_prompt,
                                                  const std::vector<InputVarInfo>& varinfolist) {
    // Concurrent first calls wait here until one of them has built the collector; if building
    // throws, the flag stays unset and the next call tries again.
    std::call_once(user_input_made_, [this] {
        UserInputCollector::Dependencies d;
        d.state = interactive_state;
        d.tts_queue = tts_queue;
        // Reads the interpreter's own flag at each call, not the window's interpreter_is_running,
        // and counts a missing interpreter as not running.
        d.interpreter_running = [this] { return interpreter && interpreter->_is_running.load(); };
        // Looked up at each use, so a pitch changed during the run takes effect.
        d.pitch_period = [this] { return interpreter ? interpreter->pitch_period.load() : kNeutralPitchPeriod; };
        d.post_to_gui = gui_poster();
        d.enable_input_field = [this](bool enable) {
            if (input_field) input_field->Enable(enable);
        };
        d.clear_and_focus_input_field = [this] {
            if (!input_field) return;
            input_field->Clear();
            input_field->SetFocus();
        };
        d.simple_append = [this](const std::string& text) { simple_append(text); };
        // "Please re-type": a message, on a line of its own.
        d.display_output = [this](const std::string& text, int pitch) {
            DisplayOutputOptions options;
            options.pitch = pitch;
            options.own_line = true;
            _display_output(text, options);
        };
        user_input_ = std::make_unique<UserInputCollector>(std::move(d));
    });
    return user_input_->_get_user_input(initial_prompt, varinfolist);
}

}  // namespace vontra
