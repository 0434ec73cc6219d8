// The second half of the main window's construction: the start-up timers,
// the posted start-up work, the one interpreter with the window's
// callbacks, the event bindings, and the start action chosen in the
// settings. Everything posted here runs once the main loop runs, after the
// constructor has returned.
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/my_frame.h"
#include "console/field_focus.h"
#include "core/app_version.h"
#include "input/run_keyboard.h"

namespace vontra {
namespace {

constexpr int kUpdateCheckDelayMs = 800;
constexpr int kAnalyticsDelayMs = 2000;

}  // namespace

InterpreterCallbacks MyFrame::_interpreter_callbacks() {
    InterpreterCallbacks cb;
    cb.input_callback = [this](const std::optional<std::string>& prompt, const std::vector<InputVarInfo>& vars) {
        return _get_user_input(prompt, vars);
    };
    cb.output_callback = [this](const std::string& text, bool add_newline, int pitch, std::optional<int> cursor_row,
                                std::optional<int> cursor_col) {
        DisplayOutputOptions options;
        options.add_newline = add_newline;
        options.pitch = pitch;
        options.cursor_row = cursor_row;
        options.cursor_col = cursor_col;
        _display_output(text, options);
    };
    cb.message_callback = [this](const std::string& text) {
        DisplayOutputOptions options;
        options.own_line = true;
        _display_output(text, options);
    };
    cb.tts_queue = tts_queue;
    cb.sound_queue = sound_queue;
    cb.memory_map = memory_map;
    cb.erase_callback = [this] { _erase_output(); };
    cb.key_callback = [this] { return _get_key_buffer(); };
    cb.set_running_state_callback = [this](bool is_running, const std::optional<std::string>& reason) {
        _set_interpreter_running_state(is_running, reason);
    };
    // set_key_echo_callback is not passed: it stays empty.
    cb.update_editor_callback = [this] { _update_editor_display(); };
    cb.pause_event = pause_event;
    cb.clear_program_callback = [this] { _clear_program_display(); };
    cb.run_program_callback = [this](std::optional<long long> start_line) { _trigger_run_from_thread(start_line); };
    cb.continue_program_callback = [this] { continue_program(); };
    cb.open_file_dialog_callback = [this] { _trigger_load_file_dialog(); };
    cb.load_file_callback = [this](const std::string& filename) { _handle_load_command(filename); };
    cb.sync_program_from_editor_callback = [this] { _sync_program_from_editor(); };
    cb.prepare_prompt_callback = [this](bool announce_ready) { _prepare_gui_for_conversational_input(announce_ready); };
    cb.prepare_line_edit_callback = [this](const std::string& line_text) { _prepare_gui_for_line_edit(line_text); };
    cb.program_saved_callback = [this](const std::string& path) { _on_program_saved_from_command(path); };
    cb.start_from_current_pos_callback = [this] { _start_execution_from_current_pos(); };
    cb.quit_app_callback = [this] { _quit_app_from_interpreter(); };
    cb.inp_keyboard_callback = [this](int port) { return _get_inp_keyboard_state(port); };
    cb.lprint_callback = [this](const std::string& text, bool add_newline) { _append_lprint_output(text, add_newline); };
    return cb;
}

void MyFrame::_finish_construction() {
    // The start-up update check; a failure to arm it is ignored.
    if (settings.get_bool("check_updates_on_start", true)) {
        try {
            _update_check_timer = std::make_unique<wxTimer>(this);
            Bind(
                wxEVT_TIMER,
                [this](wxTimerEvent&) {
                    try {
                        if (!_update_check_thread.joinable())
                            _update_check_thread = std::thread([this] { _silent_update_check(); });
                    } catch (const std::exception&) {
                        // The window works without the check.
                    }
                },
                _update_check_timer->GetId());
            _update_check_timer->StartOnce(kUpdateCheckDelayMs);
        } catch (const std::exception&) {
        }
    }
    _analytics_timer = std::make_unique<wxTimer>(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { send_analytics("app_start", APP_VERSION); }, _analytics_timer->GetId());
    _analytics_timer->StartOnce(kAnalyticsDelayMs);

    const bool first_run_after_update = settings.get_bool("first_run_after_update", false);
    if (first_run_after_update) post_to_gui([this] { _show_post_update_dialog(); });
    if (is_first_run) post_to_gui([this] { _show_first_run_dialog(); });

    interpreter = std::make_unique<VontraInterpreter>(_interpreter_callbacks());
    interpreter->programs_folder = programs_folder.string();

    run_keyboard_->arrow_with_space_combo = false;
    key_echo_mode = std::string("voice");
    typing_modes_->word_buffer.clear();
    line_edit_mode = false;
    force_blocking_first_utterance = true;

    Bind(wxEVT_CHAR, &MyFrame::on_char, this);
    Bind(wxEVT_KEY_DOWN, &MyFrame::on_key_down, this);
    Bind(wxEVT_KEY_UP, &MyFrame::on_key_up, this);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::on_close, this);
    Bind(wxEVT_ACTIVATE, &MyFrame::on_activate, this);
    input_field->Bind(wxEVT_CHAR, &MyFrame::on_input_field_char, this);
    input_field->Bind(wxEVT_KEY_DOWN, &MyFrame::on_input_field_key_down, this);
    input_field->Bind(wxEVT_KEY_UP, &MyFrame::on_input_field_key_up, this);
    input_field->Bind(wxEVT_TEXT, &MyFrame::on_input_field_text, this);
    editor->Bind(wxEVT_KEY_DOWN, &MyFrame::on_editor_key_down, this);
    editor->Bind(wxEVT_CHAR, &MyFrame::on_editor_char, this);
    editor->Bind(wxEVT_KEY_UP, &MyFrame::on_editor_key_up, this);
    editor->Bind(wxEVT_TEXT, &MyFrame::on_editor_text, this);

    // The start action. The settings dialog stores only these three; any
    // other value starts as the interactive command line, so that the
    // command loop is not left waiting for a start screen that never opens.
    std::string startup_action = settings.get_string("startupaction", "conversational");
    if (startup_action != "menu" && startup_action != "catalog") startup_action = "conversational";
    suppress_startup_ready = startup_action != "conversational";
    if (startup_action == "conversational") startup_done_event->set();
    _start_command_loop();
    focus_keeping_caret(input_field);
    // After an update the notice, once closed, takes the start action itself.
    if (first_run_after_update) return;
    if (startup_action == "menu") {
        post_to_gui([this] { on_show_app_menu(nullptr); });
    } else if (startup_action == "catalog") {
        post_to_gui([this] { on_open_program_database(nullptr); });
    }
}

void MyFrame::_quit_app_from_interpreter() {
    post_to_gui([this] { Close(); });
}

}  // namespace vontra
