// The program's files and its hand-over: the editor's text handed to the
// interpreter and back, the modified flag, opening and loading programs
// (File > Open program, LOAD, DIR, Shift+F5), saving them (Save, Save as,
// the SAVE statement, F5), and closing the window with its save prompt.
// The window owns one ProgramFiles and forwards these methods to it; the
// interpreter's callbacks of the program text come here too.
//
// Programs are read on loader threads, one load at a time; a loader hands
// every change of the editor and the window to the GUI thread in order and
// resets and loads the interpreter itself, never while a typed command uses
// it. Loads are refused while a program runs.
//
// Saves run on the GUI thread and replace the file in one step (a failed
// write leaves the old file whole); Save writes back to the file the
// program came from. Saves are refused while a program runs.
//
// Closing the window stops a run first and closes once it has ended; a
// modified program is offered for saving in a spoken Yes/No/Cancel prompt
// (the same prompt serves whoever would otherwise drop the program); then
// the window shuts down. GUI thread unless noted.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/gui_post.h"
#include "core/messages.h"
#include "console/delayed_calls.h"
#include "core/sync.h"
#include "editor/program_text_state.h"

class wxCloseEvent;
class wxCommandEvent;
class wxTextCtrl;
class wxWindow;

namespace vontra {

class ProgramRuns;
class SpeechCalls;
class VontraInterpreter;
struct InteractiveState;

class ProgramFiles {
public:
    struct Dependencies {
        wxTextCtrl* editor = nullptr;
        std::shared_ptr<ProgramTextState> program_text;
        PostToGui post_to_gui;
        // The window's interpreter (called only once it exists).
        std::function<VontraInterpreter*()> interpreter;
        // A close during a run is left to the run's end.
        ProgramRuns* runs = nullptr;
        // Notices (any thread).
        SpeechCalls* speech = nullptr;

        // ---- For opening and loading ----
        // The parent of the dialogs and the input line, which the loads focus.
        wxWindow* window = nullptr;
        wxTextCtrl* input_field = nullptr;
        // The running state, the virtual screen and the lock a typed command
        // holds on the interpreter.
        std::shared_ptr<InteractiveState> state;
        // The program list's speech.
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        std::shared_ptr<SoundQueue> sound_queue;
        // The programs folder now (it changes with the settings).
        std::function<std::filesystem::path()> programs_folder;
        std::function<std::string()> get_active_mode;  // any thread
        // GUI thread: back to the interactive mode ("Interactive mode"
        // spoken when true).
        std::function<void(bool speak_mode)> reset_to_conversational_mode;
        // Any thread: empties the console.
        std::function<void()> erase_output;
        // A loader thread: shows a console line and speaks it, returning
        // once it has been spoken.
        std::function<void(const std::string&)> display_output;
        // GUI thread: the spoken error box.
        std::function<void(const std::string&)> show_error_dialog;

        // ---- For saving ----
        // GUI thread: "Interactive mode" or "Editor mode".
        std::function<void()> announce_current_mode;

        // ---- For closing ----
        // The speech critical section: purges wait and interruptions are
        // dropped while it is open.
        std::function<void()> tts_begin_critical;
        std::function<void()> tts_end_critical;
        // The shutdown: sounds halted, ram.dat saved (a failure spoken),
        // the workers ended, the audio device closed, the window destroyed.
        std::function<void()> close_window_now;
    };

    explicit ProgramFiles(Dependencies deps);
    ~ProgramFiles();
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    // The window's close event (also Exit, Alt+F4, SYSTEM): during a run
    // the run is stopped and the close left to its end; a program that is
    // modified and not blank is offered for saving first (Yes saves, and
    // the window stays when it is still modified; No closes; Cancel goes
    // back to the interactive mode); then the shutdown. A close asked for
    // while the prompt or its save is open is refused: the answer decides.
    void on_close(wxCloseEvent& event);

    // The spoken save prompt: `question` and the key hint spoken (waited
    // for at most 2 s, Ctrl cutting it), then the box "Save changes" with
    // Yes (the default, focused whenever the box is shown or activated),
    // No and Cancel; Enter answers Yes, Escape Cancel, Y and N their
    // buttons. The answer cuts what is left of the question. Returns
    // wxID_YES, wxID_NO or wxID_CANCEL.
    int ask_to_save_modified_program(const std::string& question);
    // The close's prompt: "... before exiting?".
    int _prompt_save_modified_program_on_close();

    // The window is closing: a hand-over that waits for the editor's text
    // gives up (and loads nothing), nothing waits on the GUI thread any
    // more, and a load under way stops at its next step; waits (at most
    // `loaders_limit`) for the loader threads to end. Any thread; later
    // calls only wait.
    void close(std::chrono::milliseconds loaders_limit = std::chrono::milliseconds(2000));

    // ---- The modified flag ----
    // The editor's EVT_TEXT: the flag recomputed against the saved
    // baseline; the event goes on.
    void on_editor_text(wxCommandEvent& event);
    // The editor's text becomes the saved baseline, the flag false. Silent.
    void _mark_editor_saved_state();

