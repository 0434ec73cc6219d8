// The spoken application menu and help browser (dialogs/): the window's
// forwards and the component's wiring.
#include "app/my_frame.h"
#include "dialogs/application_dialogs.h"

namespace vontra {

void MyFrame::make_dialog_components() {
    ApplicationDialogs::Dependencies d;
    d.parent = this;
    d.tts_queue = tts_queue;
    d.sound_queue = sound_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    d.set_startup_modal_dlg = [this](wxDialog* dialog) { _startup_modal_dlg = dialog; };
    application_dialogs_ = std::make_unique<ApplicationDialogs>(std::move(d));
}

void MyFrame::_run_application_menu_dialog() { application_dialogs_->_run_application_menu_dialog(); }

void MyFrame::_run_help_topics_dialog() { application_dialogs_->_run_help_topics_dialog(); }

ApplicationMenuOwner::Services MyFrame::application_menu_services() const {
    return {tts_queue, sound_queue, sounds_directory, audio_device};
}

}  // namespace vontra
