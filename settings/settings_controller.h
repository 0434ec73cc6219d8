// The settings dialog as a command (File > Settings..., Ctrl+P) and the
// application of the settings to the running program. The window owns one
// SettingsController and forwards on_show_settings and _apply_settings to
// it; the settings themselves are the window's settings store, read and
// changed here through SettingsAccess and saved through the window.
//
// Not built yet: the dialog (the command does nothing). GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "core/messages.h"
#include "core/settings_access.h"

namespace vontra {

class VontraInterpreter;

class SettingsController {
public:
    struct Dependencies {
        SettingsAccess* settings = nullptr;
        // Writes the settings to settings.json (MyFrame::_save_settings).
        std::function<void()> save_settings;
        std::shared_ptr<TtsQueue> tts_queue;
        // The volume of all sound effects, 0.0 to 1.0 (read by the sound worker).
        std::function<void(double)> set_sound_volume_level;
        // The programs folder of this run.
        std::function<std::filesystem::path()> programs_folder;
        // The window's interpreter; none while the window is being built.
        std::function<VontraInterpreter*()> interpreter;
    };

    explicit SettingsController(Dependencies deps);
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // The settings dialog (Ctrl+P and "Settings...").
    void on_show_settings();
    // Applies the settings to the running program: the sound volume, the
    // interpreter's programs folder, and the voice settings for the speech
    // worker (APPLY_SETTINGS on tts_queue).
    void _apply_settings();

private:
    Dependencies deps_;
};

}  // namespace vontra
