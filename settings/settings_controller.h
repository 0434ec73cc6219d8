// The settings dialog as a command (File > Settings..., Ctrl+P, the spoken
// application menu) and the application of the settings to the running
// program. The window owns one SettingsController and forwards
// on_show_settings and _apply_settings to it; the settings themselves are
// the window's settings store, read and replaced here through
// SettingsAccess and saved through the window. GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "core/sync.h"

class wxWindow;

namespace vontra {

class VontraInterpreter;

class SettingsController {
public:
    struct Dependencies {
        SettingsAccess* settings = nullptr;
        // Writes the settings to settings.json (MyFrame::_save_settings);
        // false when the write failed (its error box has been shown).
        std::function<bool()> save_settings;
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        // The volume of all sound effects, 0.0 to 1.0 (read by the sound worker).
        std::function<void(double)> set_sound_volume_level;
        // The window's programs folder (the program list, the save dialogs, LOAD).
        std::function<std::filesystem::path()> programs_folder;
        std::function<void(const std::filesystem::path&)> set_programs_folder;
        // The window's interpreter; none while the window is being built.
        std::function<VontraInterpreter*()> interpreter;
        // ---- For the dialog ----
        // The dialog's parent (the main window).
        wxWindow* window = nullptr;
        // The descriptions of the installed voices (none until listed).
        std::function<std::vector<std::string>()> available_voices;
        PostToGui post_to_gui;
        // Speaks a text and runs the follow-up on the GUI thread once it
        // has been spoken or cut.
        std::function<void(const std::string&, std::function<void()>)> _speak_nonblocking_with_done;
        // "Interactive mode" or "Editor mode".
        std::function<void()> _announce_current_mode;
    };

    explicit SettingsController(Dependencies deps);
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // The settings dialog: its title spoken, then its first category; OK
    // replaces, saves and applies the settings ("Settings saved." once the
    // file was written), any other end says "Cancelled"; then the mode.
    void on_show_settings();
    // Applies the settings to the running program: the sound volume, the
    // programs folder of the window and the interpreter (a stored folder
    // that is no folder leaves the one in use), and the voice settings for
    // the speech worker (APPLY_SETTINGS on tts_queue).
    void _apply_settings();

private:
    Dependencies deps_;
};

}  // namespace vontra
