#include "app/my_frame.h"

#include <wx/stdpaths.h>

#include "app/app_globals.h"
#include "app/lang/paths.h"
#include "app/startup.h"
#include "basic/memory_map.h"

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
    is_post_update_restart = is_post_update_restart_;
    sound_queue = std::make_shared<SoundQueue>();
    tts_queue = std::make_shared<TtsQueue>();
    // The speech calls exist from here on: the settings load may already
    // report through them (its messages wait in tts_queue for the worker).
    speech_calls_ = std::make_unique<SpeechCalls>(speech_call_dependencies());
    sound_volume_level = 1.0;
    _init_settings();
    sounds_directory = get_app_path("Sounds");
    reload_language_files();
    Centre();
    Show();
}

MyFrame::~MyFrame() {
    gui_post_->detach();
    if (speech_calls_) speech_calls_->close();
}

void MyFrame::post_to_gui(std::function<void()> work) const { gui_post_->post(std::move(work)); }

PostToGui MyFrame::gui_poster() const {
    return [post = gui_post_](std::function<void()> work) { post->post(std::move(work)); };
}

}  // namespace vontra
