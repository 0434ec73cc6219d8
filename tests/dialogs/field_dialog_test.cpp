// The two single-field dialogs as their openers meet them: construction,
// the delayed prompt, and what OK accepts and refuses, on parents standing
// in for the main window and for the text viewer.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "dialogs/save_program_dialog.h"
#include "dialogs/search_text_dialog.h"
#include "field_dialogs.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::BoxesSeen;
using testing::kind_name;
using testing::kLeftOpen;
using testing::ManualBoxClock;
using testing::Owned;
using testing::pump_for;
using testing::pump_until;
using testing::run_modal;
using testing::speech_trace;
using testing::StandInParent;
using testing::TempDir;
using Kind = StandInParent::Kind;
using Trace = std::vector<std::string>;

// For the tests whose expectations hold on either parent, or differ between them in a way the test
// spells out.
constexpr Kind kBothParents[] = {Kind::main, Kind::viewer};

// OK pressed: the button's own event, as a click sends it.
void press_ok(wxDialog& dialog) {
    // The ASSERT below leaves this helper only, not the test that called it. If the button is
    // missing, the test goes on as though nothing had been pressed.
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    // The handlers run before this call returns, including any message box they show. Callers can
    // therefore look at the result straight away.
    ok->ProcessWindowEvent(click);
}

// Enter in the save dialog's field.
void press_enter(SaveProgramDialog& dialog) {
    // Sends the event the field raises for Enter, with no real key press. It reaches the save
    // dialog's handler without the field needing the focus.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.txt_filename->GetId());
    enter.SetEventObject(dialog.txt_filename);
    dialog.txt_filename->ProcessWindowEvent(enter);
}

// Keeps the event loop running while it waits, as the focus may come back only after events still
// pending once a box has closed.
bool field_has_focus(SingleFieldDialog& dialog) {
    return pump_until([&] { return wxWindow::FindFocus() == dialog.field(); });
}

std::string label_of(SingleFieldDialog& dialog) {
    // Looks among the field's siblings and takes the first static text. An empty result means
    // there is none, which then fails the comparison with the expected label.
    for (wxWindow* child : dialog.field()->GetParent()->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel().utf8_string();
    return {};
}

// What one OK press did: the modal result, whether the focus was back in
// the field afterwards, the boxes shown and what was queued.
struct OkOutcome {
    // Equals kLeftOpen when the dialog had not closed by itself at the end of the modal run, which
    // is how a refusal is recognised.
    int result = 0;
    // Looked at only if the dialog is still open; it stays false when OK was accepted.
    bool focus_back = false;
    std::vector<BoxesSeen::Box> boxes;
    Trace trace;
};

// Types `text` into the field and presses OK by `press`; boxes answered with Enter.
OkOutcome ok_with(SingleFieldDialog& dialog, const std::string& text, TtsQueue& queue,
                  const std::function<void()>& press) {
    // Must exist before the press, since it answers the boxes. Without it a refusal would wait for
    // someone to close the box.
    BoxesSeen seen;
    OkOutcome out;
    out.result = run_modal(dialog, [&] {
        dialog.field()->SetValue(wxString::FromUTF8(text));
        press();
        // An accepted OK ends the modal state, and then there is no focus to wait for. Asking
        // anyway would only use up the waiting time.
        if (dialog.IsModal()) out.focus_back = field_has_focus(dialog);
    });
    out.boxes = seen.boxes;
    // Empties the queue, so the next dialog on the same parent starts with a clean trace.
    out.trace = speech_trace(queue);
    return out;
}

// Refused with the spoken error box: spoken, shown, then cut; the dialog
// stays open with the focus in the field.
void expect_refused(const OkOutcome& out, const std::string& refusal) {
    // Every check but the box count is an EXPECT; the count is asserted because boxes[0] is read
    // next. In the trace the refusal is followed by a full stop, and INTERRUPT comes last because
    // the speech is cut after the box has closed.
    EXPECT_EQ(out.result, kLeftOpen);
    EXPECT_TRUE(out.focus_back);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].message, refusal);
    EXPECT_EQ(out.boxes[0].caption, "Error");
    EXPECT_EQ(out.trace, (Trace{"BLOCKING 56 Error. " + refusal + ". Press Enter.", "INTERRUPT"}));
}

// Acceptance is silent: no box and nothing queued for speech.
void expect_accepted(const OkOutcome& out) {
    EXPECT_EQ(out.result, wxID_OK);
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_EQ(out.trace, Trace{});
}

