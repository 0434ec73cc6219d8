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
// Keys (the text control's key handler): every key but Shift, Ctrl and Alt
// alone cuts speech first. The arrows, Home, End, Page Up and Page Down move
// the caret and are heard 10 ms later, when the control has moved it (a
// character, with Ctrl a word; a line); at the ends of the text they give
// the edge clicks instead. With Shift they speak the selection's change.
// Space starts or stops reading, Ctrl+A selects all, Ctrl+C copies, Ctrl+F
// finds, F3 and Shift+F3 find the next and the previous occurrence, Escape
// closes. Every other key does nothing.
//
// GUI thread, but for the loader thread, which touches no control.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>

#include "core/gui_post.h"
#include "core/messages.h"
#include "core/sync.h"
#include "console/delayed_calls.h"
#include "dialogs/field_dialog_parent.h"
#include "lang/language_files.h"
#include "speech/speech_calls.h"

class wxTextCtrl;
class wxButton;
class wxKeyEvent;

namespace vontra {

class TextViewerDialog : public wxDialog, public SpeechChannelOwner, public FieldDialogParent {
public:
    // How long after a key its announcement waits for the control to move.
    static constexpr std::chrono::milliseconds ANNOUNCE_DELAY{10};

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
    // After Home and End, when the control has moved the caret: the first
    // or the last character of the line, the newline chord on an empty
    // line, the edge clicks at the end of the text.
    void _check_home();
    void _check_end();

    // ---- Find ----
    // Ctrl+F: asks for the text (the last one offered) and finds it from
    // the caret, an occurrence at the caret included; a cancel says
    // "Cancelled" and then the caret's line.
    void on_find_text();
    // F3 and Shift+F3: the next occurrence after the caret, the previous
    // one that ends at or before it; nothing at all before a first search.
    void on_find_next();
    void on_find_prev();
    // Finds _search_text, ignoring case, in the control's lines, wrapping
    // round the ends; puts the caret at the occurrence and speaks its line,
    // or says that the text was not found.
    void _do_find(bool forward = true, bool from_current = true);

    // ---- Spoken feedback ----
    // Cuts what is said and speaks `text` (SPEAK_PURGE), also an empty text.
    void speak(const std::string& text) const;
    // The cues: the start or end of the text (two clicks), the first or last
    // line (one click), a line end (the newline chord).
    void _edge_lr() const;
    void _edge_ud() const;
    void _newline_sound() const;
    // What is at the caret: its character (through the pronunciation map), a
    // line end (the newline chord) or the end of the text (the edge clicks).
    void _announce_char();
    // The word read forward from the caret (letters and digits of any
    // script, spoken as they are), "space" for a blank or a tab, or any
    // other character as _announce_char says it.
    void _announce_word();
    // The caret's line, or "Blank" for one of white space only.
    void _announce_line();
    // Speaks how the selection changed since the last announcement and
    // keeps the new one: a new selection is said whole (by its length above
    // 100 characters), later growth or shrinking by the piece that changed.
    void _handle_selection_change();
    // Speaks `text` (cutting what sounds) and runs `on_done` on the GUI
    // thread once it has been spoken or cut, unless the viewer has closed by
    // then. Errors of `on_done` are ignored.
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done);

    // ---- Continuous reading ----
    // Reads line after line from `start_line` (none: the caret's line) to the
    // end of the text, the caret moving into each line; each line is queued
    // only once the previous one has been spoken or cut.
    void _start_reading(std::optional<int> start_line = std::nullopt);
    // Ends the reading; the line being spoken is cut only where the caller
    // has set tts_interrupt_event.
    void _stop_reading();
    // Reads line _reading_line and moves on. GUI thread, posted by each
    // line's completion.
    void _read_next_line();

    SpeechChannels speech_channels() const override;
    // What the find dialog opened on the viewer uses: its speech, its
    // queues and its pronunciation map (no Braille, no key echo).
    FieldDialogParentMembers field_dialog_members() override;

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
    // The characters of the control from `from` to `to`, as its GetRange
    // gives them (empty unless from < to <= the text's length).
    std::u32string_view range(long from, long to) const;
    // The spoken form of one character: its pronunciation entry, or itself.
    std::string spoken(std::u32string_view character) const;
    // Runs `work` on the GUI thread later, unless the viewer is gone by then.
    void post_while_open(std::function<void()> work);
    // Runs `work` ANNOUNCE_DELAY from now, unless the viewer is gone by then.
    void announce_later(std::function<void()> work);
    // Ctrl+Right: the caret to the start of the next word.
    long next_word_start(long pos) const;
    // Ctrl+C with a selection.
    void copy_selection(long from, long to);

    PronunciationMap own_pronunciation_map_;
    // Posts to this viewer; detached when it closes or is destroyed.
    std::shared_ptr<GuiPost> gui_post_;
    std::shared_ptr<std::atomic<bool>> fetch_cancel_ = std::make_shared<std::atomic<bool>>(false);
    // Expires with the viewer: what the speech worker calls back holds this,
    // not the viewer.
    std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
    bool closed_ = false;
    bool text_set_ = false;
    // The control's text since _set_text, in its own positions.
    std::u32string text_;
    // Last, so that no delayed call outlives what it uses.
    DelayedCalls later_;
};

}  // namespace vontra
