// Opening a program downloaded from the catalog in the editor and the
// interpreter: load_bas for a tokenised .bas file, load_txt for a text
// listing and load_guess for a file whose kind its address does not tell.
// Each fills the editor (the new text is the saved baseline, with no file
// name, so Save asks for one), switches to the interactive mode without
// saying so and speaks its load message; once that has been spoken the
// program runs (setting run_after_open_from_catalog) or "Interactive mode"
// is said. load_bas reads its parse errors out first, one after another,
// each also shown in the console as " - " and the error.
//
// Before a loader replaces anything, open_downloaded makes room: a running
// program is stopped and the loader waits for the run's end, and a
// modified, non-blank program brings the spoken save prompt ("Program has
// been modified. Do you want to save it before opening another
// program?"): Yes saves (a save that did not happen keeps the editor),
// No goes on, Cancel keeps the editor and the interpreter as they were and
// drops the download. The downloaded file is removed once it has been
// read, or when the download is dropped. GUI thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/program_text.h"
#include "catalog/program_download.h"
#include "console/delayed_calls.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "editor/program_text_state.h"

namespace vontra {

// The editor text of parsed lines: each line's to_text() and "\n".
std::string program_text_of_lines(const std::vector<VontraBasicLine>& lines);
// The editor text of a text file's bytes: UTF-8 with U+FFFD for invalid
// bytes, CR LF and CR read as LF; a byte-order mark stays.
std::string program_text_of_bytes(std::string_view bytes);

// The answer of the save prompt.
enum class SaveAnswer { yes, no, cancel };

class ProgramLoaders {
public:
    static constexpr std::chrono::milliseconds RUN_END_POLL{20};
    static constexpr std::chrono::milliseconds RUN_END_LIMIT{5000};

    struct Dependencies {
        PostToGui post_to_gui;
        std::shared_ptr<ProgramTextState> program_text;
        const SettingsAccess* settings = nullptr;
        std::shared_ptr<TtsQueue> tts_queue;
        // The editor's text now, and its replacement (SetValue).
        std::function<std::string()> editor_text;
        std::function<void(const std::string&)> set_editor_text;
        std::function<void()> erase_output;
        std::function<void(const std::vector<VontraBasicLine>&)> load_parsed_bas_into_interpreter;
        std::function<void()> mark_editor_saved_state;
        std::function<void(bool speak_mode)> reset_to_conversational_mode;
        std::function<void(const std::string&, std::function<void()>)> speak_nonblocking_with_done;
        // A console line of the system's own, shown and not spoken.
        std::function<void(const std::string&)> show_console_line;
        std::function<void()> trigger_run;
        // Whether a program runs, and stopping it (its end comes later).
        std::function<bool()> program_running;
        std::function<void()> stop_program;
        // The spoken Yes/No/Cancel save prompt with `question`.
        std::function<SaveAnswer(const std::string& question)> ask_to_save;
        // Save program (Ctrl+S); the prompt's Yes.
        std::function<void()> save_program;
    };

    explicit ProgramLoaders(Dependencies deps);
    ~ProgramLoaders();
    ProgramLoaders(const ProgramLoaders&) = delete;
    ProgramLoaders& operator=(const ProgramLoaders&) = delete;

    // A complete download: room is made, then `loader` opens `file`.
    void open_downloaded(ProgramLoader loader, const std::filesystem::path& file);

    void load_bas(const std::filesystem::path& tmp_path);
    void load_txt(const std::filesystem::path& tmp_path);
    void load_guess(const std::filesystem::path& tmp_path);

private:
    struct Token {};
    void when_run_has_ended(std::function<void()> then, std::function<void()> give_up,
                            std::chrono::milliseconds waited);
    bool keep_unsaved_program();
    void drop(const std::filesystem::path& file);
    void post(std::function<void()> work);
    // The console cleared and the file name forgotten (posted).
    void post_clearing();
    // The editor's new text as the saved baseline and the interpreter's
    // text, then the interactive mode without its words (posted).
    void post_program_text(const std::string& text);
    void after_message(bool run_after);
    void speak_next(std::shared_ptr<std::vector<std::string>> errors, bool run_after);

    Dependencies deps_;
    std::shared_ptr<Token> token_ = std::make_shared<Token>();
    DelayedCalls later_;
};

}  // namespace vontra
