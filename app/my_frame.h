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
//
// Threads: the members below are used on the GUI thread unless their
// comment says otherwise. A member that a worker, the command loop or a run
// thread reads is atomic, a Shared<> value or guarded by the named lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/frame.h>

#include "app/full_key_map.h"
#include "app/gui_post.h"
#include "app/mode_controller.h"
#include "app/settings_store.h"
#include "basic/interpreter.h"
#include "console/command_loop.h"
#include "console/console_screen.h"
#include "console/interactive_state.h"
#include "console/run_thread.h"
#include "console/user_input.h"
#include "core/messages.h"
#include "core/shared_value.h"
#include "core/sync.h"
#include "input/braille_input_handler.h"
#include "lang/language_files.h"
#include "platform/speech_engine.h"
#include "speech/program_output.h"
#include "speech/speech_calls.h"
#include "speech/speech_worker.h"

class wxPanel;
class wxTextCtrl;
class wxDialog;
class wxTimer;
class wxMenu;
class wxMenuItem;
class wxActivateEvent;

namespace vontra {

class AudioDevice;
class MemoryMap;
class SoundWorker;
struct SoundPlayingFlag;

class MyFrame : public wxFrame, public SpeechChannelOwner {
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

    // ---- Audio device and the two workers (app/frame_workers.cpp) ----
    // The one audio device of the program, shared by sounds and speech.
    // Opened at construction; without a sound card it works silently.
    std::shared_ptr<AudioDevice> audio_device;
    // The sound worker, sole consumer of sound_queue; started at
    // construction, stopped and joined on close.
    std::unique_ptr<SoundWorker> sound_worker;
    // The speech worker (its thread is `tts_worker_thread`), sole consumer
    // of tts_queue; started at construction, stopped and joined on close.
    std::unique_ptr<SpeechWorker> tts_worker;
    // `is_sound_playing` under `sound_lock`.
    std::shared_ptr<SoundPlayingFlag> sound_playing;
    // Any thread: the speech worker's flags (under its `tts_lock`).
    bool is_in_blocking_speak() const;
    bool tts_critical_section() const;
    bool is_sound_playing() const;
    // The descriptions of the installed voices (empty until the speech
    // worker has listed them).
    std::vector<std::string> available_voices() const;
    // The absmiddle value of a pitch period with the voice pitch in force.
    int _pitch_period_to_absmiddle(int pitch_period) const;
    // The close sequence's end, once the window really closes: halts the
    // sounds, ends the speech worker and the sound worker (joined), saves
    // ram.dat and closes the audio device. Runs once; later calls do
    // nothing. The destructor runs it too.
    void _shutdown_workers();
    // How the speech worker makes its voice object; empty: the program's
    // engine (make_speech_engine). Tests put a recording engine here.
    static std::function<std::unique_ptr<SpeechEngine>(const SpeechEngineOptions&)> speech_engine_factory;

    // ---- Queues, events and locks ----
    std::shared_ptr<SoundQueue> sound_queue;
    std::shared_ptr<TtsQueue> tts_queue;
    // Set: a run may go on; cleared: the run waits before its next chunk.
    EventPtr pause_event;
    // The state of the input line and of the run in progress that the GUI
    // thread, the command loop, INPUT and the run threads share; the members
    // below that bear its names refer into it.
    std::shared_ptr<InteractiveState> interactive_state = std::make_shared<InteractiveState>();
    // A typed line waits in input_result (or a pending input is abandoned).
    EventPtr& input_event = interactive_state->input_event;
    // The start screen is finished; the command loop waits for it once.
    EventPtr startup_done_event;
    // Ends the speech worker; also ends waits for speech on close.
    EventPtr tts_thread_stop_event;
    // Cut what sounds now, speech and sound alike.
    EventPtr tts_interrupt_event = make_event();
    // The last line typed in the input line (for INPUT).
    Shared<std::optional<std::string>>& input_result = interactive_state->input_result;
    // Guards last_key_pressed.
    std::mutex key_buffer_lock;
    // Guards lprint_buffer.
    std::mutex lprint_lock;
    // The emulated 64 KB memory, loaded from ram.dat, shared with the
    // interpreter; saved on close.
    std::shared_ptr<MemoryMap> memory_map;

