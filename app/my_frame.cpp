#include "app/my_frame.h"

#include "app/lang/paths.h"
#include "app/startup.h"

namespace vontra {

MyFrame::MyFrame(wxWindow* parent, const wxString& title, bool is_post_update_restart_)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600)),
      gui_post_(std::make_shared<GuiPost>(this)) {
    enter_program_folder();
    is_post_update_restart = is_post_update_restart_;
    sound_queue = std::make_shared<SoundQueue>();
    tts_queue = std::make_shared<TtsQueue>();
    sounds_directory = get_app_path("Sounds");
    reload_language_files();
    Centre();
    Show();
}

MyFrame::~MyFrame() { gui_post_->detach(); }

void MyFrame::post_to_gui(std::function<void()> work) const { gui_post_->post(std::move(work)); }

PostToGui MyFrame::gui_poster() const {
    return [post = gui_post_](std::function<void()> work) { post->post(std::move(work)); };
}

}  // namespace vontra
