#include "settings/settings_controller.h"

#include <system_error>
#include <utility>

#include "basic/interpreter.h"
#include "dialogs/title_announcement.h"
#include "lang/lang.h"
#include "settings/settings_dialog.h"

namespace vontra {

SettingsController::SettingsController(Dependencies deps) : deps_(std::move(deps)) {}

void SettingsController::on_show_settings() {
    const std::string title = _("Settings");
    int answer = wxID_CANCEL;
    SettingsAccess::Json edited;
    {
        SettingsDialog dialog(deps_.window, deps_.settings->snapshot(),
                              deps_.available_voices ? deps_.available_voices() : std::vector<std::string>{},
                              deps_.tts_queue, deps_.tts_interrupt_event);
        TitleThenFirstItem opening(*deps_.tts_queue, title, deps_.post_to_gui,
                                   [&dialog] { dialog.announce_and_select_first_item(); });
        answer = dialog.ShowModal();
        opening.close();
        if (answer == wxID_OK) edited = std::move(dialog.get_settings());
    }
    auto then_mode = [this] {
        if (deps_._announce_current_mode) deps_._announce_current_mode();
    };
    if (answer != wxID_OK) {
        deps_._speak_nonblocking_with_done(_("Cancelled"), then_mode);
        return;
    }
    deps_.settings->replace(std::move(edited));
    const bool saved = deps_.save_settings();
    _apply_settings();
    // After a failed write its error box has spoken; the mode follows.
    if (saved)
        deps_._speak_nonblocking_with_done(_("Settings saved."), then_mode);
    else
        then_mode();
}

void SettingsController::_apply_settings() {
    deps_.set_sound_volume_level(deps_.settings->get_int("sound_volume", 100) / 100.0);
    const std::string stored = deps_.settings->get_string("programs_folder", "");
    std::error_code ec;
    // A stored folder that could not be made at the start is not used:
    // the start-up's fallback serves until the next start.
    if (!stored.empty() && std::filesystem::is_directory(stored, ec) && deps_.set_programs_folder)
        deps_.set_programs_folder(stored);
    // During construction there is no interpreter yet; it gets the folder
    // when it is built.
    if (VontraInterpreter* interpreter = deps_.interpreter())
        interpreter->programs_folder = deps_.programs_folder().string();
    deps_.tts_queue->put(msg::APPLY_SETTINGS{voice_settings_of(*deps_.settings)});
}

}  // namespace vontra
