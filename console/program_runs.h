// Program runs and the interactive prompt of the main window: the RUN start
// on the GUI thread, the CONT and jump starts on the command loop's thread,
// the run threads, the running-state reports and the end of a run,
// interrupt, pause, resume and "Clear memory"; the command loop's wiring,
// the prompt step, line editing after EDIT and the Program menu commands
// that type a command; INPUT of a running program.
//
// The window owns one ProgramRuns and forwards the methods of the same
// names to it. The component reaches the console, the printer and the
// speech calls (below it) directly, and the window's state and the steps of
// the subsystems above it (menus, keyboard, editor text, start screens)
// through its Dependencies.
//
// Threads: as each method says. The state that other threads read is
// atomic or lives in the shared interactive state.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basic/interpreter.h"
#include "console/command_loop.h"
#include "console/interactive_state.h"
#include "console/run_thread.h"
#include "console/user_input.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/settings_access.h"
#include "core/shared_value.h"
#include "core/sync.h"

class wxWindow;
class wxTextCtrl;

namespace vontra {

class ConsoleOutput;
class LprintPrinter;
class MemoryMap;
class ProgramOutput;
class SpeechCalls;
class VirtualScreen;

class ProgramRuns {
public:
    struct Dependencies {
        // ---- Hand-off objects of the window ----
        std::shared_ptr<InteractiveState> state;
        std::shared_ptr<TtsQueue> tts_queue;
        std::shared_ptr<SoundQueue> sound_queue;
        EventPtr pause_event;
        EventPtr tts_interrupt_event;
        EventPtr startup_done_event;
        std::shared_ptr<MemoryMap> memory_map;
        PostToGui post_to_gui;
        // The window's one interpreter (built after this component; called
        // only once it exists).
        std::function<VontraInterpreter*()> interpreter;
        const SettingsAccess* settings = nullptr;

        // ---- Controls of the window ----
        wxWindow* window = nullptr;  // the key sink: takes the focus during a run
        wxTextCtrl* editor = nullptr;
        wxTextCtrl* output_text = nullptr;
        wxTextCtrl* input_field = nullptr;

        // ---- Components below (not owned) ----
        ConsoleOutput* console = nullptr;
        LprintPrinter* printer = nullptr;
        VirtualScreen* virtual_screen = nullptr;
        SpeechCalls* speech = nullptr;
        ProgramOutput* output = nullptr;

        // ---- The window's state and steps (GUI thread unless noted) ----
        std::function<std::string()> get_active_mode;  // any thread
        std::function<void(const std::string&)> set_active_mode;
        std::function<void()> update_menu_state;
        // Closes the window (its close event, so that the close sequence runs).
        std::function<void()> close_window;
        // SYSTEM or a power-off from a typed command: posts the closing.
        std::function<void()> quit_app;
        // The start screens an after-run action may open.
        std::function<void()> show_app_menu;
        std::function<void()> open_program_database;
        // The command loop's start: the restart flag and the post-update guard.
        bool is_post_update_restart = false;
        std::function<bool()> post_update_speech_guard;

        // ---- The editor's program text ----
        // The editor text that the interpreter's program was built from.
        std::function<std::optional<std::string>()> interpreter_last_loaded_text;
        std::function<void(const std::string&)> set_interpreter_last_loaded_text;

        // ---- The keyboard of a running program ----
        // Any thread: forgets the pending KEY$ key.
        std::function<void()> clear_pending_key;
        // Forgets the held arrows and Space.
        std::function<void()> reset_held_arrows;
        // Forgets every held key (the end of a run).
        std::function<void()> release_held_keys;
    };

    explicit ProgramRuns(Dependencies deps);
    ~ProgramRuns();
    ProgramRuns(const ProgramRuns&) = delete;
    ProgramRuns& operator=(const ProgramRuns&) = delete;

    // ---- Starts ----
    // "Run program" (F1) and the RUN start, on the GUI thread; `start_line`
    // is the line of RUN n, none for the first line.
    void run_program(std::optional<long long> start_line = std::nullopt);
    // The interpreter's run_program_callback and the catalog's run: hands
    // the RUN start to the GUI thread. Any thread.
    void _trigger_run_from_thread(std::optional<long long> start_line = std::nullopt);
    // The interpreter's continue_program_callback (CONT) and
    // start_from_current_pos_callback (a typed GOTO or GOSUB): start a run
    // thread from the command loop's thread.
    void continue_program();
    void _start_execution_from_current_pos();