    // ---- Settings (app/frame_settings.cpp) ----
    // The settings dictionary: read keys with their defaults from any
    // thread (settings.get_bool("voice_enabled", true), ...); to change one,
    // settings.set(key, value) on the GUI thread and then _save_settings().
    SettingsStore settings;
    // The programs folder of this run (from the settings at start-up).
    std::filesystem::path programs_folder;
    // Volume of all sound effects, 0.0 to 1.0; read by the sound worker.
    std::atomic<double> sound_volume_level{1.0};
    // No settings file existed at start.
    bool is_first_run = false;
    // Loads the settings and does the start-up bookkeeping, then applies them.
    void _init_settings();
    // Writes the whole dictionary to settings.json. GUI thread only.
    void _save_settings();
    // Applies the settings to the running program: the sound volume, the
    // interpreter's programs folder, and the voice settings for the speech
    // worker (APPLY_SETTINGS on tts_queue).
    void _apply_settings();

    // ---- Voice choice (speech/frame_voice_choice.cpp) ----
    // The description of an installed voice that speaks `lang_code`, or
    // none when the voice the speech worker starts with already does (or
    // the language has no entry: only cs, en and sk have one).
    std::optional<std::string> _pick_matching_voice_name(const std::string& lang_code);

    // ---- Language data (app/frame_language.cpp) ----
    // Loads pronunciation_map and braille_handler for the current language;
    // warnings go to the GUI thread as notify calls.
    void reload_language_files();
    PronunciationMap pronunciation_map;
    std::unique_ptr<BrailleInputHandler> braille_handler;  // never null once loaded; empty without a table
    std::filesystem::path sounds_directory;

    // ---- Modes and the running program ----
    // Base name of the program file last loaded or saved from the menu.
    std::optional<std::string> current_program_filename;
    bool is_post_update_restart = false;
    // "conversational" (the interactive mode) or "editor".
    Shared<std::string> active_mode{std::string("conversational")};
    Shared<std::string> _mode_before_run{std::string("conversational")};
    std::atomic<bool>& conversational_input_aborted = interactive_state->conversational_input_aborted;
    // "voice" (characters), "sound" or "slova" (words); read by the sound
    // worker. Not stored in the settings.
    Shared<std::string> key_echo_mode{std::string("voice")};
    // "classic", "braille" or "automatic". Not stored in the settings.
    Shared<std::string> keyboard_mode{std::string("classic")};
    std::atomic<bool>& interpreter_is_running = interactive_state->interpreter_is_running;
    std::atomic<bool> close_after_stop{false};
    std::atomic<bool> program_is_paused_by_user{false};
    std::atomic<bool>& inline_input_active = interactive_state->inline_input_active;
    std::atomic<bool>& line_edit_mode = interactive_state->line_edit_mode;
    // Spoken by the command loop before it runs the next typed command.
    Shared<std::optional<std::string>>& _conversational_pre_announce = interactive_state->_conversational_pre_announce;
    // LPRINT output not yet printed, under lprint_lock.
    std::string lprint_buffer;

    // ---- The virtual screen (review mode) ----
    static constexpr int kScreenRows = 24;
    static constexpr int kScreenColumns = 80;
    std::atomic<bool> virtual_screen_active{false};
    // kScreenRows rows of kScreenColumns one-character texts.
    std::vector<std::vector<std::string>> virtual_screen;
    int virtual_cursor_row = 0;
    int virtual_cursor_col = 0;
    bool program_was_paused = false;
    bool input_was_paused_for_vs = false;
    bool vs_pending = false;
    double vs_pending_deadline = 0.0;
    std::unique_ptr<wxTimer> vs_pending_timer;

    // ---- Keyboard and Braille state ----
    std::string last_key_pressed;  // under key_buffer_lock; empty: no key
    std::set<int> pressed_arrows;
    bool space_is_down = false;
    double combo_eval_delay = 0.02;  // seconds before a held combination is evaluated
    std::optional<int> combo_seed_key;
    std::unique_ptr<wxTimer> combo_eval_timer;
    std::optional<FullKeyMapKey> last_combo_signature;
    // Held arrows, Shift and Space to the key byte; never changes.
    FullKeyMap full_key_map;
    std::set<int> active_braille_keys;
    bool braille_chord_processed = false;
    double last_toggle_time = 0;
    double debounce_period = 1.0;
    // Set by the editor when it switches the key echo to words; the sound
    // worker reads and clears it.
    std::shared_ptr<std::atomic<bool>> first_key_after_mode_change = std::make_shared<std::atomic<bool>>(false);
    std::set<int> braille_chord_keys;
    long input_field_sel_from = -1;
    long input_field_sel_to = -1;
    bool _shift_is_down = false;
    std::set<int> _held_action_keys;
    bool arrow_with_space_combo = false;
    std::string word_buffer;

