// Closing a real main window (English, the recording speech engine, a
// programs folder of the test's own): the spoken save prompt and each of its
// answers, the close during a run, the shutdown with ram.dat, and the close
// requests that come while the prompt is open. The prompt is answered
// through its keys.
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <thread>

#include "basic/memory_map.h"
#include "dialogs/accessible_message_dialog.h"
#include "editor/program_files.h"
#include "platform/key_state.h"
#include "programs_folder_fixture.h"
#include "support/wait.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

const std::string kQuestion = "Program has been modified. Do you want to save it before exiting?";
// The hint about the keys is only spoken: the box itself is expected to carry kQuestion alone as
// its message.
const std::string kSpokenQuestion = kQuestion + " Press Enter for Yes, N for No, or Escape to Cancel.";

// A test may outlive several windows. `frame` is null between closed() and reopen(), so what a
// test needs from a window after its close has to be read beforehand. `destroyed` belongs to the
// current window and is replaced by watch().
class ProgramClosingTest : public testing::ProgramsFolderTest {
protected:
    void SetUp() override {
        ProgramsFolderTest::SetUp();
        if (IsSkipped()) return;
        watch();
    }
    // The window tells when it is destroyed.
    void watch() {
        // Each window gets a flag of its own. The handler holds a share of it, so a late destroy
        // event of an old window cannot set the flag of the new one.
        destroyed = std::make_shared<bool>(false);
        MyFrame* watched = frame;
        frame->Bind(wxEVT_DESTROY, [flag = destroyed, watched](wxWindowDestroyEvent& e) {
            // Destroy events of child windows travel up to the frame too, so only the frame's own
            // event counts. It is compared with the local copy because the member `frame` may have
            // changed by then.
            if (e.GetEventObject() == watched) *flag = true;
            e.Skip();
        });
    }
    // Waits until the window has closed itself.
    bool closed() {
        if (!pump_until([&] { return *destroyed; }, 10s)) return false;
        // The pointer dangles from here on. Null also tells the loops in the tests below that the
        // next case needs reopen().
        frame = nullptr;
        wxTheApp->ProcessIdle();
        return true;
    }
    // A new window after one has closed, in the same per-user folder.
    void reopen() {
        // Counted before the window is made, so that the "Ready" of an earlier window does not end
        // the wait.
        const size_t before = recording->speaks().size();
        make_frame();
        ASSERT_TRUE(pump_until([&] {
            const auto words = spoken_since(before);
            return std::find(words.begin(), words.end(), get_app_name() + "\nReady") != words.end();
        }));
        settle();
        // The window and its interpreter each hold a programs folder, so a new window needs both
        // set again before a test looks for its files in `folder`.
        frame->programs_folder = folder;
        frame->interpreter->programs_folder = folder.string();
        watch();
    }
    void set_editor(const std::string& text) { frame->editor->SetValue(wxString::FromUTF8(text)); }
    bool said_since(size_t from, const std::string& text) const {
        const auto words = spoken_since(from);
        return std::find(words.begin(), words.end(), text) != words.end();
    }
    // Counts over the whole recording, not from a position as said_since does.
    size_t count_said(const std::string& text) const {
        const auto words = spoken();
        return static_cast<size_t>(std::count(words.begin(), words.end(), text));
    }
    // Answers each prompt with `key`, once Yes has the focus; `before`
    // runs first, inside the prompt's modal loop.
    struct Prompts {
        explicit Prompts(int key, std::function<void(AccessibleMessageDialog&)> before = {})
            : hook([this, key, before](AccessibleMessageDialog& box) {
                  // Any other box is noted and given its default answer at once: left open, it
                  // would hold the test in its modal loop. It does not count as a prompt.
                  if (box.caption() != "Save changes") {
                      others.push_back(box.message());
                      box.answer(box.default_id());
                      return;
                  }
                  ++shown;
                  message = box.message();
                  style = box.style();
                  wxWindow* yes = box.FindWindow(wxID_YES);
                  yes_focused = pump_until([&] { return wxWindow::FindFocus() == yes; });
                  if (before) before(box);
                  // Only key codes below 128 are passed on as characters too: 'n' arrives as both,
                  // while WXK_NUMPAD_ENTER gets the character 0.
                  box.press_key(key, 0, key < 128 ? static_cast<wxChar>(key) : 0);
              }) {}
        int shown = 0;
        std::string message;
        long style = 0;
        bool yes_focused = false;
        std::vector<std::string> others;
        // Declared last, so that the members its callback writes to exist before it and outlive
        // it. The callback holds `this`, so a Prompts must stay where it was made.
        AccessibleMessageDialog::ScopedTestHook hook;
    };
    std::string ram_dat() const { return frame->memory_map->filename; }

