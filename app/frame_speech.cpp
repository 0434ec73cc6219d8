// The main window's speech calls and program output (speech/): forwarded
// to its SpeechCalls and ProgramOutput components, whose work on the window
// (console, caret) comes back to the GUI thread through the window's
// liveness token; and the spoken error box (dialogs/) with this window as
// its owner.
#include <wx/thread.h>

#include "app/my_frame.h"
#include "dialogs/spoken_error_box.h"
#include "editor/program_editor.h"
#include "speech/speech_worker.h"

namespace vontra {

SpeechCalls::Dependencies MyFrame::speech_call_dependencies() {
    SpeechCalls::Dependencies d;
    d.tts_queue = tts_queue;
    d.sound_queue = sound_queue;
    d.post_to_gui = gui_poster();
    // These run on the GUI thread (posted there), or only read the window.
    // Notices are messages of the system: each begins on a line of its own.
    d.simple_append = [this](const std::string& text) { append_message(text); };
    d.pitch_period = [this] { return _current_pitch_period(); };
    d.caret_position = [this] { return _editor_insertion_point(); };
    d.set_last_char_interrupted = [this](std::shared_ptr<std::atomic<bool>> flag) {
        if (tts_worker) tts_worker->set_last_char_interrupted(std::move(flag));
    };
    return d;
}

// ---- Speech calls ----

void MyFrame::speak(const std::string& text) { speech_calls_->speak(text); }

void MyFrame::announce(const std::string& text, int pitch) { speech_calls_->announce(text, pitch); }

void MyFrame::test_voice(const VoiceSettings& settings_data, const std::string& text) {
    speech_calls_->test_voice(settings_data, text);
}

void MyFrame::_speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done) {
    speech_calls_->_speak_nonblocking_with_done(text, std::move(on_done));
}

void MyFrame::notify(const std::string& message, std::function<void()> callback, AnnounceAfter announce_after) {
    speech_calls_->notify(message, std::move(callback), announce_after);
}

void MyFrame::_speak_char_with_click(const std::string& char_to_speak, long current_pos) {
    speech_calls_->_speak_char_with_click(char_to_speak, current_pos);
}

std::shared_ptr<std::atomic<bool>> MyFrame::_last_char_interrupted() const {
    return speech_calls_->_last_char_interrupted();
}

void MyFrame::show_error_dialog(const std::string& message, std::optional<std::string> title,
                                std::optional<std::string> spoken_message) {
    if (!wxIsMainThread()) {
        post_to_gui([this, message, title, spoken_message] { show_error_dialog(message, title, spoken_message); });
        return;
    }
    if (!tts_worker) {
        held_error_boxes_.push_back({message, std::move(title), std::move(spoken_message)});
        return;
    }
    show_accessible_error(this, message, std::move(title), std::move(spoken_message));
}

void MyFrame::show_held_error_boxes() {
    for (HeldErrorBox& box : std::exchange(held_error_boxes_, {}))
        show_accessible_error(this, box.message, std::move(box.title), std::move(box.spoken_message));
}

SpeechChannels MyFrame::speech_channels() const { return {tts_queue, tts_interrupt_event}; }

// What the speech calls read of the program (its pitch, neutral before the
// interpreter exists) and of the editor (its caret; none before the editor
// exists, so that a character gets no click).
int MyFrame::_current_pitch_period() const {
    return interpreter ? interpreter->pitch_period.load() : kNeutralPitchPeriod;
}

std::optional<long> MyFrame::_editor_insertion_point() const {
    return program_editor_ ? program_editor_->_editor_insertion_point() : std::nullopt;
}

// ---- Program output: the interpreter's output_callback and the console
// lines of the command loop ----

void MyFrame::_display_output(const std::string& text, const DisplayOutputOptions& options) {
    program_output_->_display_output(text, options);
}

void MyFrame::_speak_one_segment(const std::string& text_seg, int pitch) {
    program_output_->_speak_one_segment(text_seg, pitch);
}

int MyFrame::_execute_scs_command(char cmd, const std::string& param, int pitch) {
    return program_output_->_execute_scs_command(cmd, param, pitch);
}

}  // namespace vontra
