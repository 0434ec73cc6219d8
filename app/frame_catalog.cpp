// The program catalog, the updates and the usage events (catalog/): the
// window's forwards and the components' wiring.
#include "app/my_frame.h"
#include <wx/textctrl.h>

#include "catalog/catalog_controller.h"
#include "console/program_runs.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/spoken_error_box.h"
#include "editor/program_files.h"
#include "speech/ctrl_monitor.h"
#include "lang/lang.h"
#include "catalog/update_controller.h"
#include "catalog/usage_events.h"
#include "dialogs/bring_to_front.h"
#include "speech/speech_worker.h"

namespace vontra {

// Builds the catalog controller, the update controller and the usage events. Plain members such as
// the queues and events are read here once, so they must be set before this runs. The lambdas look
// members up when called, so what they reach may be made later, but they hold `this` and must not
// be called after the window is gone.
void MyFrame::make_catalog_components() {
    CatalogController::Dependencies c;
    c.parent = this;
    c.tts_queue = tts_queue;
    c.tts_interrupt_event = tts_interrupt_event;
    c.sound_queue = sound_queue;
    c.startup_done_event = startup_done_event;
    c.post_to_gui = gui_poster();
    // Both controllers get the addresses of the same three members, so a start-up dialog or a
    // waiting update recorded through one is seen through the other.
    c.startup_modal_dlg = &_startup_modal_dlg;
    c.startup_dialog_closed_for_update = &_startup_dialog_closed_for_update;
    c.pending_update_args = &_pending_update_args;
    // Goes through the window to update_controller_, which is made only further down; it has to
    // exist when the call comes, not now.
    c.show_new_version_dialog = [this](const std::string& version, const std::string& installer_url) {
        _show_new_version_dialog(version, installer_url);
    };
    c.close_window = [this] { Close(); };
    c.notify = [this](const std::string& text, std::function<void()> callback) { notify(text, std::move(callback)); };
    c.reset_to_conversational_mode = [this] { _reset_to_conversational_mode(); };
    c.show_error_dialog = [this](const std::string& message) { show_error_dialog(message); };
    c.send_analytics = [this](const std::string& action, const std::string& data) { send_analytics(action, data); };
    // An alias for the part inside `c`, so the fields set through it must be filled before `c` is
    // moved into the controller.
    ProgramLoaders::Dependencies& l = c.loaders;
    l.post_to_gui = gui_poster();
    // The same text object goes to the program runs, the editor and the program files, so they all
    // work on one record of the loaded program.
    l.program_text = program_text;
    l.settings = &settings;
    l.tts_queue = tts_queue;
    l.editor_text = [this] { return editor->GetValue().utf8_string(); };
    // SetValue, unlike ChangeValue, also raises a text event, so a program loaded by code is
    // reported like typed text.
    l.set_editor_text = [this](const std::string& text) { editor->SetValue(wxString::FromUTF8(text)); };
    l.erase_output = [this] { _erase_output(); };
    l.load_parsed_bas_into_interpreter = [this](const std::vector<VontraBasicLine>& lines) {
        _load_parsed_bas_into_interpreter(lines);
    };
    l.mark_editor_saved_state = [this] { _mark_editor_saved_state(); };
    l.reset_to_conversational_mode = [this](bool speak_mode) { _reset_to_conversational_mode(speak_mode); };
    l.speak_nonblocking_with_done = [this](const std::string& text, std::function<void()> on_done) {
        _speak_nonblocking_with_done(text, std::move(on_done));
    };
    // The line comes without its end: "READY" is appended as "READY\n".
    l.show_console_line = [this](const std::string& line) { append_message(line + "\n"); };
    l.trigger_run = [this] { _trigger_run_from_thread(); };
    l.program_running = [this] { return interpreter_is_running.load(); };
    l.stop_program = [this] { program_runs_->on_interrupt_program(); };
    // The close's spoken Yes/No/Cancel box, with the catalog's question.
    l.ask_to_save = [this](const std::string& question) {
        // An answer other than Yes or No becomes cancel, so a box closed without a choice is not
        // taken for a No.
        switch (program_files_->ask_to_save_modified_program(question)) {
            case wxID_YES: return SaveAnswer::yes;
            case wxID_NO: return SaveAnswer::no;
            default: return SaveAnswer::cancel;
        }
    };
    l.save_program = [this] { program_files_->on_save_program(); };
    // `c` is spent after the move; `l` refers into it and must not be used from here on.
    catalog_controller_ = std::make_unique<CatalogController>(std::move(c));

    UpdateController::Dependencies u;
    u.settings = &settings;
    u.save_settings = [this] { _save_settings(); };
    u.post_to_gui = gui_poster();
    u.show_app_menu = [this] { on_show_app_menu(nullptr); };
    u.open_program_database = [this] { on_open_program_database(nullptr); };
    u.reset_to_conversational_mode = [this] { _reset_to_conversational_mode(); };
    u.window = this;
    u.tts_queue = tts_queue;
    u.tts_interrupt_event = tts_interrupt_event;
    // The worker is tested at each call, so without one both critical-section calls do nothing.
    u.begin_critical = [this] {
        if (tts_worker) tts_worker->_tts_begin_critical();
    };
    u.end_critical = [this] {
        if (tts_worker) tts_worker->_tts_end_critical();
    };
    u.show_error_dialog = [this](const std::string& message, const std::string& title) {
        show_error_dialog(message, title);
    };
    u.close_window = [this] { Close(); };
    u.bring_to_front = [this] { bring_to_front_safely(this); };
    u.is_post_update_restart = is_post_update_restart;
    u.pending_update_args = &_pending_update_args;
    u.startup_modal_dlg = &_startup_modal_dlg;
    u.startup_dialog_closed_for_update = &_startup_dialog_closed_for_update;
    // The two flags that the first-start question sets and gives back. The update controller holds
    // their addresses and so sees their state at any moment.
    u.first_run_dialog_active = &_first_run_dialog_active;
    u.post_update_speech_guard = &_post_update_speech_guard;
    update_controller_ = std::make_unique<UpdateController>(std::move(u));

    // Holds a pointer to the window's settings, so later changes to them are seen without passing
    // them again.
    usage_events_ = std::make_unique<UsageEvents>(UsageEvents::Dependencies{.settings = &settings});
}

// The event is not used, which is why the menu and first-start callbacks can pass nullptr.
void MyFrame::on_open_program_database(wxCommandEvent*) { catalog_controller_->on_open_program_database(); }

void MyFrame::on_check_update(wxCommandEvent&, bool silent) { update_controller_->on_check_update(silent); }

void MyFrame::_silent_update_check() { update_controller_->_silent_update_check(); }

// The shared way to the offer: the catalog controller's callback and the first-start question both
// arrive here.
void MyFrame::_show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url) {
    update_controller_->_show_new_version_dialog(candidate_version, installer_url);
}

void MyFrame::_on_startup_update_found(const std::string& candidate_version, const std::string& installer_url) {
    update_controller_->_on_startup_update_found(candidate_version, installer_url);
}

void MyFrame::_show_post_update_dialog() { update_controller_->_show_post_update_dialog(); }

// The bundle points into the window and calls back to it, so a dialog that keeps it must not
// outlive the window.
CatalogDialogParentMembers MyFrame::catalog_dialog_members() {
    return {.settings = &settings, .save_settings = [this] { _save_settings(); }};
}

// Also the target of the catalog controller's callback, so usage_events_ must exist before the
// catalog sends its first event.
void MyFrame::send_analytics(const std::string& action, const std::string& data) {
    usage_events_->send_analytics(action, data);
}

}  // namespace vontra
