// The settings of the main window: the store (app/settings_store.h), and
// the settings dialog and the application of the settings (settings/).
#include <wx/thread.h>

#include "app/my_frame.h"
#include "settings/settings_controller.h"

namespace vontra {

// Connects the settings component to the window and forwards the window's settings calls to it.
// The component receives pointers to the window and its settings store, plus callbacks that
// capture `this`, so it must not outlive the window. It has to exist before _init_settings runs,
// because _apply_settings uses settings_controller_ without a null check.
void MyFrame::make_settings_controller() {
    SettingsController::Dependencies d;
    d.settings = &settings;
    d.save_settings = [this] { return _save_settings(); };
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    d.set_sound_volume_level = [this](double level) { sound_volume_level = level; };
    d.programs_folder = [this] { return programs_folder; };
    d.set_programs_folder = [this](const std::filesystem::path& folder) { programs_folder = folder; };
    // Asked at each call instead of captured once, so the controller gets the current interpreter,
    // or null while none exists.
    d.interpreter = [this] { return interpreter.get(); };
    d.window = this;
    d.available_voices = [this] { return available_voices(); };
    d.post_to_gui = gui_poster();
    d._speak_nonblocking_with_done = [this](const std::string& text, std::function<void()> on_done) {
        _speak_nonblocking_with_done(text, std::move(on_done));
    };
    d._announce_current_mode = [this] { _announce_current_mode(); };
    settings_controller_ = std::make_unique<SettingsController>(std::move(d));
}

void MyFrame::_init_settings() {
    settings._init_settings();
    // Copied before the settings are applied, so that the controller's programs_folder callback
    // already returns the loaded folder.
    programs_folder = settings.programs_folder;
    _apply_settings();
}

bool MyFrame::_save_settings() {
    wxASSERT_MSG(wxIsMainThread(), "settings are saved on the GUI thread only");
    return settings._save_settings();
}

void MyFrame::_apply_settings() { settings_controller_->_apply_settings(); }

void MyFrame::on_show_settings(wxCommandEvent&) { settings_controller_->on_show_settings(); }

}  // namespace vontra
