// The two modes of the main window and the commands around them: switching
// between the interactive mode ("conversational": the input line has the
// focus and typed lines run at once) and the editor mode ("editor": the
// program is edited as text), giving the focus back to the mode's control
// when the window is activated, speaking the state after a dialog, the
// spoken application menu and help browser as commands, the HTML help in the
// desktop's default program, and the About box.
//
// The controller holds no widget: the window gives it its state and the
// steps that touch widgets or other subsystems as functions, and forwards
// its own handlers (on_set_active_mode, on_toggle_window, ...) to it. Every
// operation runs on the GUI thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/gui_post.h"
#include "core/messages.h"
#include "core/sync.h"

namespace vontra {

// The mode names kept in MyFrame.active_mode.
inline constexpr const char* MODE_CONVERSATIONAL = "conversational";
inline constexpr const char* MODE_EDITOR = "editor";

// An update found by the start-up check that waits to be offered.
struct PendingUpdate {
    std::string candidate_version;
    std::string installer_url;
};

// The HTML help to open for `lang_code`: Help/<lang>/index.html in the
// program's folder when that file exists, else Help/cs/index.html (which
// may be missing as well). A code that cannot name a folder counts as a
// language without help.
std::filesystem::path _html_help_path(const std::string& lang_code);

// The About box: its text (display name, version, copyright, supporter),
// its title and what is spoken before it is shown, in the current language.
std::string _about_box_text();
std::string _about_title();
std::string _about_spoken_text();

class ModeController {
public:
    struct Dependencies {
        std::shared_ptr<TtsQueue> tts_queue;
        // Runs work on the GUI thread after the current event; drops it once
        // the window is gone. Also used from the editor title's waiter thread.
        PostToGui post_to_gui;

        // The window's state.
        std::function<std::string()> get_active_mode;
        std::function<void(const std::string&)> set_active_mode;
        std::function<bool()> interpreter_is_running;  // a run or a listing is in progress
        std::function<bool()> interpreter_running;     // the interpreter's own _is_running
        std::function<bool()> virtual_screen_active;
        std::function<bool()> inline_input_active;     // the input line belongs to INPUT or EDIT
        std::function<bool()> line_edit_mode;

        // Steps of the window and of other subsystems.
        std::function<void(const std::string&)> speak;  // cuts what sounds, speaks at once
        std::function<void()> play_invalid_key_sound;
        std::function<void()> update_menu_state;
        std::function<void()> focus_editor;
        std::function<void()> focus_input_field;
        // Loads the editor's text into the interpreter (may throw; ignored here).
        std::function<void()> sync_program_from_editor;
        // Tells the reader that waits for a typed line to drop it:
        // conversational_input_aborted = true, then input_event set.
        std::function<void()> abort_pending_input;
        // The prompt without "Ready": input line cleared and focused.
        std::function<void()> prepare_gui_for_conversational_input;
        // Speaks the editor line that holds the caret.
        std::function<void()> announce_editor_current_line;

        // The modal dialogs, each returning when it has closed.
        std::function<void()> run_application_menu;
        std::function<void()> run_help_browser;
        std::function<void(const std::string& text, const std::string& title)> show_about_box;
        std::function<void(const std::string& message, const std::string& title)> show_error_dialog;
        // Opens a file in the program the desktop associates with it; the
        // result is not reported to the user.
        std::function<bool(const std::filesystem::path&)> open_in_default_program;

        // The start screen: set when the menu or the help browser closes.
        EventPtr startup_done_event;
        // Whether the start-up update check closed the menu (reading clears it).
        std::function<bool()> take_startup_dialog_closed_for_update;
        // The update waiting to be offered (reading clears it).
        std::function<std::optional<PendingUpdate>()> take_pending_update_args;
        std::function<void(const PendingUpdate&)> show_new_version_dialog;

        // The longest wait for About's speech before the box is shown.
        std::chrono::milliseconds about_speech_wait{1500};
    };

    explicit ModeController(Dependencies deps);

    // Switches to "conversational" or "editor" (the Window menu's items).
    void on_set_active_mode(const std::string& mode);
    // F6: switches to the other mode.
    void on_toggle_window();
    // The window was activated (`active`) or deactivated.
    void on_activate(bool active);
    // Speaks "Interactive mode" or "Editor mode".
    void _announce_current_mode();
    // Speaks the state after a dialog and gives the focus to its control.
    void _announce_state_after_dialog();
    // File > Show menu (Ctrl+M) and the start screen "menu".
    void on_show_app_menu();
    // Help > Open help (Ctrl+F1).
    void on_open_help_voiced();
    // Help > Open help in web browser (unvoiced).
    void on_open_help();
    // Help > About.
    void on_about();

private:
    // In the virtual screen the command only sounds the invalid key.
    bool refused_in_virtual_screen();
    // Runs the menu or the help browser; its closing ends the start screen.
    void run_dialog_of_the_start_screen(const std::function<void()>& run);

    Dependencies deps_;
};

}  // namespace vontra
