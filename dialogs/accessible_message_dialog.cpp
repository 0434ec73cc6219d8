/*
 * Turns style bits into a modal box with buttons, an icon and a default, and reduces clicks, keys
 * and the close box to one answer id. All of them end in answer(), which ends the modal loop or,
 * outside one, stores the return code. Keys pass through on_char_hook() to handle_key() before the
 * focused button handles them as ordinary keys, and press_key() sends made-up keys down the same
 * path. The test hook and the clock are shared by the whole process, each behind its own mutex.
 */
#include "dialogs/accessible_message_dialog.h"

#include <mutex>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace vontra {

namespace {

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
AccessibleMessageDialog::TestHook& hook_slot() {
    static AccessibleMessageDialog::TestHook hook;
    return hook;
}

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}
// Starts as the system clock, and set_spoken_box_clock() puts that back for a null one, so readers
// get a usable clock.
std::shared_ptr<Clock>& clock_slot() {
    static std::shared_ptr<Clock> clock = Clock::system();
    return clock;
}

// The first match wins: a style with both the error and the question flag shows the error icon.
// With no icon flag the id is empty and the constructor adds no bitmap.
wxArtID icon_of(long style) {
    if (style & wxICON_ERROR) return wxART_ERROR;
    if (style & wxICON_WARNING) return wxART_WARNING;
    if (style & wxICON_QUESTION) return wxART_QUESTION;
    if (style & wxICON_INFORMATION) return wxART_INFORMATION;
    return {};
}

// Fills only the parts the caller left empty, so a queue passed in explicitly is kept. A null
// parent, or one that owns no channels, makes the cast null and leaves `speech` as it came.
SpeechChannels with_owner_channels(SpeechChannels speech, wxWindow* parent) {
    if (auto* owner = dynamic_cast<SpeechChannelOwner*>(parent)) {
        const SpeechChannels from_owner = owner->speech_channels();
        if (!speech.tts_queue) speech.tts_queue = from_owner.tts_queue;
        if (!speech.tts_interrupt_event) speech.tts_interrupt_event = from_owner.tts_interrupt_event;
    }
    return speech;
}

}  // namespace

void AccessibleMessageDialog::set_test_hook(TestHook hook) {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook_slot() = std::move(hook);
}

std::shared_ptr<Clock> spoken_box_clock() {
    std::lock_guard<std::mutex> lock(clock_mutex());
    return clock_slot();
}

void set_spoken_box_clock(std::shared_ptr<Clock> clock) {
    std::lock_guard<std::mutex> lock(clock_mutex());
    clock_slot() = clock ? std::move(clock) : Clock::system();
}

AccessibleMessageDialog::AccessibleMessageDialog(wxWindow* parent, const std::string& message,
                                                 const std::string& caption, long style, SpeechChannels speech)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (style & wxSTAY_ON_TOP)),
      message_(message),
      caption_(caption),
      style_(style),
      speech_(with_owner_channels(std::move(speech), parent)) {
    if (style & wxYES) button_ids_.push_back(wxID_YES);
    if (style & wxNO) button_ids_.push_back(wxID_NO);
    if (style & wxOK) button_ids_.push_back(wxID_OK);
    if (style & wxCANCEL) button_ids_.push_back(wxID_CANCEL);
    // A style without button flags would leave nothing to click, so OK is added.
    if (button_ids_.empty()) button_ids_.push_back(wxID_OK);

    // A default flag counts only when its button exists. wxYES_NO | wxNO_DEFAULT gives No; wxOK |
    // wxNO_DEFAULT has no No button and falls through to OK. The front() case serves boxes with
    // neither Yes nor OK, such as wxCANCEL alone.
    if ((style & wxCANCEL_DEFAULT) && has_button(wxID_CANCEL))
        default_id_ = wxID_CANCEL;
    else if ((style & wxNO_DEFAULT) && has_button(wxID_NO))
        default_id_ = wxID_NO;
    else
        default_id_ = has_button(wxID_YES) ? wxID_YES : has_button(wxID_OK) ? wxID_OK : button_ids_.front();
    enter_id_ = default_id_;

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    if (const wxArtID art = icon_of(style); !art.empty())
        body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
                  wxALL | wxALIGN_TOP, FromDIP(10));
    auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message));
    // Wrapped before SetSizerAndFit(), which takes the height of the box from the wrapped text.
    text->Wrap(FromDIP(440));
    body->Add(text, 1, wxALL | wxEXPAND, FromDIP(10));
    top->Add(body, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (int id : button_ids_) {
        auto* button = new wxButton(this, id);
        buttons->Add(button, 0, wxALL, FromDIP(5));
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { answer(id); });
        if (id == default_id_) default_button_ = button;
    }
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(5));
    SetSizerAndFit(top);
    if (default_button_) default_button_->SetDefault();
    CentreOnParent();

    Bind(wxEVT_CHAR_HOOK, &AccessibleMessageDialog::on_char_hook, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        if (default_button_) default_button_->SetFocus();
        // Skipped so that the toolkit's own handling of the dialog's start still runs.
        e.Skip();
    });
    // The close box must end the dialog even where Escape is switched off, so wxID_NONE becomes
    // wxID_CANCEL here.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        const int escape = escape_answer();
        answer(escape != wxID_NONE ? escape : wxID_CANCEL);
    });
}

