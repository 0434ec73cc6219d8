// The online program catalog as a command (File > Program catalog, Ctrl+K,
// the start screen "catalog" and the first-start question's Yes): the
// catalog dialog, downloading the chosen program and opening it in the
// editor and the interpreter. The window owns one CatalogController and forwards
// on_open_program_database to it. GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "catalog/program_download.h"
#include "catalog/program_loaders.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/sync.h"

class wxDialog;
class wxWindow;

namespace vontra {

class CatalogController {
public:
    struct Dependencies {
        // The main window, the catalog's parent.
        wxWindow* parent = nullptr;
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        std::shared_ptr<SoundQueue> sound_queue;
        // Set when the catalog closes (it may be the start screen).
        EventPtr startup_done_event;
        PostToGui post_to_gui;
        // The window's start-screen state: the dialog open now, and what the
        // start-up update check leaves when it has closed it.
        wxDialog** startup_modal_dlg = nullptr;
        bool* startup_dialog_closed_for_update = nullptr;
        std::optional<std::pair<std::string, std::string>>* pending_update_args = nullptr;
        std::function<void(const std::string& version, const std::string& installer_url)> show_new_version_dialog;
        // Close() of the main window (its ordinary close handling).
        std::function<void()> close_window;
        // notify(text, callback): shown, spoken, then the callback.
        std::function<void(const std::string&, std::function<void()>)> notify;
        std::function<void()> reset_to_conversational_mode;
        std::function<void(const std::string& message)> show_error_dialog;
        std::function<void(const std::string& action, const std::string& data)> send_analytics;
        // What the loaders of a complete download use of the window.
        ProgramLoaders::Dependencies loaders;
    };

    explicit CatalogController(Dependencies deps);
    ~CatalogController();
    CatalogController(const CatalogController&) = delete;
    CatalogController& operator=(const CatalogController&) = delete;

    // Runs the catalog modally and acts on how it ended.
    void on_open_program_database();
    // The download of a chosen catalog url (trimmed, not empty).
    void _download_and_open_from_url(const std::string& file_url);

    ProgramDownloads& downloads() { return downloads_; }
    ProgramLoaders& loaders() { return loaders_; }

private:
    Dependencies deps_;
    ProgramLoaders loaders_;
    ProgramDownloads downloads_;
};

}  // namespace vontra
