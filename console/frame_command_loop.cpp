// The interactive mode of the main window: the command loop's wiring, the
// prompt step, line editing after EDIT, the Program menu commands that type
// a command, and the hand-over of a line typed in the input line.
#include <wx/textctrl.h>

#include "app/my_frame.h"
#include "core/codepoints.h"
#include "lang/lang.h"
#include "lang/language_files.h"
#include "speech/cue_sounds.h"

namespace vontra {

void MyFrame::_prepare_gui_for_conversational_input(bool announce_ready) {
    if (suppress_startup_ready.exchange(false)) announce_ready = false;
    if (announce_ready) {
        append_message(_("Ready") + "\n");
        speak(_("Ready"));
    }
    if (input_field) {
        input_field->Clear();
        if (!interpreter_is_running) input_field->SetFocus();
    }
    // While a run is in progress the input line may be its INPUT's; the
    // end of the run gives it back.
    if (!interpreter_is_running) {
        inline_input_active = false;
        line_edit_mode = false;
    }
    interactive_state->command_lines.wake();
}

void MyFrame::_reset_to_conversational_mode(bool speak_mode) {
    active_mode = std::string("conversational");
    update_menu_state();
    _prepare_gui_for_conversational_input();
    if (speak_mode) speak(_("Interactive mode"));
}

void MyFrame::_prepare_gui_for_line_edit(const std::string& line_text) {
    speak(line_text);
    post_to_gui([this, line_text] {
        if (!input_field) return;
        input_field->SetValue(wxString::FromUTF8(line_text));
        input_field->SetInsertionPointEnd();
        input_field->SetFocus();
    });
    inline_input_active = true;
    line_edit_mode = true;
}

namespace {

// A menu command types its command for the user: the echo, what is spoken
// before it runs, and the line for the command loop.
void type_command_for_user(MyFrame& frame, const std::string& command, const std::string& pre_announcement) {
    frame.simple_append(command + "\n");
    frame._conversational_pre_announce = pre_announcement;
    frame.interactive_state->command_lines.push(command);
}

}  // namespace

void MyFrame::on_program_list(wxCommandEvent&) {
    if (virtual_screen_active) {
        _report_cursor_position();
        return;
    }
    if (interpreter_is_running || active_mode.load() != "conversational") return;
    type_command_for_user(*this, "LIST", _("Listing"));
}

void MyFrame::on_program_cont(wxCommandEvent&) {
    if (interpreter_is_running || virtual_screen_active) return;
    type_command_for_user(*this, "CONT", _("Resuming"));
}

void MyFrame::on_program_dir(wxCommandEvent&) {
    if (interpreter_is_running || virtual_screen_active || active_mode.load() != "conversational") return;
    type_command_for_user(*this, "DIR", _("Disk directory"));
}

void MyFrame::_hand_over_input_line() {
    play_key_click(*sound_queue);
    if (!input_field) return;
    const std::string line(strip_space(input_field->GetValue().utf8_string()));

    if (line_edit_mode) {
        // The edited line runs on the command loop's thread like a typed
        // command, so an edited INPUT or a long PRINT does not hold the
        // window; the loop flushes LPRINT output and restores the prompt.
        line_edit_mode = false;
        inline_input_active = false;
        interactive_state->command_lines.push(line);
        return;
    }
    if (inline_input_active) {
        input_result = line;
        post_to_gui([this, line] { simple_append(line + "\n"); });
        input_event->set();
        post_to_gui([this] {
            if (input_field) input_field->Clear();
        });
        return;
    }
    if (interpreter_is_running) {
        // A run holds the window and no INPUT waits: the line is not taken,
        // and the user hears so; it stays in the input line.
        _play_invalid_key_sound(*sound_queue);
        return;
    }
    post_to_gui([this, line] { simple_append(line + "\n"); });
    interactive_state->command_lines.push(line);
    post_to_gui([this] {
        if (input_field) input_field->Clear();
    });
}

void MyFrame::_start_command_loop() {
    if (command_loop) return;
    CommandLoop::Dependencies d;
    d.state = interactive_state;
    d.startup_done_event = startup_done_event;
    d.tts_queue = tts_queue;
    d.post_to_gui = gui_poster();
    d.run_command = [this](const std::string& command) { interpreter->run_command(command); };
    d.interpreter_running = [this] { return interpreter->_is_running.load(); };
    d.take_run_thread_started = [this] { return _run_thread_started_by_command.exchange(false); };
    // The loop's own texts (the welcome, errors) are messages: each on a
    // line of its own.
    d.display_output = [this](const std::string& text, bool nonblocking) {
        DisplayOutputOptions options;
        options.nonblocking = nonblocking;
        options.own_line = true;
        _display_output(text, options);
    };
    d.flush_lprint_buffer = [this] { _flush_lprint_buffer(); };
    d.prepare_prompt = [this](bool announce_ready) { _prepare_gui_for_conversational_input(announce_ready); };
    d.quit_app = [this] { _quit_app_from_interpreter(); };
    d.startup_action = [this] { return settings.get_string("startupaction", "conversational"); };
    d.is_post_update_restart = is_post_update_restart;
    d.post_update_speech_guard = [this] { return _post_update_speech_guard.load(); };
    d.app_name = [] { return get_app_name(); };
    command_loop = std::make_unique<CommandLoop>(std::move(d));
    command_loop->start();
}

void MyFrame::_stop_command_loop() {
    // The interpreter has been asked to stop: a command under way ends, and
    // so does a run, whose thread is joined before the workers go.
    // Speech or a sound that a command or the run waits for is cut.
    tts_interrupt_event->set();
    if (command_loop) command_loop->stop();
    interpreter_thread.join_for(std::chrono::milliseconds(2000));
}

}  // namespace vontra