    // ---- Hand-over ----
    // The editor's program (its lines numbered 0 or more) loaded into the
    // interpreter after a reset; also the interpreter's
    // sync_program_from_editor_callback. Any thread: elsewhere than on the
    // GUI thread, the GUI thread reads the text and this thread parses and
    // loads it, returning once the interpreter holds it. Failures are
    // spoken ("Critical error in sync_program_from_editor: %s").
    void _sync_program_from_editor();
    // The records of a .bas file into the interpreter as they were read
    // (their file bytes kept): reset, then load when there are any. A load
    // failure reaches the caller. The caller's thread.
    void _load_parsed_bas_into_interpreter(const std::vector<VontraBasicLine>& lines);
    // The interpreter's clear_program_callback (NEW): the editor is emptied
    // and the program counts as new, unnamed and saved. Any thread.
    void _clear_program_display();
    // The interpreter's update_editor_callback: the editor follows the
    // program. Any thread.
    void _update_editor_display();
    void _update_editor_on_main_thread(const std::string& program_text);
    // The interpreter's program_saved_callback (after SAVE "name").
    void _on_program_saved_from_command(const std::string& filename_path);

    // ---- Opening and loading ----
    // File > Open program (Ctrl+O): the spoken list of saved programs
    // ("List of saved programs", then its first name); the chosen .bas or
    // .txt file is loaded, anything else returns to the interactive mode.
    void load_file();
    // The interpreter's open_file_dialog_callback (LOAD ?, DIR): posts
    // load_file. Any thread.
    void _trigger_load_file_dialog();
    // The interpreter's load_file_callback (LOAD "name"): posts the search.
    // Any thread.
    void _handle_load_command(const std::string& filename);
    // The file LOAD "name" means, inside the programs folder: with an
    // extension the name itself, else name.bas, then name.txt; .bas is read
    // as tokenised, any other as text. A name that leads out of the folder
    // is refused, one that names nothing is "not found".
    void _handle_load_command_on_main_thread(const std::string& filename);
    // The loader threads' bodies (`path` the full path).
    void _load_text_program_in_background(const std::filesystem::path& path);
    void _load_program_in_background(const std::filesystem::path& path);
    // Program > Load file (Shift+F5) and Save file (F5): type the command.
    void on_load_file_template();
    void on_save_file_template();

    // ---- Saving ----
    // File > Save program (Ctrl+S): back to the current program's file, or
    // Save as when it has none. Returns once the save has finished or been
    // cancelled; "Program saved to '%s'." and the mode follow 50 ms later.
    void on_save_program();
    // File > Save program as (Ctrl+Shift+S): the name asked for in the save
    // dialog; the program takes the file's name only once it is written.
    void on_save_program_as();
    // Writes the editor's program to `path`: ".txt" (any case) as the
    // editor's text, every other extension tokenised. True when written:
    // the editor then counts as saved. Every failure is reported here and
    // leaves the modified flag and the saved baseline as they were.
    bool _save_program_to_path(const std::filesystem::path& path);

    // The spoken save prompt of the close (or the save after its Yes) is open.
    bool _close_prompt_active = false;

private:
    struct TextWaits;
    struct Loaders;
    // A load is refused (and said to be) while a program runs.
    bool refuse_load_while_running();
    // The same for a save.
    bool refuse_save_while_running();
    // The tokenised save's data: the interpreter's program, rebuilt from
    // `text` when that is not the text it was built from; none (reported)
    // when the editor holds no numbered line. Throws what the rebuild and
    // the serialisation throw.
    std::optional<std::string> tokenised_program(const std::string& text);
    // "Program saved to '%s'." 50 ms from now, then the mode.
    void confirm_saved_later();
    bool program_is_running() const;
    // Starts a loader thread for `path`, tokenised or as text.
    void start_loader(std::filesystem::path path, bool tokenised);
    // A loader thread: the interpreter reset and loaded with `lines`, while
    // no typed command uses it; false when a run has started meanwhile.
    // The template of Shift+F5 and F5 in the focused input line, the caret
    // between its quotes (at 6), after `prompt`; only in the interactive
    // mode, with no run and no virtual screen.
    void type_into_input_line(const std::string& prompt, const std::string& command);
    bool load_interpreter_from_loader(const std::vector<VontraBasicLine>& lines);
    // A loader thread: the loaded text into the editor as its saved
    // baseline, the file becoming the current program (one GUI step).
    void post_loaded_text(const std::filesystem::path& path, const std::string& text,
                          std::optional<std::string> interpreter_text);
    // GUI thread: the editor's text for the interpreter; the interpreter's
    // program is no longer known to match a text the window recorded.
    std::string take_editor_text_for_interpreter();
    // Another thread: the same through the GUI thread; none when the window
    // closes first.
    std::optional<std::string> editor_text_from_gui_thread();

    // What the modified flag knows of the baseline without reading it
    // again: a copy to notice a new baseline by, its length in characters,
    // whether it is blank and (made when first needed) its wx form.
    struct BaselineFacts {
        std::string text;
        long length = 0;
        bool blank = true;
        std::optional<wxString> wide;
    };
    const BaselineFacts& baseline_facts();

    Dependencies deps_;
    // The confirmations of saves, dropped with the window.
    DelayedCalls later_;
    std::shared_ptr<TextWaits> waits_;
    std::shared_ptr<Loaders> loaders_;
    BaselineFacts baseline_;
    // The shutdown has begun: later close requests are refused.
    bool shutting_down_ = false;
};

}  // namespace vontra
