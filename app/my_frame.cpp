// Construction of the main window, in the order that later steps rely on:
// the settings load queues the voice settings before the speech worker
// starts, the language loader replaces the defaults, the accelerators need
// the menu's command ids.
#include "app/my_frame.h"

#include <wx/accel.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/app_globals.h"
#include "app/startup.h"
#include "basic/memory_map.h"
#include "core/user_folder.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "platform/audio_device.h"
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
    o.show_error_dialog = [frame](const std::string& message) { frame->show_error_dialog(message); };
    return o;
}

}  // namespace

MyFrame::MyFrame(wxWindow* parent, const wxString& title, bool is_post_update_restart_)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600)),
      settings(settings_options(this)),
      gui_post_(std::make_shared<GuiPost>(this)) {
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
    // The speech calls exist from here on: the settings load may already
    // report through them (its messages wait in tts_queue for the worker).
    speech_calls_ = std::make_unique<SpeechCalls>(speech_call_dependencies());
    sound_volume_level = 1.0;
    // The voice settings wait in tts_queue until the speech worker starts.
    _init_settings();
    is_first_run = settings.is_first_run;

    active_mode = std::string("conversational");
    _mode_before_run = std::string("conversational");
    conversational_input_aborted = false;
    key_echo_mode = std::string("voice");
    keyboard_mode = std::string("classic");

    virtual_screen_active = false;
    virtual_screen.assign(kScreenRows, std::vector<std::string>(kScreenColumns, " "));
    virtual_cursor_row = virtual_cursor_col = 0;
    program_was_paused = input_was_paused_for_vs = false;
    program_is_paused_by_user = false;

    pause_event = make_event(true);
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

    {
        std::lock_guard<std::mutex> lock(key_buffer_lock);
        last_key_pressed.clear();
    }
    pressed_arrows.clear();
    space_is_down = false;
    combo_eval_delay = 0.02;

    interpreter_is_running = false;
    close_after_stop = false;
    vs_pending = false;
    vs_pending_deadline = 0.0;

    input_event = make_event();
    startup_done_event = make_event();
    _startup_modal_dlg = nullptr;
    _startup_dialog_closed_for_update = false;
    _pending_update_args.reset();
    input_result = std::nullopt;

    reload_language_files();

    inline_input_active = false;
    _conversational_pre_announce = std::nullopt;
    {
        std::lock_guard<std::mutex> lock(lprint_lock);
        lprint_buffer.clear();
    }
    last_toggle_time = 0;
    debounce_period = 1.0;
    *first_key_after_mode_change = false;

    full_key_map = build_full_key_map(WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT);

    // It finds the voice settings of the settings load waiting and handles
    // them first.
    start_speech_worker();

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

    init_menu();
    wxAcceleratorEntry entries[2];
    entries[0].Set(wxACCEL_NORMAL, WXK_F6, ID_TOGGLE_WINDOW);
    entries[1].Set(wxACCEL_CTRL, static_cast<int>('P'), ID_SETTINGS);
    SetAcceleratorTable(wxAcceleratorTable(2, entries));

    Centre();
    Show();

    _finish_construction();
}

void MyFrame::build_widgets() {
    panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    editor = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_RICH2 | wxWANTS_CHARS);
    sizer->Add(editor, 1, wxEXPAND | wxALL, 5);
    _editor_last_saved_text = editor->GetValue().utf8_string();
    _editor_dirty = false;
    _interpreter_last_loaded_text.reset();
    _close_prompt_active = false;
    output_text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    sizer->Add(output_text, 1, wxEXPAND | wxALL, 5);
    input_field = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    sizer->Add(input_field, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(sizer);
}

MyFrame::~MyFrame() {
    gui_post_->detach();
    _shutdown_workers();
}

void MyFrame::post_to_gui(std::function<void()> work) const { gui_post_->post(std::move(work)); }

PostToGui MyFrame::gui_poster() const {
    return [post = gui_post_](std::function<void()> work) { post->post(std::move(work)); };
}

}  // namespace vontra
