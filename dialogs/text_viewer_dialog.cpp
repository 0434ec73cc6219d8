/*
 * Shows a read-only text and speaks what the caret meets in it. The text is either handed in or
 * fetched on a detached thread, and both ways end in _set_text, which fills the control and keeps
 * a copy of its characters in text_ for lookups by caret position. The key handler decides for
 * each key whether the control may act on it, and announcements run later, when the caret has
 * moved. Continuous reading is a chain in which the end of one line's speech posts the next. Work
 * that is queued or delayed checks that the viewer is still open before touching it.
 */
#include "dialogs/text_viewer_dialog.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <unicode/uchar.h>

#include "core/codepoints.h"
#include "dialogs/search_text_dialog.h"
#include "dialogs/text_decoding.h"
#include "input/field_speech.h"
#include "input/text_clipboard.h"
#include "lang/lang.h"
#include "platform/https.h"
#include "platform/server_address.h"
#include "speech/cue_sounds.h"

namespace vontra {

namespace {

// One element per character, so that an index can serve as a caret position in text_ and as a
// column in a search. UTF-8 bytes would not do: a letter such as "č" takes two of them.
std::u32string characters_of(const wxString& text) {
    std::u32string out;
    out.reserve(text.length());
    for (const wxUniChar c : text) out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}

// `text` without the carriage returns and line feeds at its end.
std::string without_line_end(const wxString& text) {
    std::string line = text.utf8_string();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// `text` without the carriage returns and line feeds at both ends.
std::string_view without_line_ends(std::string_view text) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

bool is_blank(std::string_view text) { return strip_space(text).empty(); }

bool is_line_end(char32_t c) { return c == U'\r' || c == U'\n'; }

std::string utf8_of_characters(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

}  // namespace

// What the loader thread needs: nothing of the viewer itself.
struct TextViewerDialog::Fetch {
    std::string address;
    // Shared with the viewer, which sets it on closing. The request keeps only a plain pointer to
    // the flag, so this reference must last until the download has returned.
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<GuiPost> post;
    TextViewerDialog* viewer;  // reached only through `post`, on the GUI thread
};

std::string TextViewerDialog::BASE_URL_PREFIX() { return server::programs_url(); }

// A null or empty pronunciation map is replaced by the viewer's own, so the rest of the class can
// use pronunciation_map without a null test. The constructor only builds the controls and binds
// the handlers; the loading is queued at its end and starts from the event loop.
TextViewerDialog::TextViewerDialog(wxWindow* parent, const std::string& title, std::optional<std::string> text_url_,
                                   std::shared_ptr<TtsQueue> tts_queue_, EventPtr tts_interrupt_event_,
                                   std::shared_ptr<SoundQueue> sound_queue_, const PronunciationMap* pronunciation_map_,
                                   bool auto_read, std::optional<std::string> text_content,
                                   std::optional<std::string> search_heading)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(700, 500)),
      text_url(std::move(text_url_)),
      tts_queue(std::move(tts_queue_)),
      tts_interrupt_event(std::move(tts_interrupt_event_)),
      sound_queue(std::move(sound_queue_)),
      pronunciation_map(pronunciation_map_ && !pronunciation_map_->empty() ? *pronunciation_map_
                                                                           : own_pronunciation_map_),
      _auto_read(auto_read),
      _text_content(std::move(text_content)),
      _search_heading(std::move(search_heading)),
      gui_post_(std::make_shared<GuiPost>(this)) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // No wrapping: under GTK the line functions count the text's lines while
    // Up and Down would move by the rows of a wrapped one.
    text_ctrl = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxHSCROLL);
    sizer->Add(text_ctrl, 1, wxEXPAND | wxALL, 10);
    close_button = new wxButton(panel, wxID_ANY, wxString::FromUTF8(_("Close")));
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _close(); });
    sizer->Add(close_button, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    panel->SetSizer(sizer);

    text_ctrl->Bind(wxEVT_KEY_DOWN, &TextViewerDialog::_on_key_down, this);
    // Escape belongs to the text control's key handler, not to the dialog.
    SetEscapeId(wxID_NONE);
    // The event is not skipped, so the default close handling does not run and _close alone
    // decides between EndModal and Destroy.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { _close(); });
    CentreOnParent();
    CallAfter([this] { _load_text_async(); });
}

