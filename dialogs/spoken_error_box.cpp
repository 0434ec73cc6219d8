#include "dialogs/spoken_error_box.h"

#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"

namespace vontra {

void show_accessible_error(wxWindow* owner, const std::string& message, std::optional<std::string> title) {
    const std::string caption = title ? *title : _("Error");
    SpeechChannels speech;
    if (auto* holder = dynamic_cast<SpeechChannelOwner*>(owner)) speech = holder->speech_channels();
    if (speech.tts_queue)
        // Spoken first; the box follows when the speech has ended, or after
        // the bound while it is still being said.
        announce_and_wait(*speech.tts_queue, caption + ". " + message + ". " + _("Press Enter."),
                          kErrorBoxSpeechWait, *spoken_box_clock());
    {
        AccessibleMessageDialog box(owner, message, caption, wxOK | wxICON_ERROR, speech);
        box.ShowModal();
    }
    try {
        if (speech.tts_interrupt_event) speech.tts_interrupt_event->set();
        if (speech.tts_queue) speech.tts_queue->put(msg::INTERRUPT{});
    } catch (const std::exception&) {
    }
}

}  // namespace vontra
