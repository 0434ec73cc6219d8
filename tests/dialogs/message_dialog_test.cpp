// The message dialog and the spoken error box, in real windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "dialogs/accessible_message_dialog.h"
#include "dialogs/spoken_error_box.h"
#include "platform/key_state.h"
#include "platform/recording_speech_engine.h"
#include "speaking_frame.h"
#include "speech/speech_worker.h"
#include "support/gui_app.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// An answer that no button in these tests gives, so it can only come from a hook that found its
// key unused.
constexpr int kNoAnswer = wxID_ABORT;

// Real windows need the test's X server.
#define VONTRA_REQUIRE_WX()                            \
    do {                                               \
        VONTRA_REQUIRE_DISPLAY(use_private_display()); \
        ensure_gui_app();                              \
    } while (0)

// The hook copies the state of the box into this while the box is open, so the test can check it
// after the box is gone.
struct Seen {
    std::string message, caption;
    std::vector<int> buttons;
    int default_id = 0;
    bool shown = false;
    // Time on the manual clock from the start of the test until the box was open.
    Clock::duration waited{};
};

// The manual clock of the boxes' waits for one test.
struct ManualBoxClock {
    // The clock member is already made when this body runs, since members are initialised first.
    // The destructor takes it away again, so that later boxes do not wait on the clock of a
    // finished test.
    ManualBoxClock() { set_spoken_box_clock(clock); }
    ~ManualBoxClock() { set_spoken_box_clock(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Empties the queue without waiting and keeps the order of the messages.
std::vector<SpeechMessage> take_all(TtsQueue& q) {
    std::vector<SpeechMessage> out;
    while (auto m = q.get_nowait()) out.push_back(std::move(*m));
    return out;
}

}  // namespace

TEST(MessageDialog, KeysAnswerAsThePromptsPromise) {
    VONTRA_REQUIRE_WX();
    // Escape picks the mildest answer the box offers: Cancel if there is one, otherwise No, and OK
    // in a box with OK alone. Enter follows the default button, but the letters do not: with
    // wxNO_DEFAULT, "Y" still answers Yes. Shift leaves a letter valid; Alt and Ctrl take it out
    // of the box's hands.
    struct Case {
        long style;
        int key;
        int modifiers;
        int answer;
    } cases[] = {
        {wxOK, WXK_RETURN, 0, wxID_OK},
        {wxOK, WXK_ESCAPE, 0, wxID_OK},
        {wxOK, 'Y', 0, kNoAnswer},
        {wxYES_NO, WXK_RETURN, 0, wxID_YES},
        {wxYES_NO, WXK_NUMPAD_ENTER, 0, wxID_YES},
        {wxYES_NO, WXK_ESCAPE, 0, wxID_NO},
        {wxYES_NO, 'Y', 0, wxID_YES},
        {wxYES_NO, 'y', 0, wxID_YES},
        {wxYES_NO, 'N', wxMOD_SHIFT, wxID_NO},
        {wxYES_NO, 'N', wxMOD_ALT, kNoAnswer},  // a mnemonic: the toolkit's
        {wxYES_NO, 'Y', wxMOD_CONTROL, kNoAnswer},
        {wxYES_NO, 'X', 0, kNoAnswer},
        {wxYES_NO | wxNO_DEFAULT, WXK_RETURN, 0, wxID_NO},
        {wxYES_NO | wxNO_DEFAULT, 'Y', 0, wxID_YES},
        {wxYES_NO | wxCANCEL, WXK_ESCAPE, 0, wxID_CANCEL},
        {wxYES_NO | wxCANCEL, WXK_RETURN, 0, wxID_YES},
        {wxOK | wxCANCEL, WXK_ESCAPE, 0, wxID_CANCEL},
        {wxOK | wxCANCEL | wxCANCEL_DEFAULT, WXK_RETURN, 0, wxID_CANCEL},
    };
    for (const auto& c : cases) {
        // The hook must exist before ShowModal, since it runs while the box is open and gives the
        // answer that ends it.
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            // Keys below 128 also pass their code as the character; for others, such as the Enter
            // of the number pad, the character is 0.
            const bool taken = box.press_key(c.key, c.modifiers, c.key < 128 ? static_cast<wxChar>(c.key) : 0);
            // A key that was not taken leaves the box open, so it has to be answered here or
            // ShowModal would not return.
            if (!taken) box.answer(kNoAnswer);
        });
        AccessibleMessageDialog box(nullptr, "Question?", "Title", c.style | wxICON_QUESTION);
        EXPECT_EQ(box.ShowModal(), c.answer)
            << "style " << std::hex << c.style << std::dec << ", key " << c.key << ", modifiers " << c.modifiers;
    }
}