    std::shared_ptr<bool> destroyed;
};

TEST_F(ProgramClosingTest, EachAnswerOfThePromptAndItsKeys) {
    struct Case {
        int key;
        bool closes;
        bool saves;
    };
    // Escape comes first and leaves its window open for 'n'. Each of the later cases finds the
    // window closed and opens a new one.
    const Case cases[] = {
        {WXK_ESCAPE, false, false}, {'n', true, false},          {'N', true, false},
        {WXK_RETURN, true, true},   {WXK_NUMPAD_ENTER, true, true}, {'y', true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (!frame) reopen();
        // A new name for each case, so that the file's existence tells about this answer and not
        // an earlier one.
        const std::string name = "p" + std::to_string(++n) + ".bas";
        frame->program_text->current_program_filename = name;
        frame->program_text->current_program_path = folder / name;
        set_editor("10 PRINT " + std::to_string(n));
        // The value differs in each case because the windows share one per-user folder: in the
        // third case ram.dat must hold 3, while the close before it left 2.
        frame->memory_map->poke(100, n);
        Prompts prompts(c.key);
        const size_t before = recording->speaks().size();
        frame->Close();
        EXPECT_EQ(prompts.shown, 1);
        EXPECT_EQ(prompts.message, kQuestion);
        EXPECT_EQ(prompts.style & (wxYES_NO | wxCANCEL | wxICON_QUESTION | wxSTAY_ON_TOP),
                  wxYES_NO | wxCANCEL | wxICON_QUESTION | wxSTAY_ON_TOP);
        EXPECT_TRUE(prompts.yes_focused);
        EXPECT_TRUE(said_since(before, kSpokenQuestion));
        EXPECT_EQ(std::filesystem::exists(folder / name), c.saves);
        if (!c.closes) {
            ASSERT_TRUE(pump_until([&] { return said_since(before, "Interactive mode"); }));
            EXPECT_FALSE(*destroyed);
            EXPECT_TRUE(frame->program_text->_editor_dirty);
            EXPECT_TRUE(frame->conversational_input_aborted.load());
            EXPECT_TRUE(frame->input_event->is_set());
            EXPECT_EQ(frame->active_mode.load(), "conversational");
            continue;
        }
        // Copied now, since closed() clears `frame`.
        const std::string memory_file = ram_dat();
        ASSERT_TRUE(closed());
        // ram.dat is written on every close that gets this far.
        EXPECT_EQ(MemoryMap(memory_file).peek(100), n);
    }
}

TEST_F(ProgramClosingTest, NoPromptForAnUnchangedOrBlankProgram) {
    const std::string cases[] = {"unchanged", "  \n\t\n"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        if (!frame) reopen();
        set_editor(text);
        if (text == "unchanged") frame->program_files()._mark_editor_saved_state();
        // Escape would keep the window, so a prompt shown by mistake also makes closed() fail.
        Prompts prompts(WXK_ESCAPE);
        frame->Close();
        ASSERT_TRUE(closed());
        EXPECT_EQ(prompts.shown, 0);
    }
}

TEST_F(ProgramClosingTest, YesWithoutANameAsksForOneAndACancelledNameKeepsTheWindow) {
    set_editor("10 PRINT \"KEEP\"");
    {
        // Cancelled: the program is still unsaved, and the window stays.
        Prompts prompts(WXK_RETURN);
        answer_save_dialog(std::nullopt);
        frame->Close();
        EXPECT_EQ(prompts.shown, 1);
        EXPECT_EQ(dialogs_shown, 1);
        // Gives a close that was merely put off the time to happen before the check.
        testing::pump_for(100ms);
        EXPECT_FALSE(*destroyed);
        EXPECT_TRUE(frame->program_text->_editor_dirty);
        // The second half closes the same window again and counts on a prompt of its own.
        EXPECT_FALSE(frame->program_files()._close_prompt_active);
    }
    Prompts prompts(WXK_RETURN);
    answer_save_dialog("kept");
    frame->Close();
    ASSERT_TRUE(closed());
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.bas"));
}

TEST_F(ProgramClosingTest, ACloseDuringARunStopsItAndClosesOnceItHasEnded) {
    struct Case {
        std::string name;
        std::string program;
        bool modified;
    };
    const Case cases[] = {
        {"RUN", "10 GOTO 10", true},
        {"RUN, unchanged", "10 GOTO 10", false},
        {"INPUT", "10 INPUT A\n20 GOTO 10", true},
        {"CONT", "10 GOTO 10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!frame) reopen();
        set_editor(c.program);
        // Marking the text as saved is what decides between one prompt and none at the end of the
        // loop.
        if (!c.modified) frame->program_files()._mark_editor_saved_state();
        frame->run_program();
        // Without this wait the close could arrive before the run has begun, and the case would
        // test an idle window.
        ASSERT_TRUE(pump_until([&] { return frame->interpreter->_is_running.load(); }));
        // The run is broken off and then resumed by a typed CONT, so the close meets a continued
        // run. The input field must be enabled again before the line can be handed over.
        if (c.name == "CONT") {
            frame->program_runs().on_interrupt_program();
            ASSERT_TRUE(pump_until([&] { return !frame->interpreter_is_running && frame->input_field->IsEnabled(); }));
            frame->input_field->SetValue("CONT");
            frame->_hand_over_input_line();
            ASSERT_TRUE(pump_until([&] { return frame->interpreter->_is_running.load(); }));
        }
        // Here the close has to end a run that is waiting for input, not one that is busy looping.
        if (c.name == "INPUT") {
            ASSERT_TRUE(pump_until([&] { return frame->inline_input_active.load(); }));
        }
        // These programs have no file name, so Yes would bring up the save dialog as well.
        Prompts prompts('n');
        frame->Close();
        ASSERT_TRUE(closed());
        EXPECT_EQ(prompts.shown, c.modified ? 1 : 0);
    }
}

TEST_F(ProgramClosingTest, CloseRequestsWhileThePromptIsOpenAreRefusedAndTheAnswerDecides) {
    set_editor("10 PRINT 1");
    // Both start with the failing value, so the checks below also fail if the prompt never opens.
    bool second_close = true;
    bool yes_refocused = false;
    Prompts prompts('n', [&](AccessibleMessageDialog& box) {
        // Yes takes the focus back whenever the box is activated again.
        box.FindWindow(wxID_NO)->SetFocus();
        wxActivateEvent activate(wxEVT_ACTIVATE, true);
        activate.SetEventObject(&box);
        box.ProcessWindowEvent(activate);
        yes_refocused = pump_until([&] { return wxWindow::FindFocus() == box.FindWindow(wxID_YES); });
        // Close() returns false when the request is refused.
        second_close = frame->Close();
        // SYSTEM asks for the close through the GUI thread.
        frame->_quit_app_from_interpreter();
        // Lets the request from SYSTEM be handled while the prompt is still open.
        testing::pump_for(100ms);
    });
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(exit);
    EXPECT_TRUE(yes_refocused);
    EXPECT_FALSE(second_close);
    ASSERT_TRUE(closed());
    // Three requests, from the menu, Close() and SYSTEM, share a single prompt.
    EXPECT_EQ(prompts.shown, 1);
}

TEST_F(ProgramClosingTest, ARamDatThatCannotBeWrittenIsHeardAndTheWindowStillCloses) {
    const std::string memory_file = ram_dat();
    std::filesystem::remove(memory_file);
    std::filesystem::create_directories(memory_file);  // a folder where the file would go
    Prompts prompts(WXK_ESCAPE);
    frame->Close();
    ASSERT_TRUE(closed());
    // The editor was left untouched, so the only box expected is the error, which Prompts keeps in
    // `others`.
    ASSERT_EQ(prompts.others.size(), 1u);
    EXPECT_EQ(prompts.others[0].find("Memory saving error: "), 0u) << prompts.others[0];
    EXPECT_EQ(count_said("Error. " + prompts.others[0] + ". Press Enter."), 1u);
}

TEST_F(ProgramClosingTest, ByRealKeysAltF4AsksEscapeStaysAndNCloses) {
    set_editor("10 PRINT \"REAL\"");
    ASSERT_TRUE(focus(frame->input_field));
    // The prompt has the keyboard, as a window manager would give it.
    int key = WXK_ESCAPE;
    int shown = 0;
    // The hook reads `key` by reference, so the second half changes the answer by assigning to it.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        ++shown;
        EXPECT_TRUE(pump_until([&] {
            if (wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == &box) return true;
            box.Raise();
            box.SetFocus();
            return false;
        }));
        wxUIActionSimulator().Char(key);
        // If the key did not reach the box, No ends the modal loop, so that the test fails instead
        // of hanging.
        if (!pump_until([&] { return !box.IsModal(); })) box.answer(wxID_NO);
    });
    size_t before = recording->speaks().size();
    wxUIActionSimulator().Char(WXK_F4, wxMOD_ALT);
    ASSERT_TRUE(pump_until([&] { return said_since(before, "Interactive mode"); }));
    EXPECT_TRUE(said_since(before, kSpokenQuestion));
    EXPECT_FALSE(*destroyed);

    key = 'n';
    ASSERT_TRUE(focus(frame->input_field));
    const std::string memory_file = ram_dat();
    // Removed so that the file found at the end must come from this close.
    std::filesystem::remove(memory_file);
    wxUIActionSimulator().Char(WXK_F4, wxMOD_ALT);
    ASSERT_TRUE(closed());
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(std::filesystem::exists(memory_file));
}