    // ---- Speech calls ----
    // Selects the queued form of _speak_nonblocking_with_done.
    bool force_blocking_first_utterance = true;

    // ---- Editor and program text ----
    bool editor_at_left_boundary = false;
    std::optional<long> selection_start;
    std::optional<long> selection_end;
    long last_selection_from = -1;
    long last_selection_to = -1;
    std::string _search_text;
    std::string _editor_last_saved_text;
    bool _editor_dirty = false;
    std::optional<std::string> _interpreter_last_loaded_text;
    bool _close_prompt_active = false;

    // ---- Widgets ----
    wxPanel* panel = nullptr;
    wxTextCtrl* editor = nullptr;       // the program editor
    wxTextCtrl* output_text = nullptr;  // the console, read-only
    wxTextCtrl* input_field = nullptr;  // commands, INPUT answers, line editing

    // ---- Start screen ----
    wxDialog* _startup_modal_dlg = nullptr;
    bool _startup_dialog_closed_for_update = false;
    std::optional<std::pair<std::string, std::string>> _pending_update_args;  // version, installer address
    std::atomic<bool>& suppress_startup_ready = interactive_state->suppress_startup_ready;
    std::atomic<bool> _first_run_dialog_active{false};
    std::atomic<bool> _post_update_speech_guard{false};

    // ---- Interpreter wiring and start action (app/frame_startup.cpp) ----
    // The one interpreter of the window, built with the window's callbacks.
    std::unique_ptr<VontraInterpreter> interpreter;
    // The constructor's second half: start-up timers, posted start-up work,
    // the interpreter, the event bindings and the start action.
    void _finish_construction();
    // The interpreter's callbacks, each a method of the window.
    InterpreterCallbacks _interpreter_callbacks();
    // KEY$: takes the pending key (empty: none) under key_buffer_lock.
    std::string _get_key_buffer();
    // LPRINT and LLIST: appends to lprint_buffer under lprint_lock.
    void _append_lprint_output(const std::string& text, bool add_newline);
    // SYSTEM and the power strobe: posts the closing of the window.
    void _quit_app_from_interpreter();
    // The start-up timers (one-shot, owned by the window).
    std::unique_ptr<wxTimer> _update_check_timer;
    std::unique_ptr<wxTimer> _analytics_timer;
    // The start-up update check's thread; joined on close.
    std::thread _update_check_thread;

    // ---- Menu bar (app/frame_menu.cpp) ----
    // Builds the menu bar, installs it, binds every command and refreshes.
    void init_menu();
    // Re-checks the radio items (key echo, keyboard type, mode) and enables
    // "Pause program" only while a program runs unpaused and the Editor
    // items only while the editor has the focus. GUI thread only.
    void update_menu_state();
    // Command ids reserved while the bar is built.
    int ID_SAVE_AS = 0, ID_PROGRAM_DB = 0, ID_SETTINGS = 0, ID_SHOW_MENU = 0;
    int ID_CUT = 0, ID_COPY = 0, ID_PASTE = 0, ID_SELECT_ALL = 0, ID_BLOCK_START = 0, ID_BLOCK_END = 0,
        ID_READ_SELECTION = 0, ID_FIND_TEXT = 0, ID_FIND_NEXT = 0, ID_FIND_PREV = 0, ID_GOTO_LINE = 0;
    int ID_MODE_CONVERSATIONAL = 0, ID_MODE_EDITOR = 0, ID_TOGGLE_WINDOW = 0, ID_OPEN_HELP_VOICED = 0;
    wxMenu* echo_menu = nullptr;
    wxMenu* kbd_menu = nullptr;
    wxMenu* editor_menu = nullptr;
    wxMenuItem* echo_voice_item = nullptr;
    wxMenuItem* echo_words_item = nullptr;
    wxMenuItem* echo_sound_item = nullptr;
    wxMenuItem* kbd_classic_item = nullptr;
    wxMenuItem* kbd_braille_item = nullptr;
    wxMenuItem* kbd_auto_item = nullptr;
    wxMenuItem* pause_item = nullptr;
    wxMenuItem* conv_mode_item = nullptr;
    wxMenuItem* editor_mode_item = nullptr;
    // The eleven Editor ids in menu order.
    std::vector<int> editor_item_ids() const;

