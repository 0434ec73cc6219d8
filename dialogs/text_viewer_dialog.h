// The spoken text viewer: a modal dialog with one read-only text control and
// a "Close" button, in which a blind user reads a text by moving the caret
// or has it read aloud. It shows a text handed over by its opener (a help
// topic) or one that it fetches itself from the web server or any http or
// https address (a catalog program's instructions); it never opens a local
// file.
//
//     TextViewerDialog viewer(parent, title, std::nullopt, tts_queue, tts_interrupt_event, sound_queue,
//                             &pronunciation_map, /*auto_read=*/true, topic_text, heading);
//     viewer.ShowModal();  // always wxID_CANCEL
//
// (or `new TextViewerDialog(...)`, ShowModal, then Destroy()). Loading starts
// once the modal loop runs: a given text is shown through one queued call;
// otherwise one loader thread fetches `text_url` (15 s for the connection and
// each wait for data), decodes it (dialogs/text_decoding.h) and hands the
// text, or "Error loading file: %s", back to the GUI thread. Closing the
// viewer cancels a fetch that is still running, and nothing it brings is
// shown or spoken afterwards.
//
// The control does not wrap (wxHSCROLL): each line it displays is one line of
// the text, so its line functions and the caret's moves agree. Positions and
// pieces are the control's own, in characters; the viewer keeps the
// control's text once it has been set (it never changes), because GTK's
// GetRange copies the whole text on every call.
//
// GUI thread, but for the loader thread, which touches no control.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>

#include "core/gui_post.h"
#include "core/messages.h"
#include "core/sync.h"
#include "lang/language_files.h"
#include "speech/speech_calls.h"

class wxTextCtrl;
class wxButton;
class wxKeyEvent;

namespace vontra {

class TextViewerDialog : public wxDialog, public SpeechChannelOwner {
public:
    // The program folder on the web server, ending with "/"; a relative
    // `text_url` is appended to it.
    static std::string BASE_URL_PREFIX();

    // `pronunciation_map` is the caller's and is read, not copied (it must
    // outlive the viewer); null or an empty map: the viewer's own empty one.
    // `text_content`, when given (an empty text too), is shown and nothing
    // is fetched. `search_heading`: the first line equal to it is the line
    // at which the caret and the reading start.
    TextViewerDialog(wxWindow* parent, const std::string& title, std::optional<std::string> text_url,
                     std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                     std::shared_ptr<SoundQueue> sound_queue, const PronunciationMap* pronunciation_map = nullptr,
                     bool auto_read = false, std::optional<std::string> text_content = std::nullopt,
                     std::optional<std::string> search_heading = std::nullopt);
    ~TextViewerDialog() override;

    // Starts the loading: posted by the constructor.
    void _load_text_async();
    // Shows `text`, places the caret and speaks the first line (or starts
    // reading). Posted, once per viewer; nothing once the viewer has closed.
    void _set_text(const std::string& text);
    // Ends the viewer: stops the reading and a running fetch, then ends the
    // modal loop with wxID_CANCEL (or, when not shown modally, destroys the
    // viewer). Escape, the "Close" button and the close box come here.
    void _close();
    // The text control's key handler.
    void _on_key_down(wxKeyEvent& event);

    // Cuts what is said and speaks `text` (SPEAK_PURGE), also an empty text.
    void speak(const std::string& text) const;

    SpeechChannels speech_channels() const override;

    const std::optional<std::string> text_url;
    const std::shared_ptr<TtsQueue> tts_queue;
    const EventPtr tts_interrupt_event;
    const std::shared_ptr<SoundQueue> sound_queue;
    const PronunciationMap& pronunciation_map;
    const bool _auto_read;
    const std::optional<std::string> _text_content;
    const std::optional<std::string> _search_heading;
    long last_selection_from = -1;
    long last_selection_to = -1;
    bool _reading = false;
    int _reading_line = 0;
    std::string _search_text;
    wxTextCtrl* text_ctrl = nullptr;
    wxButton* close_button = nullptr;

private:
    // The loader thread's body: fetches, decodes and posts the text.
    struct Fetch;
    static void fetch_text(std::shared_ptr<Fetch> fetch);
    // Closed, or destroyed and waiting for its deletion: posted and delayed
    // work that finds it so does nothing.
    bool gone() const;
    // Line `line` of the control without the CR and LF at its end.
    std::string line_text(long line) const;

    PronunciationMap own_pronunciation_map_;
    // Posts to this viewer; detached when it closes or is destroyed.
    std::shared_ptr<GuiPost> gui_post_;
    std::shared_ptr<std::atomic<bool>> fetch_cancel_ = std::make_shared<std::atomic<bool>>(false);
    bool closed_ = false;
    bool text_set_ = false;
    // The control's text since _set_text, in its own positions.
    std::u32string text_;
};

}  // namespace vontra