bool AccessibleMessageDialog::has_button(int id) const {
    for (int b : button_ids_)
        if (b == id) return true;
    return false;
}

// wxID_ANY is the toolkit's value for an escape id nobody has set; anything else wins over the
// buttons. Unset, wxYES_NO gives No, and a box with only Yes gives wxID_NONE.
int AccessibleMessageDialog::escape_answer() const {
    const int set = GetEscapeId();
    if (set != wxID_ANY) return set;
    if (has_button(wxID_CANCEL)) return wxID_CANCEL;
    if (has_button(wxID_NO)) return wxID_NO;
    return has_button(wxID_OK) ? wxID_OK : wxID_NONE;
}

// The hook is copied under the lock and runs without it, so it may itself call set_test_hook() or
// open another box. CallAfter() queues it before the modal loop starts, and the loop then runs it.
int AccessibleMessageDialog::ShowModal() {
    TestHook hook;
    {
        std::lock_guard<std::mutex> lock(hook_mutex());
        hook = hook_slot();
    }
    if (hook) CallAfter([this, hook] { hook(*this); });
    return wxDialog::ShowModal();
}

// EndModal() may be called only while the modal loop runs; otherwise the id is just kept as the
// return code.
void AccessibleMessageDialog::answer(int id) {
    if (id == wxID_NONE) return;
    if (IsModal())
        EndModal(id);
    else
        SetReturnCode(id);
}

void AccessibleMessageDialog::cut_speech() {
    if (speech_.tts_interrupt_event) speech_.tts_interrupt_event->set();
    if (speech_.tts_queue) speech_.tts_queue->put(msg::INTERRUPT{});
}

// Returns true when the key is used up. Ctrl is tested first because its own key press carries the
// Ctrl modifier, which the next test turns away. Shift is let through, so both y and Shift+Y
// answer Yes.
bool AccessibleMessageDialog::handle_key(int key_code, int modifiers, wxChar unicode_key) {
    if (key_code == WXK_CONTROL) {
        cut_speech();
        return false;  // the key goes on: it is only a modifier
    }
    // Keys with Ctrl or Alt belong to the toolkit (mnemonics, shortcuts).
    if (modifiers & ~wxMOD_SHIFT) return false;
    switch (key_code) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: answer(enter_id_); return true;
        // Used up even when the answer is wxID_NONE; otherwise the toolkit's own Escape handling
        // would still get the key.
        case WXK_ESCAPE: answer(escape_answer()); return true;
        default: break;
    }
    // Falls back to the key code when the event carries no character.
    const wxChar c = wxToupper(unicode_key ? unicode_key : static_cast<wxChar>(key_code));
    if (c == 'Y' && has_button(wxID_YES)) {
        answer(wxID_YES);
        return true;
    }
    if (c == 'N' && has_button(wxID_NO)) {
        answer(wxID_NO);
        return true;
    }
    return false;
}

void AccessibleMessageDialog::on_char_hook(wxKeyEvent& event) {
    if (!handle_key(event.GetKeyCode(), event.GetModifiers(), event.GetUnicodeKey())) event.Skip();
}

bool AccessibleMessageDialog::press_key(int key_code, int modifiers, wxChar unicode_key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key_code;
    // Codes below WXK_START are characters and serve as their own text: 'Y' fills in 'Y'. Special
    // keys such as WXK_NUMPAD_ENTER get 0.
    event.m_uniChar = unicode_key ? unicode_key : (key_code > 0 && key_code < WXK_START ? key_code : 0);
    event.SetControlDown(modifiers & wxMOD_CONTROL);
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    event.SetEventObject(this);
    return ProcessWindowEvent(event);
}

}  // namespace vontra