class FieldDialogTest : public ::testing::Test {
protected:
    void SetUp() override { VONTRA_REQUIRE_WX(); }
    // The prompt waits in virtual time, so traces hold only what OK queued.
    std::shared_ptr<ManualClock> virtual_time = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime delayed{virtual_time};
    // The clock for the wait between speaking an error and showing its box. It is separate from
    // virtual_time, which drives the delayed prompt.
    ManualBoxClock box_clock;
    TempDir folder;
};

// Checks what the constructors alone set up, without showing the dialogs. An unknown mode such as
// "words" builds the same dialog as the default one; "line" changes the title and the label.
TEST_F(FieldDialogTest, EachDialogIsBuiltByItsKindAndMode) {
    struct Case {
        const char* what;
        std::function<SingleFieldDialog*(wxWindow*)> make;
        const char* title;
        const char* label;
        // With wxTE_PROCESS_ENTER the field raises an event of its own for Enter. The find dialog
        // has no such flag, so Enter is left to the default button, which is checked to be OK.
        bool process_enter;
        const char* initial;
    } cases[] = {
        {"save", [&](wxWindow* p) { return new SaveProgramDialog(p, folder.path()); }, "Save program",
         "Filename:", true, ""},
        {"find", [](wxWindow* p) { return new SearchTextDialog(p, "hello"); }, "Find text", "Search text:", false,
         "hello"},
        {"other mode", [](wxWindow* p) { return new SearchTextDialog(p, "", "words"); }, "Find text",
         "Search text:", false, ""},
        {"line", [](wxWindow* p) { return new SearchTextDialog(p, "", "line", 10, 250); }, "Go to line",
         "Line number:", false, ""},
    };
    for (Kind kind : kBothParents) {
        Owned<StandInParent> parent(kind);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + kind_name(kind));
            // Filled again for each dialog, because on the main window the constructor empties it.
            // On the viewer it must be left alone.
            parent->word_buffer = "typed before";
            std::unique_ptr<SingleFieldDialog> dialog(c.make(parent.window));
            EXPECT_EQ(dialog->GetTitle().utf8_string(), c.title);
            EXPECT_EQ(dialog->GetSize(), wxSize(400, 150));
            EXPECT_EQ(label_of(*dialog), c.label);
            EXPECT_TRUE(dialog->field()->HasFlag(wxTE_PROCESS_TAB));
            EXPECT_EQ(dialog->field()->HasFlag(wxTE_PROCESS_ENTER), c.process_enter);
            EXPECT_EQ(dialog->field()->GetValue().utf8_string(), c.initial);
            // -2 is no value a selection can have, so a call that left the variables untouched
            // would be noticed.
            long from = -2, to = -2;
            dialog->field()->GetSelection(&from, &to);
            EXPECT_EQ(from, 0);
            // The length in bytes equals the number of characters only because the initial texts
            // here are plain ASCII.
            EXPECT_EQ(to, static_cast<long>(std::string(c.initial).size()));  // the initial text, all of it
            EXPECT_EQ(dialog->sel_from, -1);                                  // ... but not announced
            EXPECT_EQ(dialog->sel_to, -1);
            auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
            auto* cancel = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
            ASSERT_TRUE(ok && cancel);
            EXPECT_EQ(dialog->GetDefaultItem(), ok);
            EXPECT_EQ(cancel->GetLabel().utf8_string(), "Cancel");
            EXPECT_EQ(parent->word_buffer, kind == Kind::main ? "" : "typed before");
        }
        EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});  // no prompt yet: virtual time stands still
    }
}

