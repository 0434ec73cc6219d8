// New versions of the program: the silent check at start-up, Help > Check
// for updates, the spoken offer of a new version with the hand-over to its
// installer, and the notice after an update. The window owns one
// UpdateController and forwards these methods to it.
//
// The offer: INTERRUPT, the spoken offer (Ctrl cuts it while it is waited
// for), then a Yes/No/Cancel box titled "Update" inside the speech critical
// section, where Enter means Yes and Escape No. Yes downloads the installer
// on a worker while the window, disabled, goes on handling events; the
// installer is checked (catalog/installer_handover.h) and started, and the
// window's close is posted. Anything but Yes posts the interactive mode.
//
// The checks: the start-up check (its own thread) makes a find known to the
// GUI thread, where it waits while the first-start question or the
// post-update notice is open, ends an open start-screen dialog so that the
// offer comes first, or is offered at once. Help > Check for updates reads
// the version files on a worker while the disabled window goes on handling
// events, and tells every outcome in a spoken box.
//
// The notice after an update: the window brought to the front after a
// restart by the installer, the notice spoken and shown in an OK box over
// the disabled window, then the flag cleared and saved, a find made
// meanwhile offered, and the start action posted.
//
// GUI thread unless noted.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/app_version.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "core/sync.h"

class wxDialog;
class wxWindow;

namespace vontra {

class AccessibleMessageDialog;
class KeyState;

class UpdateController {
public:
    using PendingPair = std::optional<std::pair<std::string, std::string>>;  // version, installer address

    struct Dependencies {
        SettingsAccess* settings = nullptr;
        // Writes the settings to settings.json (MyFrame::_save_settings).
        std::function<void()> save_settings;
        PostToGui post_to_gui;
        // The start actions the notice takes afterwards.
        std::function<void()> show_app_menu;
        std::function<void()> open_program_database;
        std::function<void()> reset_to_conversational_mode;

        // The main window: the boxes' owner, disabled while a worker reads.
        wxWindow* window = nullptr;
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        // The speech worker's critical section.
        std::function<void()> begin_critical;
        std::function<void()> end_critical;
        // The spoken error box (MyFrame::show_error_dialog).
        std::function<void(const std::string& message, const std::string& title)> show_error_dialog;
        // Asks the main window to close (its ordinary close handling).
        std::function<void()> close_window;
        // Brings the main window to the front.
        std::function<void()> bring_to_front;
        // The window was restarted by the installer (--post-update-focus).
        bool is_post_update_restart = false;
        // The start-screen state of the window.
        PendingPair* pending_update_args = nullptr;
        wxDialog** startup_modal_dlg = nullptr;
        bool* startup_dialog_closed_for_update = nullptr;
        const std::atomic<bool>* first_run_dialog_active = nullptr;
        std::atomic<bool>* post_update_speech_guard = nullptr;

        // The running version.
        std::string app_version = APP_VERSION;
        // Where the Ctrl monitors read Ctrl; null: the process-wide source.
        std::shared_ptr<KeyState> keys;
        // Runs a box; empty: ShowModal (tests put a failing one here).
        std::function<int(AccessibleMessageDialog&)> show_box;
        // Starts the checked installer; empty: start_installer.
        std::function<bool(const std::string& path, std::string& error)> start_installer;
    };

    explicit UpdateController(Dependencies deps);
    ~UpdateController();
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Help > Check for updates (Ctrl+U). `silent`: only a find is made known.
    void on_check_update(bool silent = false);
    // The body of the start-up check's thread. Its own thread.
    void _silent_update_check();
    // A find of the start-up check, on the GUI thread.
    void _on_startup_update_found(const std::string& candidate_version, const std::string& installer_url);
    // The spoken offer of a new version.
    void _show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url);
    // The notice after an update (posted at start when first_run_after_update).
    void _show_post_update_dialog();

    // Any thread: the window closes; reads under way abort, later finds are
    // dropped.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    // The bounds of the spoken waits.
    static constexpr std::chrono::milliseconds OFFER_SPEECH_WAIT{2000};
    static constexpr std::chrono::milliseconds INSTALLING_SPEECH_WAIT{1500};
    static constexpr std::chrono::milliseconds LATEST_SPEECH_WAIT{1500};
    static constexpr std::chrono::milliseconds NOTICE_SPEECH_WAIT{2000};

private:
    int show(AccessibleMessageDialog& box);
    void cut_speech();
    void post(std::function<void()> work);
    void install(const std::string& installer_url);

    Dependencies deps_;
    std::atomic<bool> cancelled_{false};
    // The post-update notice is open: a find waits for it.
    bool notice_open_ = false;
    // An accepted offer has started the installer; the window closes.
    bool installer_started_ = false;
};

}  // namespace vontra
