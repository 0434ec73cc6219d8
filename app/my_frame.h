// The main window and the hub of the front end: it owns the queues, the
// settings, the language data, the widgets and the workers, and every other
// part reaches the shared state through it.
//
// The class is declared here in sections, one per topic; the methods of a
// topic live in a file of their own (app/my_frame.cpp for construction,
// app/frame_*.cpp, and files named frame_*.cpp in the folder of the
// subsystem that owns them). A topic adds its members to its section and its
// sources to the front-end library (see app/CMakeLists.txt). Logic that can
// run without a window lives in components that the frame owns and forwards
// to.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/frame.h>

#include "app/gui_post.h"
#include "app/lang/language_files.h"
#include "app/settings_store.h"
#include "basic/messages.h"
#include "input/braille_input_handler.h"

namespace vontra {

class MyFrame : public wxFrame {
public:
    // GUI thread, before the main loop. `title` is the display name;
    // `is_post_update_restart` tells whether the update installer restarted
    // the program.
    MyFrame(wxWindow* parent, const wxString& title, bool is_post_update_restart);
    ~MyFrame() override;
    MyFrame(const MyFrame&) = delete;
    MyFrame& operator=(const MyFrame&) = delete;

    // ---- Work for the GUI thread (app/my_frame.cpp) ----
    // Any thread: runs `work` on the GUI thread while the window lives.
    void post_to_gui(std::function<void()> work) const;
    // The same as a function to hand to components and workers; it stays
    // safe to call after the window is gone (the work is dropped then).
    PostToGui gui_poster() const;

    // ---- Queues, events, locks and threads ----
    std::shared_ptr<SoundQueue> sound_queue;
    std::shared_ptr<TtsQueue> tts_queue;

    // ---- Settings (app/frame_settings.cpp) ----
    // The settings dictionary: read keys with their defaults from any
    // thread (settings.get_bool("voice_enabled", true), ...); to change one,
    // settings.set(key, value) on the GUI thread and then _save_settings().
    SettingsStore settings;
    // The programs folder of this run (from the settings at start-up).
    std::filesystem::path programs_folder;
    // Volume of all sound effects, 0.0 to 1.0; read by the sound worker.
    std::atomic<double> sound_volume_level{1.0};
    // Loads the settings and does the start-up bookkeeping, then applies them.
    void _init_settings();
    // Writes the whole dictionary to settings.json. GUI thread only.
    void _save_settings();
    // Applies the settings to the running program: the sound volume, the
    // interpreter's programs folder, and the voice settings for the speech
    // worker (APPLY_SETTINGS on tts_queue).
    void _apply_settings();

    // ---- Voice choice (app/frame_voice_choice.cpp until the voice layer) ----
    // The description of an installed voice that suits `lang_code`, or none
    // when the system's default voice already fits.
    std::optional<std::string> _pick_matching_voice_name(const std::string& lang_code);

    // ---- Language data (app/frame_language.cpp) ----
    // Loads pronunciation_map and braille_handler for the current language;
    // warnings go to the GUI thread as notify calls.
    void reload_language_files();
    PronunciationMap pronunciation_map;
    std::unique_ptr<BrailleInputHandler> braille_handler;  // null: no Braille table
    std::filesystem::path sounds_directory;

    // ---- Modes and the running program ----
    bool is_post_update_restart = false;

    // ---- Notices and error boxes (app/frame_notices.cpp) ----
    // Shows and speaks a notice in the console.
    void notify(const std::string& message);
    // The spoken modal error box; the title defaults to the translation of "Error".
    void show_error_dialog(const std::string& message, std::optional<std::string> title = std::nullopt);

private:
    std::shared_ptr<GuiPost> gui_post_;
};

}  // namespace vontra