    // ---- Program output (app/frame_output.cpp) ----
    // Shows one piece of console output and speaks it; returns when it has
    // been spoken or cut. Any thread; the interpreter's output_callback.
    void _display_output(const std::string& text, const DisplayOutputOptions& options = {});
    void _speak_one_segment(const std::string& text_seg, int pitch);
    int _execute_scs_command(char cmd, const std::string& param, int pitch);

    // ---- Speech calls and error boxes (speech/frame_speech.cpp) ----
    // Every call may come from any thread (but show_error_dialog: the GUI
    // thread; from elsewhere it is posted there); they only queue speech,
    // post to the GUI thread and start short-lived waiters.
    //
    // Cuts what is sounding and speaks `text` at once; an empty text says nothing.
    void speak(const std::string& text);
    // Queues `text` behind what is queued, at pitch period `pitch`, without waiting.
    void announce(const std::string& text, int pitch = kNeutralPitchPeriod);
    // Speaks one test sentence with the settings dialog's unsaved voice values.
    void test_voice(const VoiceSettings& settings_data, const std::string& text);
    // Queues `text` at the neutral pitch; `on_done` runs on the GUI thread once it has
    // been spoken or cut (errors it raises are ignored).
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done);
    // Shows `message` in the console and speaks it at the program's pitch;
    // then `callback` runs on the GUI thread and "Ready" (AnnounceAfter::ready),
    // "Interactive mode" (mode) or nothing (none) is spoken. With no callback
    // and AnnounceAfter::none the message is just spoken at once.
    void notify(const std::string& message, std::function<void()> callback = {},
                AnnounceAfter announce_after = AnnounceAfter::ready);
    // The editor's character at the caret, then click 2 once it has been
    // spoken if the caret is still at `current_pos` and nothing cut it.
    void _speak_char_with_click(const std::string& char_to_speak, long current_pos);
    // The flag of the latest character of _speak_char_with_click (null
    // before the first): the editor sets it when it speaks another character.
    std::shared_ptr<std::atomic<bool>> _last_char_interrupted() const;
    // The spoken modal error box (show_accessible_error with this window as
    // its owner); the title defaults to the translation of "Error".
    void show_error_dialog(const std::string& message, std::optional<std::string> title = std::nullopt);
    // The window's speech channels: tts_queue and tts_interrupt_event.
    SpeechChannels speech_channels() const override;

    // What the speech calls read of other parts of the window
    // (app/frame_notices.cpp): the interpreter's pitch (neutral before it
    // exists), and no caret until the editor's part exists (so an editor
    // character gets no click).
    int _current_pitch_period() const;                   // the interpreter's pitch_period
    std::optional<long> _editor_insertion_point() const;  // GUI thread: the editor's caret

    // ---- Console (console/frame_console.cpp) ----
    // GUI thread: appends to output_text, wrapping at 80 characters and
    // keeping the last 24 lines; an empty text does nothing. The system's
    // own messages pass OWN_LINE, so that they never continue a line that
    // program output left open.
    void simple_append(const std::string& text, ConsoleStart start = ConsoleStart::CONTINUE_LINE);
    // A message of the system: simple_append on a line of its own.
    void append_message(const std::string& text) { simple_append(text, ConsoleStart::OWN_LINE); }
    // GUI thread: writes over the console from a 0-based row and column
    // (output after CURSOR); re-syncs the virtual screen while it is open.
    void insert_text_at_position(const std::string& text, int row, int col);
    // Any thread (ERASE, the program loaders): empties the console on the
    // GUI thread. A request made while one is pending is joined to it only
    // when nothing else was posted to the GUI thread in between.
    void _erase_output();
    std::atomic<bool> _erase_pending{false};
    // The number of the post that carries the pending clearing.
    std::atomic<std::uint64_t> _erase_post_number{0};

