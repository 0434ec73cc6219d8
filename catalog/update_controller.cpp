#include "catalog/update_controller.h"

#include <utility>

namespace vontra {

UpdateController::UpdateController(Dependencies deps) : deps_(std::move(deps)) {}

// The update checks and the offer replace these.
void UpdateController::on_check_update(bool) {}
void UpdateController::_silent_update_check() {}
void UpdateController::_show_new_version_dialog(const std::string&, const std::string&) {}

// The spoken notice replaces this; meanwhile only what follows it is done:
// the flag is stored and the start action is taken.
void UpdateController::_show_post_update_dialog() {
    deps_.settings->set("first_run_after_update", false);
    deps_.save_settings();
    const std::string action = deps_.settings->get_string("startupaction", "conversational");
    if (action == "menu") {
        deps_.post_to_gui(deps_.show_app_menu);
    } else if (action == "catalog") {
        deps_.post_to_gui(deps_.open_program_database);
    } else {
        deps_.post_to_gui(deps_.reset_to_conversational_mode);
    }
}

}  // namespace vontra