// Each dialog is followed across the moment its prompt is due: nothing at 99 ms, the prompt at 100
// ms, and no second one in the second after that. speech_trace empties the queue each time, so
// each check sees only what is new.
TEST_F(FieldDialogTest, ThePromptIsQueuedOnce100msAfterConstruction) {
    struct Case {
        std::function<SingleFieldDialog*(wxWindow*)> make;
        const char* prompt;
    } cases[] = {
        {[&](wxWindow* p) { return new SaveProgramDialog(p, folder.path()); },
         "PURGE Save program. Enter filename and press Enter."},
        {[](wxWindow* p) { return new SearchTextDialog(p, "last"); },
         "PURGE Find text. Enter search text and press Enter."},
        {[](wxWindow* p) { return new SearchTextDialog(p, "", "line", 10, 250); },
         "PURGE Go to line. Enter line number in range 10 to 250 and press Enter."},
    };
    for (Kind kind : kBothParents) {
        for (bool has_speak : {true, false}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.prompt) + " on " + kind_name(kind) + (has_speak ? "" : " without speak"));
                Owned<StandInParent> parent(kind);
                // Set before the dialog is built. Without the speak ability the prompt must never
                // be queued, not merely come late.
                parent->has_speak = has_speak;
                std::unique_ptr<SingleFieldDialog> dialog(c.make(parent.window));
                virtual_time->advance(99ms);
                EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});
                virtual_time->advance(1ms);
                EXPECT_EQ(speech_trace(*parent->tts_queue), has_speak ? Trace{c.prompt} : Trace{});
                virtual_time->advance(1s);
                EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});
            }
        }
    }
    // A parent that speaks but has no queue: nothing, and nothing breaks.
    Owned<StandInParent> parent(Kind::viewer);
    // The dialog has to cope with the missing queue both when it is built and when the prompt
    // falls due. There is nothing to compare; getting past the last line is the test.
    parent->tts_queue = nullptr;
    SearchTextDialog dialog(parent.window);
    virtual_time->advance(1s);
}

// Covers two ways of going away: deletion, after which the pending call must not touch the dialog,
// and Destroy(), where the object still exists when the call falls due but must stay silent.
TEST_F(FieldDialogTest, ADialogGoneWithin100msSpeaksNoPrompt) {
    Owned<StandInParent> parent(Kind::main);
    {
        SaveProgramDialog deleted(parent.window, folder.path());
        virtual_time->advance(50ms);
    }
    auto* destroyed = new SearchTextDialog(parent.window, "x");
    virtual_time->advance(50ms);
    destroyed->Destroy();  // deleted when the loop is idle: still there when the time comes
    virtual_time->advance(1s);
    EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});
    // Deletes the destroyed dialog now, while its parent still exists.
    wxTheApp->ProcessIdle();
}

// Uses no fixture, and so no virtual time: the prompt comes from a real timer and the test has to
// wait for it.
TEST(FieldDialogTimers, TheToolkitTimerSpeaksThePromptAndDiesWithTheDialog) {
    VONTRA_REQUIRE_WX();
    Owned<StandInParent> parent(Kind::viewer);
    // Taken before the dialog is built, so the measured time can't come out shorter than the delay
    // itself. Only the lower bound is checked, because a busy machine may deliver the timer late.
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> heard;
    {
        SearchTextDialog dialog(parent.window);
        EXPECT_TRUE(pump_until([&] { return !parent->tts_queue->empty(); }));
        heard = std::chrono::steady_clock::now();
    }
    EXPECT_GE(*heard - start, 100ms);
    EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{"PURGE Find text. Enter search text and press Enter."});

    // Destroyed at once: its timer goes with it.
    (new SearchTextDialog(parent.window))->Destroy();
    { SearchTextDialog deleted(parent.window); }
    // Three times the delay, enough for a timer that outlived its dialog to show itself in the
    // queue.
    pump_for(300ms);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});
}

// The save cases go through Enter in the field and not through the button. A case with an empty
// path is one that must be refused, with the typed name left in the field for correcting.
TEST_F(FieldDialogTest, SaveTurnsNamesIntoPathsInsideTheProgramsFolder) {
    TempDir elsewhere;
    const auto cases = testing::save_name_cases(folder.path(), elsewhere.path());
    Owned<StandInParent> parent(Kind::main);
    // The parent is shared by all cases. That works because ok_with empties its queue after each
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        SaveProgramDialog dialog(parent.window, folder.path());
        const OkOutcome out = ok_with(dialog, c.typed, *parent->tts_queue, [&] { press_enter(dialog); });
        if (c.path.empty()) {
            expect_refused(out, c.refusal);
            EXPECT_EQ(dialog.txt_filename->GetValue().utf8_string(), c.typed);
        } else {
            expect_accepted(out);
            EXPECT_EQ(dialog.get_path(), folder.path() / c.path);
        }
    }
}