// Repeats the two steps of _close for a viewer that is destroyed without it, for instance along
// with its parent. The loader thread may still be running then and shares both objects.
TextViewerDialog::~TextViewerDialog() {
    fetch_cancel_->store(true);
    gui_post_->detach();
}

SpeechChannels TextViewerDialog::speech_channels() const { return {tts_queue, tts_interrupt_event}; }

// Destroy only schedules a top-level window for deletion, so queued events can still arrive in
// between; this tells them to do nothing. The const_cast is there because wxWidgets asks for a
// non-const pointer, and the object is not changed.
bool TextViewerDialog::gone() const {
    return closed_ || (wxTheApp && wxTheApp->IsScheduledForDestruction(const_cast<TextViewerDialog*>(this)));
}

void TextViewerDialog::_load_text_async() {
    if (gone()) return;
    // Text handed in takes precedence over the address, and then no thread is started. It reaches
    // _set_text unchanged, without the decoding and line-end repair that a download gets.
    if (_text_content) {
        CallAfter([this, text = *_text_content] { _set_text(text); });
        return;
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->address = server::resolve_program_address(text_url.value_or(""));
    fetch->cancel = fetch_cancel_;
    fetch->post = gui_post_;
    fetch->viewer = this;
    // Nobody joins this thread, so closing the viewer never waits for the network. The thread owns
    // a reference to Fetch and with it everything it uses.
    std::thread(&TextViewerDialog::fetch_text, std::move(fetch)).detach();
}

// Runs on the loader thread and must not touch the viewer itself; the pointer is only handed on to
// the posted call. A failed download yields an error message as the text, so the user reads it in
// the viewer like any document. The cancel flag is tested again after the request, so that a
// closed viewer costs no decoding and no post.
void TextViewerDialog::fetch_text(std::shared_ptr<Fetch> fetch) {
    https::Request request = https::request_for(https::Purpose::text, fetch->address);
    request.cancel = fetch->cancel.get();
    const https::Response response = https::get(request);
    if (fetch->cancel->load()) return;
    std::string text = response.ok() ? _fix_newlines(_detect_and_decode_text(response.body))
                                     : _f("Error loading file: %s", response.error);
    fetch->post->post([viewer = fetch->viewer, text = std::move(text)] { viewer->_set_text(text); });
}

// Accepts one text only: a second call, or one that comes after closing, changes nothing. The
// caret is put at the start, or at the first line that equals the search heading, and then either
// continuous reading begins or a line is spoken.
void TextViewerDialog::_set_text(const std::string& text) {
    if (gone() || text_set_) return;
    text_set_ = true;
    text_ctrl->SetValue(wxString::FromUTF8(text));
    text_ctrl->SetInsertionPoint(0);
    // Read back from the control and not copied from the argument, because caret positions refer
    // to what the control holds. Code that changes the control's value must renew this copy too.
    text_ = characters_of(text_ctrl->GetValue());
    text_ctrl->SetFocus();

    long start_line = 0;
    if (_search_heading && !_search_heading->empty()) {
        const long lines = text_ctrl->GetNumberOfLines();
        for (long line = 0; line < lines; ++line) {
            if (without_line_ends(text_ctrl->GetLineText(line).utf8_string()) != *_search_heading) continue;
            start_line = line;
            const long position = text_ctrl->XYToPosition(0, line);
            if (position >= 0) text_ctrl->SetInsertionPoint(position);
            break;
        }
    }
    if (_auto_read) {
        _start_reading(static_cast<int>(start_line));
        return;
    }
    const std::string first = line_text(0);
    speak(is_blank(first) ? _("Blank") : first);
}

std::string TextViewerDialog::line_text(long line) const { return without_line_end(text_ctrl->GetLineText(line)); }

// The characters from `from` up to but not including `to`. A range that is empty, reversed or out
// of bounds gives an empty view: with five characters, 4 to 5 is the last one and 5 to 6 is empty.
// The view points into text_ and is valid only until that changes.
std::u32string_view TextViewerDialog::range(long from, long to) const {
    if (from < 0 || from >= to || to > static_cast<long>(text_.size())) return {};
    return std::u32string_view(text_).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::string TextViewerDialog::spoken(std::u32string_view character) const {
    return spoken_character(character, pronunciation_map);
}

// Runs `work` as a fresh event, after the current handler has returned. The weak pointer is tested
// before gone(), because gone() reads members and needs a living object.
void TextViewerDialog::post_while_open(std::function<void()> work) {
    CallAfter([this, alive = std::weak_ptr<int>(liveness_), work = std::move(work)] {
        if (!alive.expired() && !gone()) work();
    });
}

// ---- Spoken feedback ----

void TextViewerDialog::speak(const std::string& text) const {
    if (tts_queue) tts_queue->put(msg::SPEAK_PURGE{text, {}});
}

void TextViewerDialog::_edge_lr() const {
    if (sound_queue) textLeftRightEdgeSound(*sound_queue);
}

void TextViewerDialog::_edge_ud() const {
    if (sound_queue) textUpDownEdgeSound(*sound_queue);
}

void TextViewerDialog::_newline_sound() const {
    if (sound_queue) newLineSound(*sound_queue);
}

// Says what stands to the right of the caret. The end of the text is tested first, since there is
// no character to look up there; a line end is a sound and not a spoken character.
void TextViewerDialog::_announce_char() {
    try {
        const long pos = text_ctrl->GetInsertionPoint();
        if (pos >= text_ctrl->GetLastPosition()) {
            _edge_lr();
            return;
        }
        const std::u32string_view character = range(pos, pos + 1);
        if (character.empty()) return;
        if (is_line_end(character[0])) {
            _newline_sound();
        } else {
            speak(spoken(character));
        }
    } catch (...) {
        // Nothing is said.
    }
}

// Reads from the caret to the end of the run of letters and digits, so the caret must already be
// at the start of the word. With the caret at the start of "abc, def" the loop stops at the comma,
// and "abc" is said. A sign is spoken alone, even when more signs follow it.
void TextViewerDialog::_announce_word() {
    try {
        const long pos = text_ctrl->GetInsertionPoint();
        const long last = text_ctrl->GetLastPosition();
        if (pos >= last) {
            _edge_lr();
            return;
        }
        const std::u32string_view character = range(pos, pos + 1);
        if (character.empty()) return;
        const char32_t c = character[0];
        if (is_line_end(c)) {
            _newline_sound();
        } else if (c == U' ' || c == U'\t') {
            speak(_("space"));
        } else if (is_alphanumeric(c)) {
            long end = pos + 1;
            while (end < last) {
                const std::u32string_view next = range(end, end + 1);
                if (next.empty() || !is_alphanumeric(next[0])) break;
                ++end;
            }
            speak(utf8_of_characters(range(pos, end)));
        } else {
            speak(spoken(character));
        }
    } catch (...) {
        // Nothing is said.
    }
}

void TextViewerDialog::_announce_line() {
    try {
        const long pos = text_ctrl->GetInsertionPoint();
        long column = 0;
        long line = 0;
        std::string text;
        if (text_ctrl->PositionToXY(pos, &column, &line)) {
            text = line_text(line);
        } else {
            // The logical line around the caret.
            const std::u32string_view all(text_);
            const auto caret = static_cast<std::size_t>(std::clamp(pos, 0L, static_cast<long>(all.size())));
            // In "ab\ncd" with the caret at 4, the search backwards from 3 finds the line feed at
            // 2, so the line starts at 3; no further one follows, so it ends at 5 and "cd" is
            // read. The search starts at caret - 1 because a caret standing on a line feed belongs
            // to the line before it, and caret 0 is kept apart because the subtraction would wrap
            // round.
            const std::size_t before = caret == 0 ? std::u32string_view::npos : all.rfind(U'\n', caret - 1);
            const std::size_t start = before == std::u32string_view::npos ? 0 : before + 1;
            const std::size_t end = std::min(all.find(U'\n', caret), all.size());
            text = utf8_of_characters(all.substr(start, end - start));
        }
        speak(is_blank(text) ? _("Blank") : text);
    } catch (...) {
        // Nothing is said.
    }
}

void TextViewerDialog::_handle_selection_change() {
    try {
        long from = 0;
        long to = 0;
        text_ctrl->GetSelection(&from, &to);
        // The helper works on copies, and the members take them over only after the speech has
        // been queued. An exception on the way therefore cannot leave half-updated bounds for the
        // next comparison.
        long stored_from = last_selection_from;
        long stored_to = last_selection_to;
        const auto said = selection_change_speech(text_, from, to, stored_from, stored_to, pronunciation_map);
        if (said) speak(*said);
        last_selection_from = stored_from;
        last_selection_to = stored_to;
    } catch (...) {
        // Nothing is said; the announced bounds stay as they were.
    }
}

// Speaks `text` and calls on_done when the speech reports its end. Without a speech queue nothing
// happens at all, on_done included, so nothing essential may depend on it. The call is also
// dropped once the viewer is closed or destroyed.
void TextViewerDialog::_speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done) {
    if (!tts_queue) return;
    auto done = [this, alive = std::weak_ptr<int>(liveness_), on_done = std::move(on_done)] {
        if (alive.expired() || gone() || !on_done) return;
        try {
            on_done();
        } catch (...) {
            // The caller's follow-up failed; nothing is reported.
        }
    };
    tts_queue->put(msg::SPEAK_PURGE_WITH_HANDLE{text, [](long) {}, std::move(done)});
}

// ---- Continuous reading ----

void TextViewerDialog::_start_reading(std::optional<int> start_line) {
    _reading = true;
    // The key press that led here has set the interrupt event; left set, it would cut the first
    // line.
    if (tts_interrupt_event) tts_interrupt_event->clear();
    if (start_line) {
        _reading_line = *start_line;
    } else {
        long column = 0;
        long line = 0;
        _reading_line =
            text_ctrl->PositionToXY(text_ctrl->GetInsertionPoint(), &column, &line) ? static_cast<int>(line) : 0;
    }
    _read_next_line();
}

void TextViewerDialog::_stop_reading() {
    // Cleared before the interrupt is queued: should the cut utterance still report its end, the
    // callback finds reading switched off and posts no further line.
    _reading = false;
    if (tts_queue) tts_queue->put(msg::INTERRUPT{});
}

// One step of the chain: places the caret, speaks line _reading_line and leaves the next step to
// the end of that speech. The chain stops when _reading is false, when the viewer is gone or after
// the last line.
void TextViewerDialog::_read_next_line() {
    if (!_reading) return;
    if (gone()) {
        _reading = false;
        return;
    }
    const int i = _reading_line;
    if (i >= text_ctrl->GetNumberOfLines()) {
        _reading = false;
        return;
    }
    const std::string text = line_text(i);
    const long start = text_ctrl->XYToPosition(0, i);
    // The caret follows the reading. Both positions lie on line i, so pressing Space after a stop
    // resumes with the line that was being read. A line "Hello" starting at 10 puts the caret at
    // 11, a one-character line at 10 itself.
    if (start >= 0) text_ctrl->SetInsertionPoint(count_code_points(text) > 1 ? start + 1 : start);
    // Advanced before the speech is queued, so that the callback finds the next index whenever it
    // runs.
    ++_reading_line;
    // The next line follows from this one's end, always as a fresh event, so
    // that a run of blank lines nests no calls.
    auto done = [this, alive = std::weak_ptr<int>(liveness_)] {
        if (alive.expired() || !_reading) return;
        post_while_open([this] { _read_next_line(); });
    };
    // Blank lines are passed over in silence. Without a speech queue no end of speech would ever
    // be reported, so the chain goes on by itself and just moves the caret to the last line.
    if (is_blank(text) || !tts_queue) {
        done();
    } else {
        tts_queue->put(msg::SPEAK_PURGE_WITH_HANDLE{text, [](long) {}, std::move(done)});
    }
}

// ---- Keys ----

namespace {

bool is_navigation_key(int key) {
    switch (key) {
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_HOME:
        case WXK_END:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
            return true;
        default:
            return false;
    }
}

bool is_blank_character(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// A skipped key is handled by the control only after our handler returns, so the caret is still in
// its old place during the handler. The delay lets the move happen first; `work` must read the
// caret itself and not use a position taken earlier.
void TextViewerDialog::announce_later(std::function<void()> work) {
    later_.call_later(ANNOUNCE_DELAY, [this, work = std::move(work)] {
        if (!gone()) work();
    });
}

// Finds where the caret belongs after Ctrl+Right. In "foo, bar" it goes from 0 to 3, where the
// comma is a word of its own, and from there over the blank to 5. A line end is a stop as well:
// from it the caret moves to the next line, past any indentation. At the end of the text the
// result is the text's length.
long TextViewerDialog::next_word_start(long pos) const {
    const long last = static_cast<long>(text_.size());
    const auto at = [&](long p) { return text_[static_cast<std::size_t>(p)]; };
    if (pos >= last) return last;
    if (is_alphanumeric(at(pos))) {
        while (pos < last && is_alphanumeric(at(pos))) ++pos;
    } else if (is_line_end(at(pos))) {
        ++pos;
    } else if (!is_blank_character(at(pos))) {
        // A run of signs counts as a word of its own.
        while (pos < last && !is_alphanumeric(at(pos)) && !is_line_end(at(pos)) && !is_blank_character(at(pos)))
            ++pos;
    }
    while (pos < last && is_blank_character(at(pos))) ++pos;
    return pos;
}

// A key reaches the control only where event.Skip() is called; every other path consumes it. The
// order of the tests matters: cutting speech comes first, so that it cannot hit the announcement
// this key causes, and the navigation block runs before the switch that carries out the movement.
void TextViewerDialog::_on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();

    // Shift and Alt alone leave the speech running; Ctrl has its own branch below.
    if (key != WXK_SHIFT && key != WXK_CONTROL && key != WXK_ALT) {
        if (tts_interrupt_event) tts_interrupt_event->set();
        if (tts_queue) tts_queue->put(msg::INTERRUPT{});
    }

    if (key == WXK_CONTROL) {
        if (tts_interrupt_event) tts_interrupt_event->set();
        // The event is set at once and the queued interrupt follows after the delay. The call
        // holds only the queue, so it does not depend on the viewer still being open.
        later_.call_later(ANNOUNCE_DELAY, [queue = tts_queue] {
            if (queue) queue->put(msg::INTERRUPT{});
        });
        if (_reading) _stop_reading();
        event.Skip();
        return;
    }
    if (is_navigation_key(key)) {
        if (_reading) _stop_reading();
        // The control extends the selection first, and the posted call then compares it with the
        // bounds announced last. This branch must return before those bounds are reset below, or
        // each further step would be compared with nothing.
        if (shift) {
            post_while_open([this] { _handle_selection_change(); });
            event.Skip();
            return;
        }
        long from = 0;
        long to = 0;
        text_ctrl->GetSelection(&from, &to);
        // A plain movement key drops the selection, which a user who cannot see it learns from
        // this sound. The bounds go back to -1 so that the next selection starts afresh.
        if (from != to && sound_queue) play_selection_cleared_sound(*sound_queue);
        last_selection_from = -1;
        last_selection_to = -1;
    }
    if (key == WXK_ESCAPE) {
        _close();
        return;
    }
    if (key == WXK_SPACE && !ctrl && !shift) {
        if (_reading) {
            _stop_reading();
        } else {
            _start_reading();
        }
        return;
    }
    if (key == 'A' && ctrl && !shift) {
        post_while_open([this] { _handle_selection_change(); });
        event.Skip();
        return;
    }
    if (key == 'C' && ctrl && !shift) {
        long from = 0;
        long to = 0;
        text_ctrl->GetSelection(&from, &to);
        // With nothing selected the key is left to the control. Otherwise it is consumed and
        // copied here, because only then is the outcome known and can be spoken.
        if (from == to) {
            event.Skip();
            return;
        }
        copy_selection(from, to);
        return;
    }
    if (key == 'F' && ctrl && !shift) {
        on_find_text();
        return;
    }
    if (key == WXK_F3) {
        if (shift) {
            on_find_prev();
        } else {
            on_find_next();
        }
        return;
    }
    // F3 has returned above; placed after this test it would be swallowed with the other function
    // keys.
    if (key >= WXK_F1 && key <= WXK_F24) {
        // Alt+F4 is the window manager's; one that reaches the control
        // (no window manager took it) closes the viewer all the same.
        if (key == WXK_F4 && event.AltDown()) _close();
        return;
    }

    // The position before the key takes effect, which is what the edge tests need. The
    // announcements read it anew.
    const long pos = text_ctrl->GetInsertionPoint();
    switch (key) {
        case WXK_LEFT:
        case WXK_RIGHT: {
            const bool can_move = key == WXK_LEFT ? pos > 0 : pos < text_ctrl->GetLastPosition();
            // At either end of the text the key is consumed, and the edge sound takes the place of
            // a repeated character.
            if (!can_move) {
                _edge_lr();
                return;
            }
            if (key == WXK_RIGHT && ctrl) {
                // GTK's Ctrl+Right stops at the end of a word; the word is
                // read from its start.
                text_ctrl->SetInsertionPoint(next_word_start(pos));
                announce_later([this] { _announce_word(); });
                return;
            }
            event.Skip();
            if (ctrl) {
                announce_later([this] { _announce_word(); });
            } else {
                announce_later([this] { _announce_char(); });
            }
            return;
        }
        case WXK_UP:
        case WXK_DOWN:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN: {
            long column = 0;
            long line = 0;
            const bool ok = text_ctrl->PositionToXY(pos, &column, &line);
            const bool up = key == WXK_UP || key == WXK_PAGEUP;
            if (!ok || (up ? line <= 0 : line >= text_ctrl->GetNumberOfLines() - 1)) {
                _edge_ud();
                return;
            }
            event.Skip();
            announce_later([this] { _announce_line(); });
            return;
        }
        case WXK_HOME:
        case WXK_END:
            event.Skip();
            // With Ctrl these keys jump to another line, so the whole line is read; without it the
            // caret stays in its line and one character is enough.
            if (ctrl) {
                announce_later([this] { _announce_line(); });
            } else if (key == WXK_HOME) {
                announce_later([this] { _check_home(); });
            } else {
                announce_later([this] { _check_end(); });
            }
            return;
        default:
            // Every other key is eaten: the text is read-only.
            return;
    }
}

// Says the first character of the line. An empty line gives the newline sound, and so does an
// empty last line, where the range is empty because the caret is at the end of the text.
void TextViewerDialog::_check_home() {
    const long pos = text_ctrl->GetInsertionPoint();
    const std::u32string_view character = range(pos, pos + 1);
    if (character.empty() || is_line_end(character[0])) {
        _newline_sound();
    } else {
        speak(spoken(character));
    }
}

// After End the caret stands on the line feed, so the character before it is the last one of the
// line: for "cat\n" with the caret at 3, "t" is said. If a line end or nothing comes before, the
// line is empty and the newline sound is played. At the end of the whole text only the edge sound
// is heard.
void TextViewerDialog::_check_end() {
    const long pos = text_ctrl->GetInsertionPoint();
    if (pos >= text_ctrl->GetLastPosition()) {
        _edge_lr();
        return;
    }
    const std::u32string_view character = range(pos, pos + 1);
    if (character.empty()) return;
    if (!is_line_end(character[0])) {
        // The caret stands where a long line was broken.
        speak(spoken(character));
        return;
    }
    const std::u32string_view before = pos > 0 ? range(pos - 1, pos) : std::u32string_view();
    if (before.empty() || is_line_end(before[0])) {
        _newline_sound();
    } else {
        speak(spoken(before));
    }
}

void TextViewerDialog::copy_selection(long from, long to) {
    const std::u32string_view selected = range(from, to);
    if (!text_clipboard().set_text(utf8_of_characters(selected))) {
        // Saying "Copied" for text that is not on the clipboard would lie.
        speak(_("Clipboard not available."));
        return;
    }
    // Up to 100 characters are read back in full; from 101 on only the number is said. The size
    // counts characters and not bytes.
    speak(selected.size() > 100 ? _f("Copied, %s characters.", std::to_string(selected.size()))
                                : _f("Copied, %s", utf8_of_characters(selected)));
}

// ---- Find ----

void TextViewerDialog::on_find_text() {
    if (_reading) _stop_reading();
    std::optional<std::string> text;
    int result = wxID_CANCEL;
    {
        // The inner block destroys the search dialog before anything is spoken or searched, so its
        // text has to be fetched inside.
        SearchTextDialog dialog(this, _search_text);
        result = dialog.ShowModal();
        text = dialog.get_text();
    }
    if (result != wxID_OK) {
        // Ctrl+F set the interrupt event, and nothing since has cleared it:
        // left set, it would cut "Cancelled" as soon as it starts.
        if (tts_interrupt_event) tts_interrupt_event->clear();
        _speak_nonblocking_with_done(_("Cancelled"), [this] { _announce_line(); });
        return;
    }
    // An empty entry leaves the former search text in place, so F3 still repeats the last real
    // search.
    if (!text || text->empty()) return;
    _search_text = *text;
    // The first search may hit right at the caret; only the repeated ones start beyond it.
    _do_find(true, true);
}

void TextViewerDialog::on_find_next() {
    if (_search_text.empty()) return;
    if (_reading) _stop_reading();
    _do_find(true, false);
}

void TextViewerDialog::on_find_prev() {
    if (_search_text.empty()) return;
    if (_reading) _stop_reading();
    _do_find(false, false);
}

namespace {

// Each character to its own lower-case form, so that a column of the
// folded text is the same column of the text.
std::u32string folded(std::u32string text) {
    for (char32_t& c : text) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return text;
}

}  // namespace

// Searches line by line from the caret and, when that finds nothing, once more over the whole text
// from the other end, so a search wraps round without saying so. Case is ignored by folding both
// sides. A match must lie within one line. The caret ends at the start of the match, on which the
// next repetition relies.
void TextViewerDialog::_do_find(bool forward, bool from_current) {
    const long total = text_ctrl->GetNumberOfLines();
    const std::u32string pattern = folded(characters_of(wxString::FromUTF8(_search_text)));
    if (pattern.empty()) return;
    long caret_column = 0;
    long caret_line = 0;
    if (!text_ctrl->PositionToXY(text_ctrl->GetInsertionPoint(), &caret_column, &caret_line)) {
        caret_column = 0;
        caret_line = 0;
    }
    const auto line_text = [&](long i) {
        std::u32string line = folded(characters_of(text_ctrl->GetLineText(i)));
        while (!line.empty() && is_line_end(line.back())) line.pop_back();
        return line;
    };
    // The last occurrence that starts at or before `last_start` (npos: none).
    const auto last_in = [&](const std::u32string& line, std::size_t last_start) {
        // Guards the subtraction below, which would wrap round for a line shorter than the
        // pattern. A line of ten characters and a pattern of three allow starts up to 7.
        if (line.size() < pattern.size()) return std::u32string::npos;
        return line.rfind(pattern, std::min(last_start, line.size() - pattern.size()));
    };

    long found_line = -1;
    std::size_t found_column = std::u32string::npos;
    const auto take = [&](long line, std::size_t column) {
        if (column == std::u32string::npos) return false;
        found_line = line;
        found_column = column;
        return true;
    };
    if (forward) {
        // After a match at column 4 the caret stands there, so the next search starts at column 5
        // and does not find the same place again. A start beyond the end of the line finds
        // nothing, and the loop goes on to the next line.
        const auto start = static_cast<std::size_t>(caret_column + (from_current ? 0 : 1));
        bool done = false;
        for (long i = caret_line; i < total && !done; ++i)
            done = take(i, line_text(i).find(pattern, i == caret_line ? start : 0));
        // The second pass covers the caret's line from column 0 as well, so a match before the
        // caret is reached, and a sole match is found again.
        for (long i = 0; i < total && !done; ++i) done = take(i, line_text(i).find(pattern));
    } else {
        bool done = false;
        for (long i = caret_line; i >= 0 && !done; --i) {
            const std::u32string line = line_text(i);
            if (i != caret_line) {
                // With the caret at column 8 and a pattern of three, the latest start allowed is
                // 5, covering columns 5 to 7. The match at whose start the caret stands is thus
                // left out. When the caret column is smaller than the pattern's length, nothing
                // can end before it and the line waits for the second pass.
                done = take(i, last_in(line, line.size()));
            } else if (static_cast<std::size_t>(caret_column) >= pattern.size()) {
                // Only occurrences that end at or before the caret.
                done = take(i, last_in(line, static_cast<std::size_t>(caret_column) - pattern.size()));
            }
        }
        for (long i = total - 1; i >= 0 && !done; --i) {
            const std::u32string line = line_text(i);
            done = take(i, last_in(line, line.size()));
        }
    }

    if (found_line < 0) {
        speak(_f("text '%s' not found", _search_text));
        return;
    }
    const long position = text_ctrl->XYToPosition(static_cast<long>(found_column), found_line);
    text_ctrl->SetFocus();
    text_ctrl->SetInsertionPoint(position);
    text_ctrl->ShowPosition(position);
    // The whole line is read, so that the user hears the match in its context.
    announce_later([this] { _announce_line(); });
}

// Hands a field dialog the speech and sound means of its parent. The callbacks capture this
// viewer, and the map is passed by address, so the result must not be used after the viewer has
// been destroyed.
FieldDialogParentMembers TextViewerDialog::field_dialog_members() {
    FieldDialogParentMembers m;
    m.sound_queue = sound_queue;
    m.pronunciation_map = &pronunciation_map;
    m.speak = [this](const std::string& text) { speak(text); };
    m._speak_nonblocking_with_done = [this](const std::string& text, std::function<void()> on_done) {
        _speak_nonblocking_with_done(text, std::move(on_done));
    };
    m.tts_queue = tts_queue;
    m.tts_interrupt_event = tts_interrupt_event;
    return m;
}

// Takes effect once; Escape, the button and the window's close event all lead here. Reading is
// stopped first, then closed_ is set, so that calls already queued see the viewer as gone. A modal
// viewer only leaves its loop, because the caller of ShowModal still owns it; a modeless one
// destroys itself.
void TextViewerDialog::_close() {
    if (closed_) return;
    if (_reading) _stop_reading();
    closed_ = true;
    fetch_cancel_->store(true);
    gui_post_->detach();
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Destroy();
    }
}

}  // namespace vontra
