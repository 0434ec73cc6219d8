// The program catalog, the updates and the usage events (catalog/): the
// window's forwards and the components' wiring.
#include "app/my_frame.h"
#include "catalog/catalog_controller.h"
#include "catalog/update_controller.h"
#include "catalog/usage_events.h"
#include "dialogs/bring_to_front.h"
#include "speech/speech_worker.h"

namespace vontra {

void MyFrame::make_catalog_components() {
    CatalogController::Dependencies c;
    c.parent = this;
    c.tts_queue = tts_queue;
    c.tts_interrupt_event = tts_interrupt_event;
    c.sound_queue = sound_queue;
    c.startup_done_event = startup_done_event;
    c.post_to_gui = gui_poster();
    c.startup_modal_dlg = &_startup_modal_dlg;
    c.startup_dialog_closed_for_update = &_startup_dialog_closed_for_update;
    c.pending_update_args = &_pending_update_args;
    c.show_new_version_dialog = [this](const std::string& version, const std::string& installer_url) {
        _show_new_version_dialog(version, installer_url);
    };
    c.close_window = [this] { Close(); };
    c.notify = [this](const std::string& text, std::function<void()> callback) { notify(text, std::move(callback)); };
    c.reset_to_conversational_mode = [this] { _reset_to_conversational_mode(); };
    c.show_error_dialog = [this](const std::string& message) { show_error_dialog(message); };
    c.send_analytics = [this](const std::string& action, const std::string& data) { send_analytics(action, data); };
    c.open_downloaded = [this](ProgramLoader, const std::filesystem::path& file) {
        remove_downloaded_file(file);
        _reset_to_conversational_mode();
    };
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
    u.first_run_dialog_active = &_first_run_dialog_active;
    u.post_update_speech_guard = &_post_update_speech_guard;
    update_controller_ = std::make_unique<UpdateController>(std::move(u));

    usage_events_ = std::make_unique<UsageEvents>(UsageEvents::Dependencies{.settings = &settings});
}

void MyFrame::on_open_program_database(wxCommandEvent*) { catalog_controller_->on_open_program_database(); }

void MyFrame::on_check_update(wxCommandEvent&, bool silent) { update_controller_->on_check_update(silent); }

void MyFrame::_silent_update_check() { update_controller_->_silent_update_check(); }

void MyFrame::_show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url) {
    update_controller_->_show_new_version_dialog(candidate_version, installer_url);
}

void MyFrame::_on_startup_update_found(const std::string& candidate_version, const std::string& installer_url) {
    update_controller_->_on_startup_update_found(candidate_version, installer_url);
}

void MyFrame::_show_post_update_dialog() { update_controller_->_show_post_update_dialog(); }

CatalogDialogParentMembers MyFrame::catalog_dialog_members() {
    return {.settings = &settings, .save_settings = [this] { _save_settings(); }};
}

void MyFrame::send_analytics(const std::string& action, const std::string& data) {
    usage_events_->send_analytics(action, data);
}

}  // namespace vontra
