// "Find text" and "Go to line": asks for the text to find (mode "text", the
// default; any mode but "line" is this one) or for the program line to go
// to (mode "line").
//
//     SearchTextDialog find(frame, last_search_text);
//     SearchTextDialog go_to(frame, "", "line", first_line, last_line);
//     if (go_to.ShowModal() == wxID_OK) go_to_line(*go_to.get_text());
//     // else: the opener speaks "Cancelled"
//
// The initial text is put into the field all selected, so the first typed
// character replaces it. OK (Enter in the field presses it) accepts the
// trimmed text; in the mode "line" only ASCII digits, whose range the
// opener checks (`min_line` and `max_line` are only spoken in the prompt).
// An empty or invalid entry is refused with the spoken error box and the
// dialog stays open. The parent is the main window or the text viewer.
// GUI thread.
#pragma once

#include <optional>
#include <string>

#include "dialogs/single_field_dialog.h"

namespace vontra {

class SearchTextDialog : public SingleFieldDialog {
public:
    explicit SearchTextDialog(wxWindow* parent, const std::string& initial_text = {}, const std::string& mode = "text",
                              std::optional<long long> min_line = std::nullopt,
                              std::optional<long long> max_line = std::nullopt);

    // After wxID_OK, the accepted text (in the mode "line" a non-empty
    // string of digits 0-9); none while nothing was accepted.
    const std::optional<std::string>& get_text() const { return search_text; }

    void on_ok(wxCommandEvent& event) override;
    // The copies of the parent's channels, which the spoken error box uses.
    SpeechChannels speech_channels() const override { return {tts_queue, tts_interrupt_event}; }

    wxTextCtrl* const txt_search;
    const std::string mode;
    std::optional<std::string> search_text;
    // The parent's speech queue and interrupt event, copied when the
    // dialog is built; null when the parent has none.
    std::shared_ptr<TtsQueue> tts_queue;
    EventPtr tts_interrupt_event;
};

}  // namespace vontra
