// Whole sessions in a real main window with the recording speech engine:
// the greeting and a typed command, programs typed and run, RUN n, the
// interrupt, pause and resume, a close during a run, and INPUT.
#include <wx/textctrl.h>

#include <algorithm>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/language_files.h"
#include "platform/printers.h"
#include "support/postscript_text.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

// Acts on the window as a user would, then pumps events until the expected speech, text or state
// is there. Tests take spoken().size() as a mark before an action and pass it on as `from`, so
// that a "Ready" said earlier, for example by the greeting, cannot satisfy the wait.
class SessionTest : public WindowTest {
protected:
    // Opens the window and waits for the greeting's prompt.
    void open() {
        // Tests with settings or printers of their own put them in place before open(), so that
        // they are there when the window is built.
        make_frame();
        ASSERT_TRUE(pump_until([&] { return said(greeting()); }, std::chrono::seconds(5))) << joined(spoken());
        // An inactive window cannot be expected to hold the focus, so the wait also ends when the
        // desktop has not activated the frame.
        ASSERT_TRUE(pump_until([&] { return frame->input_field->HasFocus() || !frame->IsActive(); }));
    }
    // The two lines are one utterance. The console shows the same text with a line break after it.
    static std::string greeting() { return get_app_name() + "\nReady"; }
    // Waits until the console ends with `prompt` (INPUT's prompt is shown
    // once it has been spoken), so that the answer follows it.
    void answer(const std::string& prompt, const std::string& line) {
        // A turn already answered no longer matches: once 5 is shown, the console ends with "Enter
        // data5" and a line break. The same prompt can therefore be awaited several times in a
        // row.
        ASSERT_TRUE(pump_until([&] { return console().ends_with(prompt) && frame->inline_input_active; }))
            << console() << joined(spoken());
        // A failed ASSERT_TRUE leaves only this helper: the line is not typed, but the calling
        // test goes on.
        type(line);
    }
    // Types a line into the input line and presses Enter there.
    void type(const std::string& line) {
        frame->input_field->SetValue(wxString::FromUTF8(line));
        // The key event is built by hand and given straight to the field's handlers, so it needs
        // no keyboard focus. ProcessEvent returns after the handlers have run; what they set off
        // elsewhere still has to be waited for.
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(frame->input_field);
        frame->input_field->GetEventHandler()->ProcessEvent(enter);
    }
    // Whether `text` was spoken (as one utterance) after the first `from` ones.
    bool said(const std::string& text, size_t from = 0) const {
        // One copy is searched, because begin() and end() must belong to the same vector and more
        // may be spoken between two calls.
        const auto words = spoken();
        // `from` may lie past the end, as with before + 1 while nothing new has been said. The min
        // then gives an empty range instead of an iterator beyond end().
        return std::find(words.begin() + static_cast<long>(std::min(from, words.size())), words.end(), text) !=
               words.end();
    }
    bool wait_said(const std::string& text, size_t from = 0) {
        return pump_until([&] { return said(text, from); }, std::chrono::seconds(5));
    }
    // Counts from the start of the session and takes no mark, so a test that expects one more
    // message per step has to compare with a growing total.
    size_t count_said(const std::string& text) const {
        const auto words = spoken();
        return static_cast<size_t>(std::count(words.begin(), words.end(), text));
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    // Puts `program` into the editor and runs it; the number of utterances
    // before the run.
    size_t run(const std::string& program) {
        frame->editor->SetValue(wxString::FromUTF8(program));
        // Taken before run_program(), so that even speech caused at once by the call lies behind
        // the mark.
        const size_t before = spoken().size();
        frame->run_program();
        return before;
    }
    // Becomes true when the window is destroyed.
    std::shared_ptr<bool> watch_destruction() {
        // The flag is shared between the caller and the handler, so it can still be read after the
        // window and its handlers are gone.
        auto destroyed = std::make_shared<bool>(false);
        MyFrame* watched = frame;
        frame->Bind(wxEVT_DESTROY, [destroyed, watched](wxWindowDestroyEvent& e) {
            // A destroy event of a child window travels up to the frame as well. Without this
            // comparison the loss of a mere child would pass for the end of the window.
            if (e.GetEventObject() == watched) *destroyed = true;
            // Lets the other handlers of the event have it too.
            e.Skip();
        });
        return destroyed;
    }
    // A run is under way: the window's flag and the interpreter's own.
    bool wait_running() {
        return pump_until([&] { return frame->interpreter_is_running && frame->interpreter->_is_running; });
    }
    bool wait_idle() {
        // Both conditions count: a test often types its next line right after this wait, and for
        // that the input field has to be enabled again.
        return pump_until([&] { return !frame->interpreter_is_running && frame->input_field->IsEnabled(); },
                          std::chrono::seconds(5));
    }
    // The brackets keep utterances apart in a failure message: "4" and "Ready" give [4][Ready].
    static std::string joined(const std::vector<std::string>& words) {
        std::string out;
        for (const auto& w : words) out += "[" + w + "]";
        return out;
    }
    // `lines` must not be empty, as the wait below looks for its last element.
    void type_program(const std::vector<std::string>& lines) {
        for (const auto& line : lines) type(line);
        // Each stored line comes back into the editor.
        ASSERT_TRUE(pump_until([&] {
            // The text is searched as a whole because the line typed last need not stand last: the
            // editor keeps the lines in the order of their numbers. The empty command queue and
            // the idle interpreter show that the earlier lines have been dealt with too.
            return frame->editor->GetValue().utf8_string().find(lines.back()) != std::string::npos &&
                   frame->interactive_state->command_lines.size() == 0 && !frame->interpreter->_is_running;
        }));
    }
};

TEST_F(SessionTest, TheGreetingThenATypedCommandIsAnsweredAndReadyFollows) {
    open();
    EXPECT_TRUE(console().ends_with(get_app_name() + "\nReady\n")) << console();

    const size_t before = spoken().size();
    type("PRINT 2+2");
    ASSERT_TRUE(wait_said("4", before)) << joined(spoken());
    ASSERT_TRUE(wait_said("Ready", before)) << joined(spoken());
    // The number has a leading blank on the console but none in the utterance "4".
    EXPECT_TRUE(console().ends_with(get_app_name() + "\nReady\nPRINT 2+2\n 4\nReady\n")) << console();
    EXPECT_TRUE(frame->input_field->GetValue().empty());
}

TEST_F(SessionTest, MessagesAndReadyBeginOnALineOfTheirOwnAfterAnOpenLine) {
    open();
    const size_t before = spoken().size();
    type("PRINT \"A\";");
    ASSERT_TRUE(wait_said("Ready", before)) << joined(spoken());
    // The semicolon leaves the output line open. A break has to be added before the prompt, or the
    // console would show "AReady".
    EXPECT_TRUE(console().ends_with("PRINT \"A\";\nA\nReady\n")) << console();

    // Typed in the wrong order on purpose: the run follows the line numbers, so B is printed
    // before the division fails.
    type_program({"20 PRINT 1/0", "10 PRINT \"B\";"});
    const size_t run = spoken().size();
    type("RUN");
    ASSERT_TRUE(wait_said("ERROR on line 20: Division by zero", run)) << joined(spoken());
    ASSERT_TRUE(wait_idle());
    ASSERT_TRUE(wait_said("Ready", run));
    // The whole console is compared, as RUN has cleared what stood there before. The message ends
    // with a full stop here, while its utterance has none.
    EXPECT_EQ(console(), "B\nERROR on line 20: Division by zero.\nReady\n");
    EXPECT_TRUE(said("B", run));
}

TEST_F(SessionTest, ARefusedLineIsSpokenBeforeReady) {
    open();
    const size_t before = spoken().size();
    type("70000 PRINT 1");
    ASSERT_TRUE(wait_said("Error: Line number 70000 is outside the range 0-65535", before)) << joined(spoken());
    // The mark is one further on, so at least one utterance must come before this "Ready". With
    // before = 1 the error can take index 1 and "Ready" is looked for from index 2.
    ASSERT_TRUE(wait_said("Ready", before + 1)) << joined(spoken());
    EXPECT_TRUE(console().ends_with("70000 PRINT 1\nError: Line number 70000 is outside the range 0-65535.\nReady\n"))
        << console();
}

TEST_F(SessionTest, AProgramTypedLineByLineRunsAndEndsWithReady) {
    open();
    type_program({"10 PRINT \"HELLO\"", "20 FOR I = 1 TO 2:PRINT I:NEXT I"});
    // The editor text has line breaks between the lines but none after the last one.
    EXPECT_EQ(frame->editor->GetValue().utf8_string(), "10 PRINT \"HELLO\"\n20 FOR I = 1 TO 2:PRINT I:NEXT I");
    const size_t before = spoken().size();
    type("RUN");
    // "Running" is heard, yet the console text checked below does not contain it.
    ASSERT_TRUE(wait_said("Running", before)) << joined(spoken());
    ASSERT_TRUE(wait_said("HELLO", before));
    ASSERT_TRUE(wait_idle());
    ASSERT_TRUE(wait_said("Ready", before));
    // The run cleared the console; its output, then "Ready".
    EXPECT_EQ(console(), "HELLO\n 1\n 2\nReady\n");
    EXPECT_EQ(frame->memory_map->peek(51257), 0);
    EXPECT_EQ(frame->active_mode.load(), "conversational");
    EXPECT_TRUE(frame->editor->IsEnabled());
    EXPECT_TRUE(frame->output_text->IsEnabled());

    // A typed line after the run is taken as usual.
    const size_t after = spoken().size();
    type("PRINT 7");
    ASSERT_TRUE(wait_said("7", after)) << joined(spoken());
}

TEST_F(SessionTest, RunWithALineTheProgramLacksSaysSoAndEndsAsAnError) {
    open();
    type_program({"10 PRINT 1", "20 PRINT 2"});
    const size_t before = spoken().size();
    type("RUN 30");
    ASSERT_TRUE(wait_said("ERROR: Line 30 does not exist.", before)) << joined(spoken());
    ASSERT_TRUE(wait_said("Ready", before));
    ASSERT_TRUE(wait_idle());
    const std::string text = console();
    // Unlike a run that starts, this one leaves the console as it was: "Running" still stands
    // above the error.
    EXPECT_NE(text.find("Running\nERROR: Line 30 does not exist.\nReady\n"), std::string::npos) << text;

    // RUN 20 starts at line 20.
    const size_t again = spoken().size();
    type("RUN 20");
    ASSERT_TRUE(wait_said("2", again));
    ASSERT_TRUE(wait_idle());
    EXPECT_FALSE(said("1", again));
}

TEST_F(SessionTest, EmptyOrUnnumberedEditorTextsRunNothing) {
    open();
    const size_t before = spoken().size();
    // The editor is still empty after open(), so run_program() is called without setting a text.
    frame->run_program();
    ASSERT_TRUE(wait_said("Program is empty.", before)) << joined(spoken());
    EXPECT_FALSE(said("Running", before));

    const size_t second = run("PRINT 1\nhello");
    ASSERT_TRUE(wait_said("Nothing to run: No numbered lines found in the editor.", second)) << joined(spoken());
    // The text is not empty, so the attempt gets as far as "Running" before the lack of numbered
    // lines ends it. The empty editor above is turned down earlier.
    EXPECT_TRUE(said("Running", second));
    EXPECT_FALSE(frame->interpreter_is_running);
    EXPECT_TRUE(frame->input_field->IsEnabled());
}

TEST_F(SessionTest, AProgramTooLargeForTheMemoryIsReportedAndTheWindowGivenBack) {
    open();
    std::string text;
    // 400 lines with 200 letters each come to 80,000 characters before numbers and keywords are
    // counted, more than the memory map takes.
    for (int n = 1; n <= 400; ++n) text += std::to_string(n) + " PRINT \"" + std::string(200, 'x') + "\"\n";
    const size_t before = run(text);
    ASSERT_TRUE(wait_said("ERROR: Program is too large to fit into memory map at address 257.", before))
        << joined(spoken());
    ASSERT_TRUE(wait_idle());
    EXPECT_TRUE(frame->editor->IsEnabled());
    EXPECT_TRUE(frame->output_text->IsEnabled());
    // The window is given back before the speech worker has said "Ready".
    EXPECT_TRUE(wait_said("Ready", before)) << joined(spoken());
}

TEST_F(SessionTest, ShiftF1InterruptsALongPrintAndNamesTheLine) {
    open();
    const size_t before = run("10 PRINT \"START\"\n20 GOTO 20\n30 END");
    ASSERT_TRUE(wait_said("START", before));
    // In the loop of line 20.
    ASSERT_TRUE(pump_until([&] { return frame->interpreter->current_line_idx == 1; }));
    EXPECT_FALSE(frame->input_field->IsEnabled());
    wxCommandEvent event;
    // The handler is called directly, so the test needs neither a key press nor the focus.
    frame->on_interrupt_program(event);
    // The message and the prompt are a single utterance, though the console shows them on two
    // lines. Waiting for "Ready" alone would fail here.
    ASSERT_TRUE(wait_said("Program interrupted at line 20. Ready", before)) << joined(spoken());
    ASSERT_TRUE(wait_idle());
    EXPECT_NE(console().find("START\nProgram interrupted at line 20.\nReady\n"), std::string::npos) << console();
    EXPECT_TRUE(frame->interpreter->cont_is_possible);

    // CONT goes on from there, without clearing the console.
    const size_t cont = spoken().size();
    type("CONT");
    ASSERT_TRUE(pump_until([&] { return frame->interpreter_is_running && frame->interpreter->_is_running; }));
    // Sent only after both running flags are up, so that it meets the continued run and not the
    // start of it.
    frame->on_interrupt_program(event);
    ASSERT_TRUE(wait_said("Program interrupted at line 20. Ready", cont));
    EXPECT_NE(console().find("START\n"), std::string::npos);
}

TEST_F(SessionTest, PauseHoldsTheRunAndResumeLetsItGoOn) {
    open();
    // The program counts in memory cell 1000, which the test can read.
    run("10 A=A+1: POKE 1000, A-INT(A/256)*256\n20 GOTO 10");
    ASSERT_TRUE(wait_running());
    const size_t before = spoken().size();
    frame->on_pause_program();
    // The second call finds the run already paused and must not announce the pause again.
    frame->on_pause_program();
    ASSERT_TRUE(wait_said("Paused. Press any key to continue.", before));
    EXPECT_EQ(count_said("Paused. Press any key to continue."), 1u);
    // The event is set while the program may go on and cleared while it is held.
    EXPECT_FALSE(frame->pause_event->is_set());
    // The run may still be finishing a statement when the pause is asked for. This gives it time
    // to stop before the cell is read.
    testing::pump_for(std::chrono::milliseconds(50));
    // The cell holds A modulo 256, as a cell cannot take a growing count: at A = 257 the program
    // pokes 257 - 1 * 256 = 1.
    const int held = frame->memory_map->peek(1000);
    testing::pump_for(std::chrono::milliseconds(100));
    // An unpaused loop would have gone on counting during these 100 ms.
    EXPECT_EQ(frame->memory_map->peek(1000), held);

    frame->on_resume_program();
    EXPECT_TRUE(frame->pause_event->is_set());
    ASSERT_TRUE(pump_until([&] { return frame->memory_map->peek(1000) != held; }));

    // An interrupt while paused ends the run at once and clears the pause.
    frame->on_pause_program();
    wxCommandEvent event;
    frame->on_interrupt_program(event);
    ASSERT_TRUE(wait_idle());
    EXPECT_FALSE(frame->program_runs().program_is_paused_by_user);
}

TEST_F(SessionTest, ClosingDuringARunStopsItAndClosesOnceItHasEnded) {
    open();
    run("10 GOTO 10");
    ASSERT_TRUE(wait_running());
    // Taken once the run is under way, so that only a "Ready" caused by closing would be found.
    const size_t before = spoken().size();
    auto destroyed = watch_destruction();
    // The program typed for the run is unsaved: the save prompt is answered No.
    AccessibleMessageDialog::ScopedTestHook no([](AccessibleMessageDialog& box) { box.answer(wxID_NO); });
    frame->Close();
    // Close() may return while the run is still ending, so the destruction itself is awaited.
    ASSERT_TRUE(pump_until([&] { return *destroyed; }, std::chrono::seconds(5)));
    // Left as it was, the pointer would dangle for later users of frame. The checks after this
    // point need only the recorded speech.
    frame = nullptr;  // destroyed by its own close
    EXPECT_FALSE(said("Ready", before));
}

TEST_F(SessionTest, InputTakesTypedValuesAndAsksAgainForANonNumber) {
    open();
    frame->editor->SetValue(
        "10 INPUT \"Age\";A\n20 PRINT A*2\n30 INPUT B,C$\n40 PRINT C$;B\n50 INPUT X,Y\n60 PRINT X+Y");
    const size_t before = spoken().size();
    frame->run_program();
    // "x" is no number, so A is asked for again, now with "Enter data" instead of the program's
    // own prompt. The 5 is then doubled to 10.
    answer("Age", "x");
    answer("Enter data", "5");
    ASSERT_TRUE(wait_said("10", before)) << joined(spoken());
    // An empty value in the middle of a line, then two values across lines.
    answer("Enter data", "7,");
    ASSERT_TRUE(wait_said("7", before)) << joined(spoken());
    answer("Enter data", "1.5");
    answer("Enter data", "2");
    // X and Y come from two turns, as one value per line was typed: 1.5 + 2 = 3.5.
    ASSERT_TRUE(wait_said("3.5", before)) << joined(spoken());
    ASSERT_TRUE(wait_idle());
    EXPECT_TRUE(
        console().ends_with("Agex\nPlease re-type\n\nEnter data5\n 10\nEnter data7,\n 7\n"
                            "Enter data1.5\nEnter data2\n 3.5\nReady\n"))
        << console();
    EXPECT_EQ(count_said("Please re-type"), 1u);
    EXPECT_TRUE(frame->input_field->IsEnabled());
}

TEST_F(SessionTest, AnInterruptWhileInputWaitsEndsTheRun) {
    open();
    const size_t before = run("10 INPUT A\n20 PRINT \"NEVER\"");
    ASSERT_TRUE(wait_said("Enter data", before));
    // The interrupt is meant for an INPUT that is active; the spoken prompt alone does not show
    // that.
    ASSERT_TRUE(pump_until([&] { return frame->inline_input_active.load(); }));
    wxCommandEvent event;
    frame->on_interrupt_program(event);
    ASSERT_TRUE(wait_idle());
    EXPECT_FALSE(frame->inline_input_active);
    EXPECT_FALSE(said("NEVER", before));
    ASSERT_TRUE(wait_said("Program interrupted at line 10. Ready", before)) << joined(spoken());
}

TEST_F(SessionTest, AnInputTypedInTheInteractiveModeLeavesTheInputLineUsable) {
    open();
    type("INPUT A");
    // The mark can be taken after typing because the only "Ready" of interest follows the answer.
    const size_t before = spoken().size();
    answer("Enter data", "3");
    ASSERT_TRUE(wait_said("Ready", before));
    ASSERT_TRUE(pump_until([&] { return !frame->inline_input_active; }));
    // Gives a late call that would disable the input field time to run, so that the next check
    // cannot pass merely by being early.
    testing::pump_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(frame->input_field->IsEnabled());
    const size_t after = spoken().size();
    type("PRINT A");
    // The variable keeps its value from one typed command to the next.
    ASSERT_TRUE(wait_said("3", after)) << joined(spoken());
}

TEST_F(SessionTest, TheEndOfARunRestoresTheModeOfItsStartWhenAsked) {
    write_settings(R"({"set_conversational_after_run": false, "after_run_action": "startup_screen"})");
    open();
    frame->on_set_active_mode("editor");
    const size_t before = run("10 PRINT 1");
    // Too short a run to be caught running: what it printed shows it ran.
    ASSERT_TRUE(wait_said("1", before)) << joined(spoken());
    ASSERT_TRUE(wait_idle());
    // With set_conversational_after_run off, the mode chosen before the run is in force again at
    // its end.
    EXPECT_EQ(frame->active_mode.load(), "editor");
    // The focus may move after the run has ended, so it is waited for and not checked at once.
    ASSERT_TRUE(pump_until([&] { return frame->editor->HasFocus(); }));
}

TEST_F(SessionTest, AfterRunActionCloseClosesTheWindowOnceReadyHasBeenSaid) {
    write_settings(R"({"after_run_action": "close"})");
    open();
    auto destroyed = watch_destruction();
    // An interrupted run does not close the window.
    run("10 GOTO 10");
    ASSERT_TRUE(wait_running());
    wxCommandEvent event;
    frame->on_interrupt_program(event);
    ASSERT_TRUE(wait_idle());
    // Time for a close that was wrongly asked for to take effect before the flag is checked.
    testing::pump_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(*destroyed);

    const size_t before = spoken().size();
    // The program typed for the run is unsaved: the save prompt is answered No.
    AccessibleMessageDialog::ScopedTestHook no([](AccessibleMessageDialog& box) { box.answer(wxID_NO); });
    // This run ends by itself at END, which is the case the setting applies to.
    run("10 END");
    ASSERT_TRUE(pump_until([&] { return *destroyed; }, std::chrono::seconds(6)));
    frame = nullptr;
    // The speech is read after the window has gone: closing must not have cut off the prompt.
    EXPECT_TRUE(said("Ready", before));
}

TEST_F(SessionTest, ClearMemoryDuringARunLetsItGoOnWithoutReady) {
    open();
    // The program only reads this cell, so a 0 found later comes from the clearing and not from
    // the run.
    frame->memory_map->poke(1000, 7);
    run("10 A=PEEK(1000)\n20 GOTO 10");
    ASSERT_TRUE(wait_running());
    const size_t before = spoken().size();
    wxCommandEvent event;
    frame->on_clear_memory(event);
    ASSERT_TRUE(wait_said("RAM has been cleared.", before)) << joined(spoken());
    // The checks below expect something not to be said, so a wrong "Ready" is given time to be
    // heard first.
    testing::pump_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(said("Ready", before)) << joined(spoken());
    EXPECT_FALSE(said("Interactive mode", before));
    EXPECT_TRUE(frame->interpreter_is_running);
    EXPECT_EQ(frame->memory_map->peek(1000), 0);
    // The loop never ends by itself, so the test stops it before the window is torn down.
    frame->on_interrupt_program(event);
    ASSERT_TRUE(wait_idle());
}

TEST_F(SessionTest, TheEditorFollowsTypedLinesAndNew) {
    open();
    type_program({"20 PRINT 2", "10 PRINT 1"});
    EXPECT_EQ(frame->editor->GetValue().utf8_string(), "10 PRINT 1\n20 PRINT 2");
    frame->editor->SetInsertionPoint(12);
    type_program({"15 PRINT 15"});
    EXPECT_EQ(frame->editor->GetValue().utf8_string(), "10 PRINT 1\n15 PRINT 15\n20 PRINT 2");
    EXPECT_EQ(frame->editor->GetInsertionPoint(), 12);

    // Both fields are set by hand to look like a program that was loaded or saved. NEW has to
    // forget the name and the saved text along with the lines.
    frame->current_program_filename = std::string("game.bas");
    frame->program_text->_editor_last_saved_text = "10 PRINT 1";
    type("NEW");
    ASSERT_TRUE(pump_until([&] { return frame->editor->GetValue().empty(); }));
    EXPECT_FALSE(frame->current_program_filename.has_value());
    EXPECT_TRUE(frame->program_text->_editor_last_saved_text.empty());
}

// LPRINT against a fake list of printers: one job per flush, on the printer
// the settings name.
TEST_F(SessionTest, LprintAndLlistPrintOneJobPerFlushOnTheSettingsPrinter) {
    // The settings name "Laser" while "Ink jet" is given here separately, so the printer of the
    // job shows which of the two decides.
    FakePrinters printers({"Laser", "Ink jet"}, "Ink jet");
    write_settings(R"({"printer_name": "Laser"})");
    open();
    type_program({"10 LPRINT \"A\";", "20 LPRINT \"B\""});
    const size_t before = spoken().size();
    type("RUN");
    ASSERT_TRUE(wait_idle());
    ASSERT_TRUE(wait_said("Ready", before));
    // Two LPRINT statements make one job: the semicolon joins their texts to "AB", and the job is
    // printed as a whole.
    ASSERT_TRUE(pump_until([&] { return printers.jobs().size() == 1; }));
    EXPECT_EQ(printers.jobs()[0].printer, "Laser");
    EXPECT_EQ(printers.jobs()[0].title, "LPRINT");
    EXPECT_EQ(testing::drawn_text(printers.jobs()[0].document), "AB\n");

    type("LLIST");
    ASSERT_TRUE(pump_until([&] { return printers.jobs().size() == 2; }));
    EXPECT_EQ(testing::drawn_text(printers.jobs()[1].document), "10 LPRINT \"A\";\n20 LPRINT \"B\"\n");
    EXPECT_FALSE(said("Printing failed: no printer is available"));
}

TEST_F(SessionTest, AFailedJobIsHeardOncePerRunOrTypedCommandWhileTheProgramGoesOn) {
    FakePrinters printers({"Laser"}, "Laser");
    printers.refuse_jobs("out of paper");
    open();
    type_program({"10 FOR I = 1 TO 3", "20 LPRINT I", "30 PRINT I", "40 NEXT I"});
    const std::string failed = "Printing failed: out of paper\n";
    const std::string heard_failed = "Printing failed: out of paper";  // shown with its line break
    // LPRINT runs three times in each run, but the total of messages may rise by only one per run:
    // 1 after the first, 2 after the second.
    for (size_t heard = 1; heard <= 2; ++heard) {
        const size_t before = spoken().size();
        type("RUN");
        ASSERT_TRUE(wait_idle());
        ASSERT_TRUE(wait_said("Ready", before));
        ASSERT_TRUE(wait_said(heard_failed, before)) << joined(spoken());
        // First the jobs end, then their messages get time to arrive. Counting sooner could miss a
        // second message.
        frame->lprint_printer().wait_for_jobs();
        testing::pump_for(std::chrono::milliseconds(100));
        EXPECT_EQ(count_said(heard_failed), heard) << joined(spoken());
        // The message comes in among the output whenever the job fails.
        std::string output = console();
        const size_t message = output.find(failed);
        ASSERT_NE(message, std::string::npos) << output;
        // With the message cut out, output such as 1, message, 2, 3 becomes the unbroken sequence
        // that the loop printed.
        output.erase(message, failed.size());
        EXPECT_NE(output.find(" 1\n 2\n 3\n"), std::string::npos) << console();
    }
    // A typed command reports its own failure, which brings the total from 2 to 3.
    type("LPRINT \"X\"");
    ASSERT_TRUE(pump_until([&] { return count_said(heard_failed) == 3; })) << joined(spoken());
}

}  // namespace
}  // namespace vontra
