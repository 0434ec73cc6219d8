#include "settings/settings_controller.h"

#include <utility>

#include "basic/interpreter.h"

namespace vontra {

SettingsController::SettingsController(Dependencies deps) : deps_(std::move(deps)) {}

// The settings dialog replaces this.
void SettingsController::on_show_settings() {}

void SettingsController::_apply_settings() {
    deps_.set_sound_volume_level(deps_.settings->get_int("sound_volume", 100) / 100.0);
    // During construction there is no interpreter yet; it gets the folder
    // when it is built.
    if (VontraInterpreter* interpreter = deps_.interpreter())
        interpreter->programs_folder = deps_.programs_folder().string();
    deps_.tts_queue->put(msg::APPLY_SETTINGS{voice_settings_of(*deps_.settings)});
}

}  // namespace vontra