// A name of blanks counts as empty. Unlike the other refusals, which expect_refused checks, this
// one leaves the speech running: there is no INTERRUPT in the trace and the event stays unset.
TEST_F(FieldDialogTest, AnEmptyNameIsSpokenThenShownWithoutCuttingTheSpeech) {
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(std::string("typed '") + typed + "'");
        Owned<StandInParent> parent(Kind::main);
        // Cleared first, so that finding it unset at the end says something about this dialog.
        parent->tts_interrupt_event->clear();
        const auto t0 = box_clock.clock->now();
        SaveProgramDialog dialog(parent.window, folder.path());
        const OkOutcome out = ok_with(dialog, typed, *parent->tts_queue, [&] { press_ok(dialog); });
        EXPECT_EQ(out.result, kLeftOpen);
        EXPECT_TRUE(out.focus_back);
        EXPECT_FALSE(dialog.get_path());
        ASSERT_EQ(out.boxes.size(), 1u);
        // Nothing takes the message from the queue, so its completion event is never set and the
        // wait runs to its full 2000 ms.
        EXPECT_EQ(out.boxes[0].shown_at - t0, 2000ms);  // nobody spoke it: the box came after the bound
        EXPECT_EQ(out.boxes[0].message, "Enter filename.");
        EXPECT_EQ(out.boxes[0].caption, "Error");
        EXPECT_EQ(out.boxes[0].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
        EXPECT_EQ(out.trace, Trace{"BLOCKING 56 Error. Enter filename.. Press Enter."});  // and nothing cut
        EXPECT_FALSE(parent->tts_interrupt_event->is_set());
    }

    // Spoken in 0.3 s: the box follows then.
    Owned<StandInParent> parent(Kind::main);
    // Plays the speech engine: after 300 ms it takes the message and reports it as spoken. The
    // wait ends there, so the box is shown at 300 ms and not at 2000 ms.
    box_clock.clock->schedule(300ms, [&] {
        if (auto m = parent->tts_queue->get_nowait())
            if (auto* spoken = std::get_if<msg::SPEAK_BLOCKING>(&*m)) spoken->completion_event->set();
    });
    const auto t0 = box_clock.clock->now();
    SaveProgramDialog dialog(parent.window, folder.path());
    const OkOutcome out = ok_with(dialog, "", *parent->tts_queue, [&] { press_ok(dialog); });
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].shown_at - t0, 300ms);
}

