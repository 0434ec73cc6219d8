// Construction of the main window, in the order that later steps rely on:
// the settings load queues the voice settings before the speech worker
// starts, the language loader replaces the defaults, the accelerators need
// the menu's command ids. Each component is made at the place of its state
// in that order; those that work on the controls come once the controls
// exist, the runs' and the editor's once the interpreter's callers do.
#include "app/my_frame.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/startup.h"
#include "basic/memory_map.h"
#include "catalog/catalog_controller.h"
#include "catalog/update_controller.h"
#include "catalog/usage_events.h"
#include "console/console_output.h"
#include "console/lprint_printer.h"
#include "console/program_runs.h"
#include "console/virtual_screen.h"
#include "core/app_version.h"
#include "core/user_folder.h"
#include "dialogs/application_dialogs.h"
#include "editor/program_editor.h"
#include "editor/program_files.h"
#include "input/input_line.h"
#include "input/key_sink.h"
#include "input/run_keyboard.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "platform/audio_device.h"
#include "platform/speech_engine.h"
#include "settings/settings_controller.h"
#include "speech/pitch_markup.h"
#include "speech/sound_worker.h"
#include "speech/speech_worker.h"

namespace vontra {
namespace {

SettingsStore::Options settings_options(MyFrame* frame) {
    SettingsStore::Options o;
    o.config_dir = [] { return std::filesystem::path(get_base_config_dir()); };
    o.documents_dir = [] {
        return std::filesystem::path(wxStandardPaths::Get().GetDocumentsDir().utf8_string());
    };
    o.app_version = APP_VERSION;
    o.pick_matching_voice_name = [frame](const std::string& code) { return frame->_pick_matching_voice_name(code); };
    o.show_error_dialog = [frame](const std::string& message, const std::optional<std::string>& spoken) {
        frame->show_error_dialog(message, std::nullopt, spoken);
    };
    return o;
}

}  // namespace

MyFrame::MyFrame(wxWindow* parent, const wxString& title, bool is_post_update_restart_)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600)),
      settings(settings_options(this)),
      gui_post_(std::make_shared<GuiPost>(this)) {
    // First, while no other thread of the program runs: espeak-ng's
    // start-up sets the process's locale, which the workers and the
    // toolkit read.
    prepare_speech_engine();
    enter_program_folder();
    current_program_filename.reset();

    // Without a sound card the device runs silently with the real lengths;
    // the user is told, and the program goes on.
    audio_device = std::make_shared<AudioDevice>();
    if (!audio_device->open()) {
        const std::string reason = audio_device->open_error();
        post_to_gui([this, reason] { notify(_f("The sound device could not be opened: %s", reason)); });
    }

    is_post_update_restart = is_post_update_restart_;
    sound_queue = std::make_shared<SoundQueue>();
    tts_queue = std::make_shared<TtsQueue>();
    // The speech calls and the console exist from here on: the settings
    // load may already report through them (its messages wait in tts_queue
    // for the worker, its notices go to standard error until the console
    // control exists).
    speech_calls_ = std::make_unique<SpeechCalls>(speech_call_dependencies());
    make_console_components();
    sound_volume_level = 1.0;
    // The voice settings wait in tts_queue until the speech worker starts.
    make_settings_controller();
    _init_settings();
    is_first_run = settings.is_first_run;

    active_mode = std::string("conversational");
    conversational_input_aborted = false;
    key_echo_mode = std::string("voice");
    keyboard_mode = std::string("classic");

    // The 24 x 80 virtual screen, closed; the run it holds goes on while
    // pause_event is set.
    pause_event = make_event(true);
    make_virtual_screen();
    tts_thread_stop_event = make_event();
    sound_playing = std::make_shared<SoundPlayingFlag>();
    // The worker plays from the Sounds folder beside the program; the
    // folder is fixed, so it is known before the worker starts.
    sounds_directory = get_app_path("Sounds");
    start_sound_worker();

    memory_map = std::make_shared<MemoryMap>();
    memory_map->notify = [poster = gui_poster(), this](const std::string& message) {
        poster([this, message] { notify(message); });
    };
    // A memory file that could not be used whole is reported as an
    // unreadable settings file is: in the spoken error box.
    if (const auto& problem = memory_map->load_problem()) show_error_dialog(*problem);

    interpreter_is_running = false;

    input_event = make_event();
    startup_done_event = make_event();
    _startup_modal_dlg = nullptr;
    _startup_dialog_closed_for_update = false;
    _pending_update_args.reset();
    input_result = std::nullopt;

    reload_language_files();

    inline_input_active = false;
    _conversational_pre_announce = std::nullopt;
    // The LPRINT buffer, empty.
    lprint_printer_ = std::make_unique<LprintPrinter>(LprintPrinter::Dependencies{
        .post_to_gui = gui_poster(), .settings = &settings, .speech = speech_calls_.get()});
    // The toggles' time stamp and the echo's word, both fresh.
    make_typing_modes();
    // The keyboard of a running program: no key pending or held, and the
    // arrow-key table.
    make_run_keyboard();
    *first_key_after_mode_change = false;

    // It finds the voice settings of the settings load waiting and handles
    // them first; then the error boxes of the loads can be heard.
    start_speech_worker();
    show_held_error_boxes();

    ProgramOutput::Dependencies out;
    out.tts_queue = tts_queue;
    out.sound_queue = sound_queue;
    out.flush_lprint_buffer = [this] { _flush_lprint_buffer(); };
    out.simple_append = [this](const std::string& text) { post_to_gui([this, text] { simple_append(text); }); };
    out.append_message = [this](const std::string& text) { post_to_gui([this, text] { append_message(text); }); };
    out.insert_text_at_position = [this](const std::string& text, int row, int col) {
        post_to_gui([this, text, row, col] { insert_text_at_position(text, row, col); });
    };
    out.post_to_gui = gui_poster();
    // The interpreter exists from the second half of the construction on.
    out.output_mode = [this] { return interpreter ? interpreter->output_mode.load() : 0; };
    out.set_pitch_period = [this](int period) {
        if (interpreter) interpreter->pitch_period = period;
    };
    out.pitch_markup = [this](int pitch_period, std::string_view body) {
        return pitch_envelope(_pitch_period_to_absmiddle(pitch_period), body);
    };
    out.stop_event = tts_thread_stop_event;
    program_output_ = std::make_unique<ProgramOutput>(std::move(out));

    build_widgets();
    console_output_->attach(output_text);
    virtual_screen_->attach(output_text, input_field);
    make_program_runs();
    typing_modes_->attach_controls(input_field, editor);
    make_input_components();
    make_editor_components();
    make_dialog_components();
    make_catalog_components();

    init_menu();
    // F6, and every shortcut of the menu bar (Ctrl+P among them).
    install_window_accelerators();

    Centre();
    Show();

    _finish_construction();
}

void MyFrame::build_widgets() {
    panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    editor = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_RICH2 | wxWANTS_CHARS | wxTE_DONTWRAP);
    sizer->Add(editor, 1, wxEXPAND | wxALL, 5);
    output_text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    sizer->Add(output_text, 1, wxEXPAND | wxALL, 5);
    input_field = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    sizer->Add(input_field, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(sizer);
    key_sink = new KeySink(panel, *run_keyboard_);
}

MyFrame::~MyFrame() {
    gui_post_->detach();
    _shutdown_workers();
    // The members go before the child windows do; GTK may move the focus
    // away from the sink in between.
    if (auto* sink = dynamic_cast<KeySink*>(key_sink)) sink->release();
}

void MyFrame::post_to_gui(std::function<void()> work) const { gui_post_->post(std::move(work)); }

PostToGui MyFrame::gui_poster() const { return GuiPost::poster(gui_post_); }

}  // namespace vontra