    // ---- Interactive mode and the command loop (console/frame_command_loop.cpp) ----
    // The prompt step: "Ready" shown and spoken (unless `announce_ready` is
    // false or suppress_startup_ready takes it away once), the input line
    // cleared and, when no run is in progress, focused. GUI thread.
    void _prepare_gui_for_conversational_input(bool announce_ready = true);
    // Back to the interactive mode: menus, the prompt step, then "Interactive
    // mode" when `speak` is true. GUI thread.
    void _reset_to_conversational_mode(bool speak_mode = true);
    // EDIT: speaks the line and puts it into the input line for editing.
    // The command loop's thread.
    void _prepare_gui_for_line_edit(const std::string& line_text);
    // Program menu: "List program" (F2), "Continue" (F4), "Disk directory"
    // (Shift+F4) type their command for the user. GUI thread.
    void on_program_list(wxCommandEvent& event);
    void on_program_cont(wxCommandEvent& event);
    void on_program_dir(wxCommandEvent& event);
    // Enter in the input line: the key click, then the trimmed line goes to
    // INPUT, to the command loop (echoed in the console), or, in line-edit
    // mode, to the command loop as the edited line. GUI thread.
    void _hand_over_input_line();
    // The command loop's thread (`conversational_loop`): started by the
    // start action; ended on close, after the interpreter was asked to stop
    // and before the workers stop, together with the last run's thread.
    void _start_command_loop();
    void _stop_command_loop();
    // The command loop.
    std::unique_ptr<CommandLoop> command_loop;
    // Set by CONT and by a typed GOTO or GOSUB when they start a run
    // thread; the command loop takes it after the command.
    std::atomic<bool> _run_thread_started_by_command{false};

