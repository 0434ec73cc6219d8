// The one message box of the program: a modal dialog of our own in place of
// the toolkit's native message box, which neither keeps the keys that the
// spoken prompts promise nor can be answered in tests.
//
//     AccessibleMessageDialog box(owner, message, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
//     if (box.ShowModal() == wxID_YES) ...
//
// The style takes the toolkit's message box flags: wxOK, wxCANCEL, wxYES_NO
// (buttons, in the order Yes, No, OK, Cancel), wxNO_DEFAULT and
// wxCANCEL_DEFAULT (else Yes or OK is the default), wxICON_ERROR,
// wxICON_WARNING, wxICON_QUESTION, wxICON_INFORMATION, wxSTAY_ON_TOP.
// ShowModal returns wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
//
// Keys: Enter (also on the keypad) answers with the default button, whichever
// button has the focus; Escape with Cancel, else No, else OK (SetEscapeId
// changes that; wxID_NONE makes Escape do nothing); Y answers Yes and N
// answers No when the box has those buttons; Ctrl alone cuts the speech
// (sets tts_interrupt_event and queues INTERRUPT). Tab and Space work on the
// buttons as usual. The box itself says nothing: its callers speak the text
// and the key hint.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "platform/clock.h"
#include "speech/speech_calls.h"

class wxButton;

namespace vontra {

class AccessibleMessageDialog : public wxDialog {
public:
    // `speech`: where Ctrl cuts speech; empty parts are taken from `parent`
    // when it is a SpeechChannelOwner.
    AccessibleMessageDialog(wxWindow* parent, const std::string& message, const std::string& caption,
                            long style = wxOK | wxICON_INFORMATION, SpeechChannels speech = {});

    int ShowModal() override;

    // The answer of Enter; the default button's id unless set.
    void set_enter_id(int id) { enter_id_ = id; }
    int enter_id() const { return enter_id_; }
    // The answer of Escape (wxID_NONE: Escape does nothing).
    int escape_answer() const;

    const std::string& message() const { return message_; }
    const std::string& caption() const { return caption_; }
    long style() const { return style_; }
    // The button ids in their order on the box.
    const std::vector<int>& button_ids() const { return button_ids_; }
    int default_id() const { return default_id_; }
    bool has_button(int id) const;

    // Ends the box with `id` when it is one of its answers. GUI thread.
    void answer(int id);
    // Sends a key to the box as if it had been pressed there (the tests'
    // hand). True when the box took it (Enter, Escape, Y or N as above).
    bool press_key(int key_code, int modifiers = 0, wxChar unicode_key = 0);

    // Tests answer boxes through this: while set, the hook runs on the GUI
    // thread inside every box's modal loop, once the box is shown; it looks
    // at the box and answers it (answer, press_key). Empty: no hook.
    using TestHook = std::function<void(AccessibleMessageDialog&)>;
    static void set_test_hook(TestHook hook);
    class ScopedTestHook {
    public:
        explicit ScopedTestHook(TestHook hook) { set_test_hook(std::move(hook)); }
        ~ScopedTestHook() { set_test_hook({}); }
        ScopedTestHook(const ScopedTestHook&) = delete;
        ScopedTestHook& operator=(const ScopedTestHook&) = delete;
    };

private:
    void on_char_hook(wxKeyEvent& event);
    bool handle_key(int key_code, int modifiers, wxChar unicode_key);
    void cut_speech();

    std::string message_;
    std::string caption_;
    long style_;
    SpeechChannels speech_;
    std::vector<int> button_ids_;
    int default_id_ = wxID_OK;
    int enter_id_ = wxID_OK;
    wxButton* default_button_ = nullptr;
};

// The clock of the spoken boxes' bounded waits for their announcement (the
// system clock unless a test puts another in place).
std::shared_ptr<Clock> spoken_box_clock();
void set_spoken_box_clock(std::shared_ptr<Clock> clock);

}  // namespace vontra