TEST(MessageDialog, ButtonsDefaultAndTheHookSeeTheShownBox) {
    VONTRA_REQUIRE_WX();
    Seen seen;
    {
        // The inner block ends this hook before the second one is set further down.
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            seen.message = box.message();
            seen.caption = box.caption();
            seen.buttons = box.button_ids();
            seen.default_id = box.default_id();
            seen.shown = box.IsShown();
            box.answer(wxID_NO);
        });
        AccessibleMessageDialog box(nullptr, "Save the program?", "Save changes", wxYES_NO | wxCANCEL | wxNO_DEFAULT);
        EXPECT_EQ(box.ShowModal(), wxID_NO);
    }
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.message, "Save the program?");
    EXPECT_EQ(seen.caption, "Save changes");
    EXPECT_EQ(seen.buttons, (std::vector<int>{wxID_YES, wxID_NO, wxID_CANCEL}));
    // wxNO_DEFAULT moves the default away from Yes, the first button.
    EXPECT_EQ(seen.default_id, wxID_NO);

    // An Escape that does nothing, when the caller wants no answer from it.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        box.press_key(WXK_ESCAPE);
        // This check carries the test: an Escape that closed the box would also give wxID_OK, so
        // the result alone could not tell the two apart.
        EXPECT_TRUE(box.IsModal());
        box.answer(wxID_OK);
    });
    AccessibleMessageDialog quiet(nullptr, "m", "t", wxOK);
    // wxID_NONE switches Escape off, even though OK is the only button.
    quiet.SetEscapeId(wxID_NONE);
    EXPECT_EQ(quiet.ShowModal(), wxID_OK);
}

TEST(MessageDialog, CtrlCutsTheSpeechOfItsOwner) {
    VONTRA_REQUIRE_WX();
    auto queue = std::make_shared<TtsQueue>();
    auto interrupt = make_event();
    // The box gets no speech channels itself; it reaches them through its parent window.
    Owned<SpeakingFrame> owner(SpeechChannels{queue, interrupt});
    bool still_open = false;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        box.press_key(WXK_CONTROL, wxMOD_CONTROL);
        still_open = box.IsModal();
        box.answer(wxID_OK);
    });
    AccessibleMessageDialog box(owner.window, "Long announcement", "Title", wxOK);
    box.ShowModal();
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(interrupt->is_set());
    // Ctrl acts in two ways, by setting the event and by queueing INTERRUPT. The single message
    // also shows that this dialog does not announce its own text; that is the work of
    // show_accessible_error.
    auto queued = take_all(*queue);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<msg::INTERRUPT>(queued[0]));
}

TEST(SpokenErrorBox, SpeaksTitleMessageAndKeyHintThenWaitsAtMostTwoSeconds) {
    VONTRA_REQUIRE_WX();
    // With this clock the wait of two seconds passes without real time going by.
    ManualBoxClock manual;
    auto queue = std::make_shared<TtsQueue>();
    auto interrupt = make_event();
    Owned<SpeakingFrame> owner(SpeechChannels{queue, interrupt});
    const auto t0 = manual.clock->now();
    Seen seen;
    // One hook serves both boxes of this test; the second one overwrites what was seen of the
    // first.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        seen.message = box.message();
        seen.caption = box.caption();
        seen.buttons = box.button_ids();
        seen.waited = manual.clock->now() - t0;
        EXPECT_FALSE(interrupt->is_set());  // the speech goes on while the box is open
        box.press_key(WXK_RETURN);
    });

    // Nobody speaks: the box comes after the bound.
    show_accessible_error(owner.window, "Disk full");
    // No worker takes the message, so its completion event is never set and the wait runs to its
    // limit.
    EXPECT_EQ(seen.waited, 2000ms);
    EXPECT_EQ(seen.message, "Disk full");
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.buttons, std::vector<int>{wxID_OK});
    auto queued = take_all(*queue);
    ASSERT_EQ(queued.size(), 2u);
    auto* spoken = std::get_if<msg::SPEAK_BLOCKING>(&queued[0]);
    ASSERT_NE(spoken, nullptr);
    // Title, message and key hint are joined into one text, so they are spoken as a single
    // message.
    EXPECT_EQ(spoken->text.payload, "Error. Disk full. Press Enter.");
    EXPECT_EQ(spoken->pitch_period, 56);
    EXPECT_TRUE(std::holds_alternative<msg::INTERRUPT>(queued[1]));  // closing cuts the speech
    EXPECT_TRUE(interrupt->is_set());

    // The announcement ends after 0.7 s: the box follows at once.
    interrupt->clear();
    // Plays the part of the speech worker: 700 ms into the wait it takes the announcement from the
    // queue and reports it as finished.
    manual.clock->schedule(700ms, [&] {
        if (auto m = queue->get_nowait())
            if (auto* b = std::get_if<msg::SPEAK_BLOCKING>(&*m)) b->completion_event->set();
    });
    const auto t1 = manual.clock->now();
    show_accessible_error(owner.window, "Cannot save", std::string("Save"));
    // The hook measures from t0, so the time before the second call is taken off: with t1 at 2000
    // ms and the box open at 2700 ms, the wait was 700 ms.
    EXPECT_EQ(seen.waited - (t1 - t0), 700ms);
    EXPECT_EQ(seen.caption, "Save");
}

