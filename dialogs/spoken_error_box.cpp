#include "dialogs/spoken_error_box.h"

#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "speech/ctrl_monitor.h"

namespace vontra {

void show_accessible_error(wxWindow* owner, const std::string& message, std::optional<std::string> title,
                           std::optional<std::string> spoken_message) {
    const std::string caption = title ? *title : _("Error");
    SpeechChannels speech;
    if (auto* holder = dynamic_cast<SpeechChannelOwner*>(owner)) speech = holder->speech_channels();
    // The GUI thread waits for the announcement, and the box may not have
    // the keyboard yet: Ctrl is watched from a thread of its own.
    std::optional<CtrlMonitor> ctrl;
    if (speech.tts_queue) {
        ctrl.emplace(speech.tts_queue, speech.tts_interrupt_event);
        // Spoken first; the box follows when the speech has ended, or after
        // the bound while it is still being said.
        announce_and_wait(*speech.tts_queue,
                          caption + ". " + (spoken_message ? *spoken_message : message) + ". " + _("Press Enter."),
                          kErrorBoxSpeechWait, *spoken_box_clock());
    }
    {
        AccessibleMessageDialog box(owner, message, caption, wxOK | wxICON_ERROR, speech);
        box.ShowModal();
    }
    if (ctrl) ctrl->stop();
    try {
        if (speech.tts_interrupt_event) speech.tts_interrupt_event->set();
        if (speech.tts_queue) speech.tts_queue->put(msg::INTERRUPT{});
    } catch (const std::exception&) {
    }
}

}  // namespace vontra