// Typing "game" leads to game.bas, which exists. Enter, Escape and N all decline and leave the
// dialog open; only Y closes it with OK.
TEST_F(FieldDialogTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
    folder.write("game.bas", "old");
    const std::string path = (folder.path() / "game.bas").string();
    const std::string question = "File '" + path + "' already exists. Do you want to overwrite it?";
    const std::string spoken = "PURGE Overwrite Confirmation: " + question + " Press Enter for No or Y for Yes";
    Owned<StandInParent> parent(Kind::main);
    std::vector<int> answers = {WXK_RETURN, WXK_ESCAPE, 'N', 'Y'};
    size_t next = 0;
    // One answer is used up per box. A box too many makes at() throw, so it can't go unnoticed.
    BoxesSeen seen([&](const AccessibleMessageDialog&) { return answers.at(next++); });
    SaveProgramDialog dialog(parent.window, folder.path());
    std::vector<Trace> traces;
    std::vector<bool> still_open;
    const int result = run_modal(dialog, [&] {
        dialog.txt_filename->SetValue("game");
        // Stops as soon as the dialog closes, so that no Enter is sent to a dialog that has
        // already ended. If it closed too early, the shorter lists compared below would show it.
        for (size_t i = 0; i < answers.size() && dialog.IsModal(); ++i) {
            press_enter(dialog);
            traces.push_back(speech_trace(*parent->tts_queue));
            still_open.push_back(dialog.IsModal());
            if (dialog.IsModal()) {
                EXPECT_TRUE(field_has_focus(dialog));
                EXPECT_EQ(dialog.txt_filename->GetValue(), "game");        // the name stays for another try
                EXPECT_EQ(dialog.get_path(), folder.path() / "game.bas");  // kept though declined
            }
        }
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.get_path(), folder.path() / "game.bas");
    EXPECT_EQ(still_open, (std::vector<bool>{true, true, true, false}));
    const Trace declined{spoken, "PURGE Cancelled"};
    // "Cancelled" follows a declined question and is missing after Y.
    EXPECT_EQ(traces, (std::vector<Trace>{declined, declined, declined, Trace{spoken}}));
    ASSERT_EQ(seen.boxes.size(), 4u);
    EXPECT_EQ(seen.boxes[0].message, question);
    EXPECT_EQ(seen.boxes[0].caption, "Overwrite Confirmation");
    // Masked, so that other style bits don't matter, while a missing one of these three groups
    // does. wxNO_DEFAULT is what makes Enter mean No.
    EXPECT_EQ(seen.boxes[0].style & (wxYES_NO | wxNO_DEFAULT | wxICON_WARNING),
              wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    EXPECT_EQ(folder.read("game.bas"), "old");  // the dialog only names the file
}

TEST_F(FieldDialogTest, AParentWithoutAQueueGetsSilentBoxes) {
    folder.write("game.bas", "old");
    Owned<StandInParent> parent(Kind::main);
    // Removed before the dialogs are built, so they never see a queue. The boxes must still appear
    // and be answered, just without speech.
    parent->tts_queue = nullptr;
    // One answer for each box in turn: Enter for the error about the empty name, Enter for No to
    // overwriting, then Y.
    std::vector<int> answers = {WXK_RETURN, WXK_RETURN, 'Y'};
    size_t next = 0;
    BoxesSeen seen([&](const AccessibleMessageDialog&) { return answers.at(next++); });
    SaveProgramDialog dialog(parent.window, folder.path());
    const int result = run_modal(dialog, [&] {
        press_enter(dialog);  // empty
        dialog.txt_filename->SetValue("game");
        press_enter(dialog);  // No
        press_enter(dialog);  // Yes
    });
    EXPECT_EQ(result, wxID_OK);
    ASSERT_EQ(seen.boxes.size(), 3u);
    EXPECT_EQ(seen.boxes[0].message, "Enter filename.");
    EXPECT_EQ(seen.boxes[1].caption, "Overwrite Confirmation");

    SearchTextDialog find(parent.window);
    EXPECT_EQ(find.tts_queue, nullptr);
    // The answering function refers to these variables, so refilling them is enough for the find
    // dialog's box. The boxes keep adding up in the same list, which is why back() is checked.
    answers = {WXK_RETURN};
    next = 0;
    run_modal(find, [&] { press_ok(find); });
    EXPECT_EQ(seen.boxes.back().message, "Enter search text.");
}

TEST_F(FieldDialogTest, SearchAcceptsTheTrimmedTextAndLineModeOnlyDigits) {
    const auto cases = testing::search_entry_cases();
    for (Kind kind : kBothParents) {
        Owned<StandInParent> parent(kind);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mode + " '" + c.typed + "' on " + kind_name(kind));
            parent->tts_interrupt_event->clear();
            // The range 1 to 100 is passed in all modes, though the test name ties the restriction
            // on digits to line mode.
            SearchTextDialog dialog(parent.window, "", c.mode, 1, 100);
            const OkOutcome out = ok_with(dialog, c.typed, *parent->tts_queue, [&] { press_ok(dialog); });
            if (c.accepted.empty()) {
                expect_refused(out, c.refusal);
                // The speech is cut through the event as well as through the queue, so both are
                // checked for a refusal.
                EXPECT_TRUE(parent->tts_interrupt_event->is_set());
                EXPECT_FALSE(dialog.get_text());
            } else {
                expect_accepted(out);
                EXPECT_EQ(dialog.get_text(), c.accepted);
            }
        }
    }
}

// A name or text is in the field each time, so an empty result can only come from cancelling.
TEST_F(FieldDialogTest, CancelEscapeAndTheCloseBoxEndWithCancel) {
    Owned<StandInParent> parent(Kind::main);
    parent->Show();
    const std::function<void(SingleFieldDialog&)> ends[] = {
        [](SingleFieldDialog& d) {
            // The simulated key goes to the focused window, so the field must have the focus
            // first.
            ASSERT_TRUE(field_has_focus(d));
            wxUIActionSimulator().Char(WXK_ESCAPE);
            // A real key arrives through the event loop, so the end of the modal state has to be
            // waited for. The two other ways act during the call.
            EXPECT_TRUE(pump_until([&] { return !d.IsModal(); }));
        },
        [](SingleFieldDialog& d) {
            wxWindow* cancel = d.FindWindow(wxID_CANCEL);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(cancel);
            cancel->ProcessWindowEvent(click);
        },
        [](SingleFieldDialog& d) { d.Close(); },
    };
    for (const auto& end : ends) {
        SaveProgramDialog save(parent.window, folder.path());
        EXPECT_EQ(run_modal(save,
                            [&] {
                                save.txt_filename->SetValue("game");
                                end(save);
                            }),
                  wxID_CANCEL);
        EXPECT_FALSE(save.get_path());
        SearchTextDialog find(parent.window, "x");
        EXPECT_EQ(run_modal(find, [&] { end(find); }), wxID_CANCEL);
        EXPECT_FALSE(find.get_text());
    }
    // Virtual time never moved, so no prompt is queued; anything found here would have been said
    // by the cancelling itself.
    EXPECT_EQ(speech_trace(*parent->tts_queue), Trace{});
}

}  // namespace
}  // namespace vontra
