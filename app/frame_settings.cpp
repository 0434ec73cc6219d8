#include <wx/thread.h>

#include "app/my_frame.h"

namespace vontra {

void MyFrame::_init_settings() {
    settings._init_settings();
    programs_folder = settings.programs_folder;
    _apply_settings();
}

void MyFrame::_save_settings() {
    wxASSERT_MSG(wxIsMainThread(), "settings are saved on the GUI thread only");
    settings._save_settings();
}

void MyFrame::_apply_settings() {
    sound_volume_level = settings.get_int("sound_volume", 100) / 100.0;
    // During construction there is no interpreter yet; it gets the folder
    // when it is built.
    if (interpreter) interpreter->programs_folder = programs_folder.string();
    tts_queue->put(msg::APPLY_SETTINGS{voice_settings_of(settings)});
}

}  // namespace vontra
