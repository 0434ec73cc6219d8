// New versions of the program: the silent check at start-up, Help > Check
// for updates, the spoken offer of a new version with the hand-over to its
// installer, and the notice after an update. The window owns one
// UpdateController and forwards these methods to it.
//
// Not built yet: the checks, the offer and the notice. Meanwhile the checks
// find nothing and the notice only does what follows it: the flag is
// stored and the start action is taken. GUI thread unless noted.
#pragma once

#include <functional>
#include <string>

#include "core/gui_post.h"
#include "core/settings_access.h"

namespace vontra {

class UpdateController {
public:
    struct Dependencies {
        SettingsAccess* settings = nullptr;
        // Writes the settings to settings.json (MyFrame::_save_settings).
        std::function<void()> save_settings;
        PostToGui post_to_gui;
        // The start actions the notice takes afterwards.
        std::function<void()> show_app_menu;
        std::function<void()> open_program_database;
        std::function<void()> reset_to_conversational_mode;
    };

    explicit UpdateController(Dependencies deps);
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Help > Check for updates (Ctrl+U, `silent` false: the outcome is
    // always reported).
    void on_check_update(bool silent = false);
    // The body of the start-up check's thread. Its own thread.
    void _silent_update_check();
    // The spoken offer of a new version.
    void _show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url);
    // The notice after an update (posted at start when first_run_after_update).
    void _show_post_update_dialog();

private:
    Dependencies deps_;
};

}  // namespace vontra