    // ---- Program runs (console/frame_runs.cpp) ----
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
    // The interpreter's set_running_state_callback: hands the report to the
    // GUI thread. Any thread.
    void _set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason = std::nullopt);
    // The running-state report on the GUI thread: the end of a run prints
    // pending LPRINT output, carries out a close asked for during the run,
    // says why the run ended and "Ready", sets the mode, applies the
    // after-run action and gives the window back.
    void _set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason);
    // "Interrupt program" (Shift+F1), "Pause program" (Shift+F2), a key
    // press while paused, "Clear memory". GUI thread.
    void on_interrupt_program(wxCommandEvent& event);
    void on_pause_program();
    void on_resume_program();
    void on_clear_memory(wxCommandEvent& event);
    // A close asked for while a run is under way: the run is stopped and
    // the window closes once it has ended. True when the close must wait.
    bool _defer_close_while_running();
    // The interpreter's clear_program_callback (NEW) and
    // update_editor_callback: the editor follows the program. Any thread.
    void _clear_program_display();
    void _update_editor_display();
    void _update_editor_on_main_thread(const std::string& program_text);
    // The thread of the last run started.
    RunThread interpreter_thread;

    // ---- INPUT (console/frame_user_input.cpp) ----
    // The interpreter's input_callback: asks for the values of `varinfolist`
    // on the run's thread and returns them (fewer when the run stops).
    std::vector<std::string> _get_user_input(const std::optional<std::string>& initial_prompt,
                                             const std::vector<InputVarInfo>& varinfolist);

    // ---- Modes, application menu, help and About (app/frame_modes.cpp) ----
    // The Window menu's mode items: switches to "conversational" or "editor";
    // refused while a program runs.
    void on_set_active_mode(const std::string& mode);
    // F6 (ID_TOGGLE_WINDOW): switches to the other mode.
    void on_toggle_window(wxCommandEvent& event);
    // The window's activation event: the focus goes back to the mode's control.
    void on_activate(wxActivateEvent& event);
    // Speaks "Interactive mode" or "Editor mode".
    void _announce_current_mode();
    // File > "Show menu" (Ctrl+M) and the start screen "menu" (`event` may be null).
    void on_show_app_menu(wxCommandEvent* event = nullptr);
    // Help > "Open help" (Ctrl+F1), "Open help in web browser (unvoiced)", "About".
    void on_open_help_voiced(wxCommandEvent& event);
    void on_open_help(wxCommandEvent& event);
    void on_about(wxCommandEvent& event);
    // The About box itself, once its text has been spoken.
    void _show_about_box(const std::string& text, const std::string& title);

    // ---- Not built yet (app/frame_pending.cpp): each later piece of work
    // moves its method out of that file into its own and gives it its real
    // body. Until then each keeps the window usable. ----
    // Virtual screen: rebuilds its copy of the console. GUI thread.
    void sync_virtual_screen_from_output();
    // Virtual screen: speaks the review cursor's position. GUI thread.
    void _report_cursor_position();
    // LPRINT: prints what lprint_buffer holds. Any thread.
    void _flush_lprint_buffer();
    // Keyboard, Braille and the input line.
    int _get_inp_keyboard_state(int port);
    void on_set_echo_mode(const std::string& mode);
    void on_set_keyboard_type(const std::string& mode);
    void on_char(wxKeyEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void on_input_field_char(wxKeyEvent& event);
    void on_input_field_key_down(wxKeyEvent& event);
    void on_input_field_key_up(wxKeyEvent& event);
    void on_input_field_text(wxCommandEvent& event);
    // Program editor and program files.
    void on_close(wxCloseEvent& event);
    void on_editor_key_down(wxKeyEvent& event);
    void on_editor_char(wxKeyEvent& event);
    void on_editor_key_up(wxKeyEvent& event);
    void on_editor_text(wxCommandEvent& event);
    void _trigger_load_file_dialog();
    void _handle_load_command(const std::string& filename);
    // The editor's program loaded into the interpreter.
    void _sync_program_from_editor();
    void _on_program_saved_from_command(const std::string& filename_path);
    // Speaks the line that holds the caret.
    void _announce_editor_current_line();
    void load_file(wxCommandEvent& event);
    void on_save_program(wxCommandEvent& event);
    void on_save_program_as(wxCommandEvent& event);
    void on_load_file_template(wxCommandEvent& event);
    void on_save_file_template(wxCommandEvent& event);
    void on_cut(wxCommandEvent& event);
    void on_copy(wxCommandEvent& event);
    void on_paste(wxCommandEvent& event);
    void on_select_all(wxCommandEvent& event);
    void on_block_start(wxCommandEvent& event);
    void on_block_end(wxCommandEvent& event);
    void on_read_selection(wxCommandEvent& event);
    void on_find_text(wxCommandEvent& event);
    void on_find_next(wxCommandEvent& event);
    void on_find_prev(wxCommandEvent& event);
    void on_goto_line(wxCommandEvent& event);
    // Settings dialog (Ctrl+P and "Settings...").
    void on_show_settings(wxCommandEvent& event);
    // The spoken application menu and the spoken help browser, each run
    // modally (the menu named in _startup_modal_dlg while it is open).
    void _run_application_menu_dialog();
    void _run_help_topics_dialog();
    // First-start question.
    void _show_first_run_dialog();
    // Program catalog, updates and usage events.
    void on_open_program_database(wxCommandEvent* event = nullptr);
    void on_check_update(wxCommandEvent& event, bool silent = false);
    void _silent_update_check();
    void send_analytics(const std::string& action, const std::string& data);
    void _show_post_update_dialog();
    // The spoken offer of a new version.
    void _show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url);

private:
    SpeechCalls::Dependencies speech_call_dependencies();
    void build_widgets();
    void start_sound_worker();
    void start_speech_worker();

    std::shared_ptr<GuiPost> gui_post_;
    std::unique_ptr<SpeechCalls> speech_calls_;
    std::unique_ptr<ProgramOutput> program_output_;
    // INPUT's collector, made at the first INPUT.
    std::unique_ptr<UserInputCollector> user_input_;
    std::once_flag user_input_made_;
    // Run starts and ends (console/frame_runs.cpp).
    void _start_run_from_command_loop(std::function<void()> body);
    void _start_run_thread(std::function<void()> body);
    void _lock_window_for_run();
    void _enable_run_controls();
    void _reset_run_keyboard_state();
    void _end_run_that_did_not_start(const std::string& message);
    void _unlock_window_after_run();
    ModeController& modes();
    std::unique_ptr<ModeController> modes_;
    bool workers_shut_down_ = false;
};

}  // namespace vontra