TEST(SpokenErrorBox, ReadsOutItsSpokenTextAndEachPressOfCtrlCutsIt) {
    VONTRA_REQUIRE_WX();
    // Nobody finishes the announcement here either, so the wait before the box has to run on the
    // manual clock.
    ManualBoxClock manual;
    auto keys = std::make_shared<FakeKeyState>();
    // Replaces the real keyboard state for this test, so the Ctrl press below reaches the box
    // without any key event.
    ScopedKeyState scoped(keys);
    auto queue = std::make_shared<TtsQueue>();
    auto interrupt = make_event();
    Owned<SpeakingFrame> owner(SpeechChannels{queue, interrupt});
    bool cut_while_open = false;
    std::vector<SpeechMessage> queued_while_open;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        // Ctrl pressed while the box may not have the keyboard.
        keys->press(Key::control);
        // Events have to be handled here so that the open box can notice the key; two seconds of
        // real time is the limit.
        cut_while_open = pump_until([&] { return interrupt->is_set(); }, 2s);
        keys->release(Key::control);
        // Taken before the answer, because closing the box queues an INTERRUPT of its own and the
        // count would then be wrong.
        queued_while_open = take_all(*queue);
        box.answer(wxID_OK);
    });
    // The last argument is spoken in place of the message on screen, so the technical detail is
    // not read out. Without a title, "Error" is used.
    show_accessible_error(owner.window, "Error reading settings: syntax error at byte 22", std::nullopt,
                          std::string("The settings could not be read"));
    EXPECT_TRUE(cut_while_open);
    ASSERT_EQ(queued_while_open.size(), 2u);
    auto* spoken = std::get_if<msg::SPEAK_BLOCKING>(&queued_while_open[0]);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text.payload, "Error. The settings could not be read. Press Enter.");
    EXPECT_TRUE(std::holds_alternative<msg::INTERRUPT>(queued_while_open[1]));
}

TEST(SpokenErrorBox, AnOwnerWithoutSpeechGetsASilentBox) {
    VONTRA_REQUIRE_WX();
    ManualBoxClock manual;
    // A plain frame has no speech channels, so there is nothing to announce and nothing to wait
    // for.
    Owned<wxFrame> owner(nullptr, wxID_ANY, "plain");
    Seen seen;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        seen.shown = box.IsShown();
        seen.message = box.message();
        box.answer(wxID_OK);
    });
    show_accessible_error(owner.window, "Nothing to say");
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.message, "Nothing to say");
    // The manual clock starts at zero and has not been moved.
    EXPECT_EQ(manual.clock->now(), Clock::time_point{});  // no wait at all
}

TEST(SpokenErrorBox, ClosingTheBoxCutsTheRestOfALongAnnouncement) {
    VONTRA_REQUIRE_WX();
    ManualBoxClock manual;  // the box does not wait for the long announcement
    auto recording = std::make_shared<SpeechRecording>();
    SpeechWorker::Dependencies d;
    d.tts_queue = std::make_shared<TtsQueue>();
    d.tts_interrupt_event = make_event();
    // The recording is captured as a shared pointer, so the engine and the test look at the same
    // object, whichever of them lives longer.
    d.make_speaker = [recording] {
        RecordingSpeechEngine::Options o;
        o.recording = recording;
        // At 20 ms a character the 300 letters alone take 6 seconds, so the announcement cannot be
        // over when the box is closed.
        o.ms_per_char = 20;
        return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
    };
    SpeechWorker worker(d);
    worker.start();
    // The frame shares its queue and event with the worker; otherwise closing the box would not
    // reach the running speech.
    Owned<SpeakingFrame> owner(SpeechChannels{d.tts_queue, d.tts_interrupt_event});
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        // The announcement (several seconds) is being spoken when the user closes the box.
        EXPECT_TRUE(recording->wait_for(
            [](const std::vector<SpeechRecording::Call>& c) { return !c.empty() && c.back().call == "Speak"; }, 2s));
        // The hook has waited for the Speak call, so Enter arrives while there is speech to cut.
        box.press_key(WXK_RETURN);
    });
    show_accessible_error(owner.window, std::string(300, 'x'));
    EXPECT_TRUE(recording->wait_for(
        [](const std::vector<SpeechRecording::Call>& calls) {
            // The cut shows up in the recording as a Speak call with empty text and the cut mark.
            // All calls are searched, because others may have been recorded after it.
            for (const auto& c : calls)
                if (c.call == "Speak" && c.text.empty() && c.cut) return true;
            return false;
        },
        1s));
    worker.stop();
}
