// The two modes, the spoken application menu and help as commands, the HTML
// help and About: the window's side. The rules live in ModeController; the
// window gives it its state and its steps.
#include <utility>

#include <wx/textctrl.h>

#include "app/mode_controller.h"
#include "app/my_frame.h"
#include "app/shell_open.h"
#include "console/field_focus.h"
#include "dialogs/accessible_message_dialog.h"
#include "speech/cue_sounds.h"

namespace vontra {

// Builds the controller at the first call and returns the same one afterwards, so callers need no
// set-up step. The queues and startup_done_event are copied at that first call and must exist by
// then; the state is read through callbacks each time it is asked for.
ModeController& MyFrame::modes() {
    if (modes_) return *modes_;
    ModeController::Dependencies d;
    d.tts_queue = tts_queue;
    d.post_to_gui = gui_poster();

    d.get_active_mode = [this] { return active_mode.load(); };
    // Just stores the mode. The menu marks and the focus are separate steps, given below as
    // update_menu_state, focus_editor and focus_input_field.
    d.set_active_mode = [this](const std::string& mode) { active_mode = mode; };
    d.interpreter_is_running = [this] { return interpreter_is_running.load(); };
    // Reads the interpreter's own flag, unlike the line above, which reads the window's. Before an
    // interpreter exists the answer is false.
    d.interpreter_running = [this] { return interpreter && interpreter->_is_running.load(); };
    d.virtual_screen_active = [this] { return virtual_screen_active.load(); };
    d.inline_input_active = [this] { return inline_input_active.load(); };
    d.line_edit_mode = [this] { return line_edit_mode.load(); };

    d.speak = [this](const std::string& text) { speak(text); };
    d.play_invalid_key_sound = [queue = sound_queue] { _play_invalid_key_sound(*queue); };
    d.update_menu_state = [this] { update_menu_state(); };
    d.focus_editor = [this] { editor->SetFocus(); };
    d.focus_input_field = [this] { focus_keeping_caret(input_field); };
    d.sync_program_from_editor = [this] { _sync_program_from_editor(); };
    // The flag is set before the event, so that a thread woken by the event already finds the
    // input marked as aborted.
    d.abort_pending_input = [this] {
        conversational_input_aborted = true;
        input_event->set();
    };
    d.prepare_gui_for_conversational_input = [this] { _prepare_gui_for_conversational_input(false); };
    d.announce_editor_current_line = [this] { _announce_editor_current_line(); };

    d.run_application_menu = [this] { _run_application_menu_dialog(); };
    d.run_help_browser = [this] { _run_help_topics_dialog(); };
    d.show_about_box = [this](const std::string& text, const std::string& title) { _show_about_box(text, title); };
    d.show_error_dialog = [this](const std::string& message, const std::string& title) {
        show_error_dialog(message, title);
    };
    d.open_in_default_program = [](const std::filesystem::path& file) { return open_in_default_program(file); };

    d.startup_done_event = startup_done_event;
    // Reads and clears in one step: if the flag was set, the first call returns true and the next
    // one false.
    d.take_startup_dialog_closed_for_update = [this] { return std::exchange(_startup_dialog_closed_for_update, false); };
    d.take_pending_update_args = [this] { return _take_pending_update(); };
    d.show_new_version_dialog = [this](const PendingUpdate& update) {
        _show_new_version_dialog(update.candidate_version, update.installer_url);
    };
    modes_ = std::make_unique<ModeController>(std::move(d));
    return *modes_;
}

void MyFrame::on_set_active_mode(const std::string& mode) { modes().on_set_active_mode(mode); }

void MyFrame::on_toggle_window(wxCommandEvent&) { modes().on_toggle_window(); }

// Gaining and losing activation both come here; the argument tells which. Skip lets wxWidgets do
// its own activation work as well.
void MyFrame::on_activate(wxActivateEvent& event) {
    modes().on_activate(event.GetActive());
    event.Skip();
}

void MyFrame::_announce_current_mode() { modes()._announce_current_mode(); }

// The event is not used, so callers without one may pass nullptr, as _show_post_update_dialog
// does.
void MyFrame::on_show_app_menu(wxCommandEvent*) { modes().on_show_app_menu(); }

void MyFrame::on_open_help_voiced(wxCommandEvent&) { modes().on_open_help_voiced(); }

void MyFrame::on_open_help(wxCommandEvent&) { modes().on_open_help(); }

void MyFrame::on_about(wxCommandEvent&) { modes().on_about(); }

// ShowModal returns when the user closes the box, so the dialog can live on the stack and is gone
// when this method ends.
void MyFrame::_show_about_box(const std::string& text, const std::string& title) {
    AccessibleMessageDialog box(this, text, title, wxOK | wxICON_INFORMATION);
    box.ShowModal();
}

}  // namespace vontra
