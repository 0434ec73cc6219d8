// The spoken application menu and help browser (dialogs/): the window's
// forwards and the component's wiring; and what the single-field dialogs
// opened on the window reach of it.
#include "app/my_frame.h"
#include "dialogs/application_dialogs.h"
#include "input/run_keyboard.h"

namespace vontra {

// Makes the component behind the spoken menu and the help browser; the two forwards below need it
// to exist.
void MyFrame::make_dialog_components() {
    ApplicationDialogs::Dependencies d;
    d.parent = this;
    d.tts_queue = tts_queue;
    d.sound_queue = sound_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    // Writes the member whose address the catalog and update controllers hold, so they see which
    // dialog is recorded.
    d.set_startup_modal_dlg = [this](wxDialog* dialog) { _startup_modal_dlg = dialog; };
    application_dialogs_ = std::make_unique<ApplicationDialogs>(std::move(d));
}

void MyFrame::_run_application_menu_dialog() { application_dialogs_->_run_application_menu_dialog(); }

void MyFrame::_run_help_topics_dialog() { application_dialogs_->_run_help_topics_dialog(); }

// Built from the current members at each call, so a menu opened later gets their values of that
// moment.
ApplicationMenuOwner::Services MyFrame::application_menu_services() const {
    return {tts_queue, sound_queue, sounds_directory, audio_device};
}

// Lends a dialog the window's own typing state. The bundle holds pointers into the window,
// typing_modes_ and run_keyboard_, so both must exist and the dialog must not outlive them.
FieldDialogParentMembers MyFrame::field_dialog_members() {
    FieldDialogParentMembers m;
    m.sound_queue = sound_queue;
    m.pronunciation_map = &pronunciation_map;
    m.speak = [this](const std::string& text) { speak(text); };
    m._speak_nonblocking_with_done = [this](const std::string& text, std::function<void()> on_done) {
        _speak_nonblocking_with_done(text, std::move(on_done));
    };
    m.tts_queue = tts_queue;
    m.tts_interrupt_event = tts_interrupt_event;
    m.word_buffer = &typing_modes_->word_buffer;
    // Taken once per bundle, while the program editor asks for the handler at each use; a bundle
    // kept while the handler is replaced would point to the old one.
    m.braille_handler = braille_handler.get();
    // The dialog and the main window share one set of held braille keys, so a chord's state is not
    // kept twice.
    m.active_braille_keys = &run_keyboard_->active_braille_keys;
    m.braille_chord_keys = &run_keyboard_->braille_chord_keys;
    m.braille_chord_processed = &run_keyboard_->braille_chord_processed;
    m.key_echo_mode = &key_echo_mode;
    m._is_braille_currently_active = [this] { return _is_braille_currently_active(); };
    m._play_char_type_sound = [this](char32_t ch) { _play_char_type_sound(ch); };
    m._process_char_echo = [this](char32_t ch) { _process_char_echo(ch); };
    m.toggle_braille_keyboard = [this] { toggle_braille_keyboard(); };
    m.toggle_key_echo = [this] { toggle_key_echo(); };
    return m;
}

}  // namespace vontra