// The question as long as it would be spoken (60 ms a character, some 9 s).
class SpokenPromptTest : public ProgramClosingTest {
protected:
    // Set in the constructor, which runs before SetUp.
    SpokenPromptTest() { ms_per_char = 60; }
};

TEST_F(SpokenPromptTest, TheAnswerCutsTheRestOfTheQuestionAndCtrlCutsItBeforeTheBox) {
    Prompts prompts(WXK_ESCAPE);
    const size_t before = recording->speaks().size();
    const int answer = frame->program_files().ask_to_save_modified_program("Do you want to save it first?");
    EXPECT_EQ(answer, wxID_CANCEL);
    // Speech queued behind the question follows the answer at once.
    frame->announce("After");
    ASSERT_TRUE(pump_until([&] { return said_since(before, "After"); }, 5s));
    const std::string question = "Do you want to save it first? Press Enter for Yes, N for No, or Escape to Cancel.";
    auto calls = recording->speaks();
    const auto asked = std::find_if(calls.begin() + static_cast<long>(before), calls.end(),
                                    [&](const SpeechRecording::Call& c) { return c.spoken == question; });
    ASSERT_NE(asked, calls.end());
    // The question has 81 characters, about 4.9 s at 60 ms each. Less than 3.5 s between its start
    // and the last utterance shows that the rest was cut.
    EXPECT_LT(calls.back().t - asked->t, 3.5);

    // Ctrl while the question is spoken cuts it: the box comes at once,
    // not after the 2 s bound.
    auto keys = std::make_shared<FakeKeyState>();
    ScopedKeyState scoped(keys);
    // Taken before the thread starts: the first question had the same words and must not trigger
    // the key press.
    const size_t asked_again = recording->speaks().size();
    // The call below blocks this thread until the box is answered, so Ctrl has to come from
    // another one, once the question has begun.
    std::thread presser([&] {
        testing::wait_until([&] {
            const auto all = recording->speaks();
            for (size_t i = asked_again; i < all.size(); ++i)
                if (all[i].spoken == question) return true;
            return false;
        });
        keys->press(Key::control);
    });
    const auto start = std::chrono::steady_clock::now();
    Prompts later(WXK_ESCAPE, [&](AccessibleMessageDialog&) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    });
    frame->program_files().ask_to_save_modified_program("Do you want to save it first?");
    // Joined before the locals it refers to go away; destroying a thread that is still joinable
    // would end the process.
    presser.join();
    // The time is checked inside the hook, so without a box it would go unchecked.
    EXPECT_EQ(later.shown, 1);
}

}  // namespace
}  // namespace vontra