    // ---- Running state and the end of a run ----
    // The interpreter's set_running_state_callback: hands the report to the
    // GUI thread. Any thread.
    void _set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason = std::nullopt);
    // The running-state report on the GUI thread: the end of a run prints
    // pending LPRINT output, carries out a close asked for during the run,
    // says why the run ended and "Ready", sets the mode, applies the
    // after-run action and gives the window back.
    void _set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason);

    // ---- Interrupt, pause, resume, clear memory (GUI thread) ----
    // "Interrupt program" (Shift+F1), and RUN while a program runs.
    void on_interrupt_program();
    // "Pause program" (Shift+F2), and a key press while paused.
    void on_pause_program();
    void on_resume_program();
    // "Clear memory".
    void on_clear_memory();
    // A close asked for while a run is under way: the run is stopped and
    // the window closes once it has ended. True when the close must wait.
    bool _defer_close_while_running();

    // ---- The interactive prompt (GUI thread unless noted) ----
    // The prompt step: "Ready" shown and spoken (unless `announce_ready` is
    // false or suppress_startup_ready takes it away once) and, when no run
    // is in progress, the input line focused. It clears nothing: Enter
    // empties the input line when it takes a line (and so must Escape when
    // it cancels line editing), and what the user typed since is kept.
    void _prepare_gui_for_conversational_input(bool announce_ready = true);
    // Back to the interactive mode: menus, the prompt step, then "Interactive
    // mode" when `speak_mode` is true.
    void _reset_to_conversational_mode(bool speak_mode = true);
    // EDIT: speaks the line and puts it into the input line for editing.
    // The command loop's thread.
    void _prepare_gui_for_line_edit(const std::string& line_text);
    // Program menu: "List program" (F2), "Continue" (F4), "Disk directory"
    // (Shift+F4) type their command for the user.
    void on_program_list();
    void on_program_cont();
    void on_program_dir();

    // ---- The command loop ----
    // The command loop's thread (`conversational_loop`): started by the
    // start action; ended on close, after the interpreter was asked to stop
    // and before the workers stop, together with the last run's thread.
    void _start_command_loop();
    void _stop_command_loop();

    // ---- INPUT ----
    // The interpreter's input_callback: asks for the values of `varinfolist`
    // on the run's thread and returns them (fewer when the run stops).
    std::vector<std::string> _get_user_input(const std::optional<std::string>& initial_prompt,
                                             const std::vector<InputVarInfo>& varinfolist);

    // ---- State ----
    // A close was asked for during the run: the end of the run closes.
    std::atomic<bool> close_after_stop{false};
    // "Pause program" holds the run (pause_event cleared).
    std::atomic<bool> program_is_paused_by_user{false};
    // The mode to go back to after the run.
    Shared<std::string> _mode_before_run{std::string("conversational")};
    // Set by CONT and by a typed GOTO or GOSUB when they start a run
    // thread; the command loop takes it after the command.
    std::atomic<bool> _run_thread_started_by_command{false};
    // The thread of the last run started.
    RunThread interpreter_thread;
    // The command loop (none before the start action).
    std::unique_ptr<CommandLoop> command_loop;

private:
    VontraInterpreter& interpreter() const { return *deps_.interpreter(); }
    void _start_run_from_command_loop(std::function<void()> body);
    void _start_run_thread(std::function<void()> body);
    void _lock_window_for_run();
    void _enable_run_controls();
    void _reset_run_keyboard_state();
    void _end_run_that_did_not_start(const std::string& message);
    void _unlock_window_after_run();
    // The editor in the editor mode, else the input line (keeping its caret).
    void focus_field_of_active_mode();
    // A menu command types its command for the user: the echo, what is
    // spoken before it runs, and the line for the command loop.
    void type_command_for_user(const std::string& command, const std::string& pre_announcement);

    Dependencies deps_;
    // A run disabled the controls; its end empties the input line. GUI thread.
    bool run_locked_window_ = false;
    // INPUT's collector, made at the first INPUT.
    std::unique_ptr<UserInputCollector> user_input_;
    std::once_flag user_input_made_;
};

}  // namespace vontra
