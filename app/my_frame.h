// The main window and the hub of the front end. It owns the hand-off
// objects (queues, events), the settings, the language data, the widgets,
// the workers and the interpreter, and one component of each subsystem
// folder, which holds that subsystem's state and its toolkit glue:
//
//   speech/   SpeechCalls, ProgramOutput, the speech and sound workers
//   console/  ConsoleOutput, VirtualScreen, LprintPrinter, ProgramRuns
//   input/    TypingModes, RunKeyboard, InputLine
//   dialogs/  ApplicationDialogs
//   settings/ SettingsController
//   editor/   ProgramEditor, ProgramFiles
//   catalog/  CatalogController, UpdateController, UsageEvents
//   app/      ModeController (the modes, help and About)
//
// The window keeps the methods that the rest of the program (and the
// interpreter's callbacks) know it by as one-line forwards to the
// components; app/frame_<folder>.cpp holds the forwards of a folder and the
// wiring of its components. A component reaches what lies below it by
// include, and what lies above it (other subsystems, the window's state)
// through the Dependencies the window gives it. Where the window names a
// member that a component owns (key_echo_mode, virtual_screen_active, ...),
// it refers into that component's shared state.
//
// Threads: the members below are used on the GUI thread unless their
// comment says otherwise. A member that a worker, the command loop or a run
// thread reads is atomic, a Shared<> value or guarded by the named lock.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/frame.h>

#include "app/mode_controller.h"
#include "app/settings_store.h"
#include "basic/interpreter.h"
#include "catalog/program_database_dialog.h"
#include "console/console_screen.h"
#include "console/interactive_state.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/shared_value.h"
#include "core/sync.h"
#include "dialogs/application_menu_owner.h"
#include "dialogs/field_dialog_parent.h"
#include "dialogs/menu_table.h"
#include "editor/program_text_state.h"
#include "settings/settings_dialog.h"
#include "input/braille_input_handler.h"
#include "input/typing_modes.h"
#include "lang/language_files.h"
#include "platform/speech_engine.h"
#include "speech/program_output.h"
#include "speech/speech_calls.h"

class wxPanel;
class wxTextCtrl;
class wxDialog;
class wxTimer;
class wxMenu;
class wxMenuItem;
class wxActivateEvent;

