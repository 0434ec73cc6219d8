// The program catalog, the updates and the usage events (catalog/): the
// window's forwards and the components' wiring.
#include "app/my_frame.h"
#include "catalog/catalog_controller.h"
#include "catalog/update_controller.h"
#include "catalog/usage_events.h"

namespace vontra {

void MyFrame::make_catalog_components() {
    catalog_controller_ =
        std::make_unique<CatalogController>(CatalogController::Dependencies{.startup_done_event = startup_done_event});

    UpdateController::Dependencies u;
    u.settings = &settings;
    u.save_settings = [this] { _save_settings(); };
    u.post_to_gui = gui_poster();
    u.show_app_menu = [this] { on_show_app_menu(nullptr); };
    u.open_program_database = [this] { on_open_program_database(nullptr); };
    u.reset_to_conversational_mode = [this] { _reset_to_conversational_mode(); };
    update_controller_ = std::make_unique<UpdateController>(std::move(u));

    usage_events_ = std::make_unique<UsageEvents>(UsageEvents::Dependencies{.settings = &settings});
}

void MyFrame::on_open_program_database(wxCommandEvent*) { catalog_controller_->on_open_program_database(); }

void MyFrame::on_check_update(wxCommandEvent&, bool silent) { update_controller_->on_check_update(silent); }

void MyFrame::_silent_update_check() { update_controller_->_silent_update_check(); }

void MyFrame::_show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url) {
    update_controller_->_show_new_version_dialog(candidate_version, installer_url);
}

void MyFrame::_show_post_update_dialog() { update_controller_->_show_post_update_dialog(); }

CatalogDialogParentMembers MyFrame::catalog_dialog_members() {
    return {.settings = &settings, .save_settings = [this] { _save_settings(); }};
}

void MyFrame::send_analytics(const std::string& action, const std::string& data) {
    usage_events_->send_analytics(action, data);
}

}  // namespace vontra