namespace vontra {

class ApplicationDialogs;
class AudioDevice;
class CatalogController;
class ConsoleOutput;
class InputLine;
class LprintPrinter;
class MemoryMap;
class ProgramEditor;
class ProgramFiles;
class ProgramRuns;
class RunKeyboard;
class SettingsController;
class SoundWorker;
class SpeechWorker;
class UpdateController;
class UsageEvents;
class VirtualScreen;
struct FirstRunQuestionDependencies;
struct SoundPlayingFlag;

class MyFrame : public wxFrame,
                public SpeechChannelOwner,
                public ApplicationMenuOwner,
                public FieldDialogParent,
                public CatalogDialogParent,
                public SettingsDialogParent {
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

    // ---- The components (each built once, at its place in the construction) ----
    ConsoleOutput& console_output() { return *console_output_; }
    VirtualScreen& virtual_screen_view() { return *virtual_screen_; }
    LprintPrinter& lprint_printer() { return *lprint_printer_; }
    ProgramRuns& program_runs() { return *program_runs_; }
    TypingModes& typing_modes() { return *typing_modes_; }
    RunKeyboard& run_keyboard() { return *run_keyboard_; }
    InputLine& input_line() { return *input_line_; }
    ApplicationDialogs& application_dialogs() { return *application_dialogs_; }
    SettingsController& settings_controller() { return *settings_controller_; }
    ProgramEditor& program_editor() { return *program_editor_; }
    ProgramFiles& program_files() { return *program_files_; }
    CatalogController& catalog_controller() { return *catalog_controller_; }
    UpdateController& update_controller() { return *update_controller_; }
    UsageEvents& usage_events() { return *usage_events_; }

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
    // sounds, saves ram.dat, ends the speech worker and the sound worker
    // (joined) and closes the audio device. Runs once; later calls do
    // nothing. The destructor runs it too. With `speak_memory_error` a
    // ram.dat that cannot be written is told in the spoken error box, while
    // speech still works, before the shutdown goes on.
    void _shutdown_workers(bool speak_memory_error = false);
    // The window closes now: the shutdown above with its spoken memory
    // error, then the window destroyed. GUI thread.
    void _close_window_now();
    // How the speech worker makes its voice object; empty: the program's
    // engine (make_speech_engine). Tests put a recording engine here.
    static std::function<std::unique_ptr<SpeechEngine>(const SpeechEngineOptions&)> speech_engine_factory;

    // ---- Queues, events and the shared state of the subsystems ----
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
    // The emulated 64 KB memory, loaded from ram.dat, shared with the
    // interpreter; saved on close.
    std::shared_ptr<MemoryMap> memory_map;
    // The keyboard type and the key echo (input/typing_modes.h).
    std::shared_ptr<TypingState> typing_state = std::make_shared<TypingState>();
    // The program's text state (editor/program_text_state.h).
    std::shared_ptr<ProgramTextState> program_text = std::make_shared<ProgramTextState>();

    // ---- Settings (app/frame_settings.cpp) ----
    // The settings dictionary: read keys with their defaults from any
    // thread (settings.get_bool("voice_enabled", true), ...); to change one,
    // settings.set(key, value) on the GUI thread and then _save_settings().
    SettingsStore settings;
    // The programs folder of the program list, the save dialogs and LOAD
    // (from the settings at start-up and after the settings dialog's OK).
    std::filesystem::path programs_folder;
    // Volume of all sound effects, 0.0 to 1.0; read by the sound worker.
    std::atomic<double> sound_volume_level{1.0};
    // No settings file existed at start.
    bool is_first_run = false;
    // Loads the settings and does the start-up bookkeeping, then applies them.
    void _init_settings();
    // Writes the whole dictionary to settings.json. GUI thread only. False
    // when the write failed (reported in the spoken error box).
    bool _save_settings();
    // Applies the settings to the running program (settings/).
    void _apply_settings();
    // Settings dialog (Ctrl+P and "Settings...").
    void on_show_settings(wxCommandEvent& event);

    // ---- Voice choice (app/frame_voice_choice.cpp) ----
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
    std::optional<std::string>& current_program_filename = program_text->current_program_filename;
    bool is_post_update_restart = false;
    // "conversational" (the interactive mode) or "editor".
    Shared<std::string> active_mode{std::string("conversational")};
    std::atomic<bool>& conversational_input_aborted = interactive_state->conversational_input_aborted;
    // "voice" (characters), "sound" or "slova" (words); read by the sound
    // worker. Not stored in the settings.
    Shared<std::string>& key_echo_mode = typing_state->key_echo_mode;
    // "classic", "braille" or "automatic". Not stored in the settings.
    Shared<std::string>& keyboard_mode = typing_state->keyboard_mode;
    std::atomic<bool>& interpreter_is_running = interactive_state->interpreter_is_running;
    std::atomic<bool>& inline_input_active = interactive_state->inline_input_active;
    std::atomic<bool>& line_edit_mode = interactive_state->line_edit_mode;
    // The virtual screen (review mode) is open.
    std::atomic<bool>& virtual_screen_active = interactive_state->virtual_screen_active;
    // Spoken by the command loop before it runs the next typed command.
    Shared<std::optional<std::string>>& _conversational_pre_announce = interactive_state->_conversational_pre_announce;
    // Set by the editor when it switches the key echo to words; the sound
    // worker reads and clears it.
    std::shared_ptr<std::atomic<bool>> first_key_after_mode_change = std::make_shared<std::atomic<bool>>(false);

    // ---- Speech calls ----
    // Selects the queued form of _speak_nonblocking_with_done.
    bool force_blocking_first_utterance = true;

    // ---- Widgets ----
    wxPanel* panel = nullptr;
    wxTextCtrl* editor = nullptr;       // the program editor
    wxTextCtrl* output_text = nullptr;  // the console, read-only
    wxTextCtrl* input_field = nullptr;  // commands, INPUT answers, line editing
    // Takes the focus while a run holds the three controls disabled; the
    // running program's keys go from it to the run keyboard (input/key_sink.h).
    wxWindow* key_sink = nullptr;

    // ---- Start screen ----
    wxDialog* _startup_modal_dlg = nullptr;
    bool _startup_dialog_closed_for_update = false;
    std::optional<std::pair<std::string, std::string>> _pending_update_args;  // version, installer address
    // Takes the update that waits to be offered (none when none waits).
    std::optional<PendingUpdate> _take_pending_update();
    std::atomic<bool>& suppress_startup_ready = interactive_state->suppress_startup_ready;
    std::atomic<bool> _first_run_dialog_active{false};
    std::atomic<bool> _post_update_speech_guard{false};
    // The first-start question (app/frame_first_run.cpp).
    void _show_first_run_dialog();
    // What the question uses of the window (tests replace parts of it).
    FirstRunQuestionDependencies first_run_question_dependencies();

    // ---- Interpreter wiring and start action (app/frame_startup.cpp) ----
    // The one interpreter of the window, built with the window's callbacks.
    std::unique_ptr<VontraInterpreter> interpreter;
    // The constructor's second half: start-up timers, posted start-up work,
    // the interpreter, the event bindings and the start action.
    void _finish_construction();
    // The interpreter's callbacks, each a method of the window.
    InterpreterCallbacks _interpreter_callbacks();
    // SYSTEM and the power strobe: posts the closing of the window.
    void _quit_app_from_interpreter();
    // The start-up timers (one-shot, owned by the window).
    std::unique_ptr<wxTimer> _update_check_timer;
    std::unique_ptr<wxTimer> _analytics_timer;
    // The start-up update check's thread; joined on close.
    std::thread _update_check_thread;

    // ---- Menu bar (app/frame_menu.cpp) ----
    // Builds the menu bar from menu_table, installs it, binds every command
    // and refreshes.
    void init_menu();
    // The bar's items: label, shortcut, help text, kind and action of each.
    MenuTable menu_table;
    // Re-checks the radio items (key echo, keyboard type, mode) and enables
    // "Pause program" only while a program runs unpaused and the Editor
    // items only while the editor has the focus. GUI thread only.
    void update_menu_state();
    // Command ids reserved while the bar is built.
    int ID_SAVE_AS = 0, ID_PROGRAM_DB = 0, ID_SETTINGS = 0, ID_SHOW_MENU = 0;
    int ID_CUT = 0, ID_COPY = 0, ID_PASTE = 0, ID_SELECT_ALL = 0, ID_BLOCK_START = 0, ID_BLOCK_END = 0,
        ID_READ_SELECTION = 0, ID_FIND_TEXT = 0, ID_FIND_NEXT = 0, ID_FIND_PREV = 0, ID_GOTO_LINE = 0;
    int ID_MODE_CONVERSATIONAL = 0, ID_MODE_EDITOR = 0, ID_TOGGLE_WINDOW = 0, ID_OPEN_HELP_VOICED = 0;
    // "Open help in web browser (unvoiced)": an id of its own, since GTK
    // gives the stock help id the shortcut F1, which is "Run program"'s.
    int ID_OPEN_HELP_WEB = 0;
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

    // ---- Program output (app/frame_speech.cpp) ----
    // Shows one piece of console output and speaks it; returns when it has
    // been spoken or cut. Any thread; the interpreter's output_callback.
    void _display_output(const std::string& text, const DisplayOutputOptions& options = {});
    void _speak_one_segment(const std::string& text_seg, int pitch);
    int _execute_scs_command(char cmd, const std::string& param, int pitch);

    // ---- Speech calls and error boxes (app/frame_speech.cpp) ----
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
    // `spoken_message`, when given, is read out in the message's place. A box
    // asked for while the speech worker does not run yet (the settings and
    // the memory file are read before it starts) is held and shown once it
    // runs, so that it is heard.
    void show_error_dialog(const std::string& message, std::optional<std::string> title = std::nullopt,
                           std::optional<std::string> spoken_message = std::nullopt);
    // The window's speech channels: tts_queue and tts_interrupt_event.
    SpeechChannels speech_channels() const override;
    // What the speech calls read of the program and the editor: the
    // interpreter's pitch (neutral before it exists) and the editor's caret.
    int _current_pitch_period() const;
    std::optional<long> _editor_insertion_point() const;  // GUI thread

    // ---- Console, virtual screen and LPRINT (console/, app/frame_console.cpp) ----
    // GUI thread: appends to output_text, wrapping at 80 characters and
    // keeping the last 24 lines; an empty text does nothing. The system's
    // own messages pass OWN_LINE.
    void simple_append(const std::string& text, ConsoleStart start = ConsoleStart::CONTINUE_LINE);
    // A message of the system: simple_append on a line of its own.
    void append_message(const std::string& text) { simple_append(text, ConsoleStart::OWN_LINE); }
    // GUI thread: writes over the console from a 0-based row and column.
    void insert_text_at_position(const std::string& text, int row, int col);
    // Any thread (ERASE, the program loaders): empties the console on the GUI thread.
    void _erase_output();
    // Virtual screen (console/virtual_screen.h): opens and closes the
    // review, rebuilds its copy of the console, speaks and moves the review
    // cursor. GUI thread.
    void _enter_virtual_screen();
    void _exit_virtual_screen();
    void sync_virtual_screen_from_output();
    void _speak_current_line();
    void _speak_current_word();
    void _speak_current_char();
    void _report_cursor_position();
    void _move_virtual_cursor_char(int delta);
    void _move_virtual_cursor_line(int delta);
    void _move_virtual_cursor_word(int delta);
    // LPRINT and LLIST: appends to the printer buffer. Any thread.
    void _append_lprint_output(const std::string& text, bool add_newline);
    // LPRINT: prints what the buffer holds. Any thread.
    void _flush_lprint_buffer();

    // ---- Interactive mode and the command loop (console/, app/frame_console.cpp) ----
    void _prepare_gui_for_conversational_input(bool announce_ready = true);
    void _reset_to_conversational_mode(bool speak_mode = true);
    void _prepare_gui_for_line_edit(const std::string& line_text);
    // Program menu: "List program" (F2), "Continue" (F4), "Disk directory" (Shift+F4).
    void on_program_list(wxCommandEvent& event);
    void on_program_cont(wxCommandEvent& event);
    void on_program_dir(wxCommandEvent& event);
    void _start_command_loop();
    void _stop_command_loop();

    // ---- Program runs and INPUT (console/, app/frame_console.cpp) ----
    // "Run program" (F1) and the RUN start; `start_line` none: the first line.
    void run_program(std::optional<long long> start_line = std::nullopt);
    void _trigger_run_from_thread(std::optional<long long> start_line = std::nullopt);
    void continue_program();
    void _start_execution_from_current_pos();
    void _set_interpreter_running_state(bool is_running, const std::optional<std::string>& reason = std::nullopt);
    void _set_interpreter_running_state_on_main_thread(bool state, const std::optional<std::string>& reason);
    // "Interrupt program" (Shift+F1), "Pause program" (Shift+F2), a key
    // press while paused, "Clear memory".
    void on_interrupt_program(wxCommandEvent& event);
    void on_pause_program();
    void on_resume_program();
    void on_clear_memory(wxCommandEvent& event);
    bool _defer_close_while_running();
    std::vector<std::string> _get_user_input(const std::optional<std::string>& initial_prompt,
                                             const std::vector<InputVarInfo>& varinfolist);

    // ---- Keyboard, Braille and the input line (input/, app/frame_input.cpp) ----
    void on_set_echo_mode(const std::string& mode);
    void on_set_keyboard_type(const std::string& mode);
    void toggle_braille_keyboard();
    void toggle_key_echo();
    bool _is_braille_currently_active() const;
    void _process_char_echo(char32_t ch);
    void _speak_character(char32_t ch);
    void _play_char_type_sound(char32_t ch);
    void _update_word_buffer(char32_t ch);
    void _trigger_word_speak();
    void _announce_word_input_field();
    void _handle_input_field_selection_change();
    void on_char(wxKeyEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    // KEY$: takes the pending key (empty: none). Any thread.
    std::string _get_key_buffer();
    int _get_inp_keyboard_state(int port);
    void on_input_field_char(wxKeyEvent& event);
    void on_input_field_key_down(wxKeyEvent& event);
    void on_input_field_key_up(wxKeyEvent& event);
    void on_input_field_text(wxCommandEvent& event);
    void _hand_over_input_line();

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
    // The spoken application menu and help browser (dialogs/, app/frame_dialogs.cpp).
    void _run_application_menu_dialog();
    void _run_help_topics_dialog();
    // What the spoken application menu needs of the window: its queues, the
    // sounds folder and the audio device.
    Services application_menu_services() const override;
    // What the single-field dialogs opened on this window use of it: every member.
    FieldDialogParentMembers field_dialog_members() override;
    // The settings dialog's folder picker plays the window's cue sounds.
    std::shared_ptr<SoundQueue> dialog_sound_queue() const override { return sound_queue; }

    // ---- Program editor and program files (editor/, app/frame_editor.cpp) ----
    void on_close(wxCloseEvent& event);
    void on_editor_key_down(wxKeyEvent& event);
    void on_editor_char(wxKeyEvent& event);
    void on_editor_key_up(wxKeyEvent& event);
    void on_editor_text(wxCommandEvent& event);
    void _trigger_load_file_dialog();
    void _handle_load_command(const std::string& filename);
    void _sync_program_from_editor();
    void _mark_editor_saved_state();
    void _load_parsed_bas_into_interpreter(const std::vector<VontraBasicLine>& lines);
    void _on_program_saved_from_command(const std::string& filename_path);
    void _clear_program_display();
    void _update_editor_display();
    void _update_editor_on_main_thread(const std::string& program_text);
    void _announce_editor_current_line();
    void _announce_editor_char_at_cursor();
    void _announce_editor_word_at_cursor();
    void _handle_editor_selection_change();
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

    // ---- Program catalog, updates and usage events (catalog/, app/frame_catalog.cpp) ----
    void on_open_program_database(wxCommandEvent* event = nullptr);
    void on_check_update(wxCommandEvent& event, bool silent = false);
    void _silent_update_check();
    // A find of the start-up check: offered now, or once the start screen
    // or the first-start question lets it.
    void _on_startup_update_found(const std::string& candidate_version, const std::string& installer_url);
    void send_analytics(const std::string& action, const std::string& data);
    void _show_post_update_dialog();
    // The spoken offer of a new version.
    void _show_new_version_dialog(const std::string& candidate_version, const std::string& installer_url);
    // What the catalog dialog uses of the window: the settings and their saving.
    CatalogDialogParentMembers catalog_dialog_members() override;

private:
    void build_widgets();
    void start_sound_worker();
    void start_speech_worker();
    // Each component made with the window's dependencies (app/frame_<folder>.cpp).
    SpeechCalls::Dependencies speech_call_dependencies();
    void make_console_components();
    void make_virtual_screen();
    void make_program_runs();
    void make_typing_modes();
    void make_run_keyboard();
    void make_input_components();
    void make_editor_components();
    void make_dialog_components();
    void make_settings_controller();
    void make_catalog_components();
    ModeController& modes();
    // The menu bar's table with the window's actions, and one menu of it
    // appended and bound.
    MenuTable build_menu_table();
    wxMenu* append_menu_items(const std::vector<MenuItemSpec>& items);
    // The window's accelerator table: F6 and every shortcut of the bar.
    void install_window_accelerators();
    // The error boxes held until the speech worker runs, shown in order.
    struct HeldErrorBox {
        std::string message;
        std::optional<std::string> title, spoken_message;
    };
    std::vector<HeldErrorBox> held_error_boxes_;
    void show_held_error_boxes();

    std::shared_ptr<GuiPost> gui_post_;
    std::unique_ptr<SpeechCalls> speech_calls_;
    std::unique_ptr<ProgramOutput> program_output_;
    std::unique_ptr<ConsoleOutput> console_output_;
    std::unique_ptr<VirtualScreen> virtual_screen_;
    std::unique_ptr<LprintPrinter> lprint_printer_;
    std::unique_ptr<ProgramRuns> program_runs_;
    std::unique_ptr<TypingModes> typing_modes_;
    std::unique_ptr<RunKeyboard> run_keyboard_;
    std::unique_ptr<InputLine> input_line_;
    std::unique_ptr<ApplicationDialogs> application_dialogs_;
    std::unique_ptr<SettingsController> settings_controller_;
    std::unique_ptr<ProgramEditor> program_editor_;
    std::unique_ptr<ProgramFiles> program_files_;
    std::unique_ptr<CatalogController> catalog_controller_;
    std::unique_ptr<UpdateController> update_controller_;
    std::unique_ptr<UsageEvents> usage_events_;
    std::unique_ptr<ModeController> modes_;
    bool workers_shut_down_ = false;
};

}  // namespace vontra
