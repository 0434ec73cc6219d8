// The first-start question on the real main window: what is spoken and
// shown, what each answer stores and leads to, the Ctrl monitor, a waiting
// update, and a box that cannot be shown.
#include <wx/button.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/first_run_question.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// The question is reached in two ways: one test lets a starting window ask it by itself, the
// others make the window first and call ask_first_run_question with dependencies whose follow-ups
// are recorded instead of carried out.
class FirstRunQuestionTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        lang::set_language("en");
    }
    void TearDown() override {
        lang::set_language("cs");
        WindowTest::TearDown();
    }
    // The question's dependencies on a window that is already running, with
    // the follow-ups recorded in `log` and posted work kept in `posted`.
    FirstRunQuestionDependencies recorded_dependencies() {
        // Starts from the window's own dependencies, so whatever is not replaced below still acts
        // on the real frame; that is why the tests can check its settings, its flags and the
        // settings file.
        FirstRunQuestionDependencies d = frame->first_run_question_dependencies();
        d.keys = keys;
        // Taking empties `pending`, so a second call finds no update and the same offer cannot be
        // made twice.
        d.take_pending_update = [this]() { return std::exchange(pending, std::nullopt); };
        d.show_new_version_dialog = [this](const PendingUpdate& u) { log.push_back("offer " + u.candidate_version); };
        d.open_program_database = [this] { log.push_back("catalog"); };
        d.reset_to_conversational_mode = [this] { log.push_back("interactive"); };
        d.post_to_gui = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        return d;
    }
    // Runs the kept work in the order it was posted, including work that is posted while this
    // runs.
    void run_posted() {
        while (!posted.empty()) {
            // Moved out and erased before the call: work that posts again may make the vector
            // reallocate, which would destroy a function still running inside it.
            auto work = std::move(posted.front());
            posted.erase(posted.begin());
            work();
        }
    }

    // Shared with the question through the dependencies, so a test can press and release keys
    // while the box is open.
    std::shared_ptr<FakeKeyState> keys = std::make_shared<FakeKeyState>();
    std::optional<PendingUpdate> pending;
    std::vector<std::string> log;
    std::vector<std::function<void()>> posted;
};

// Covers the whole path through the window's start: the hook is in place before make_frame, and
// the box is answered when the start opens it.
TEST_F(FirstRunQuestionTest, TheFirstStartAsksAndEachAnswerLeadsOn) {
    struct Case {
        int key;
        bool game_setup;
    };
    // The catalog that Yes opens is closed as soon as it is open.
    testing::StartScreenMenuCloser close_start_screens(frame);
    for (const Case c : {Case{'Y', true}, Case{'N', false}}) {
        SCOPED_TRACE(static_cast<char>(c.key));
        first_start = true;
        // Removes what the previous round left there, so that N does not start from the settings
        // stored by Y.
        std::filesystem::remove_all(home.path() / "appdata");
        // The recording goes on across both rounds and the question has the same words in each;
        // searching from here keeps the second round from passing on the speech of the first.
        const size_t from = recording->speaks().size();
        std::string file_when_asked;
        bool disabled = false, flags_set = false, yes_focused = false;
        std::string title;
        long style = 0;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            // Any other box the start may open is cancelled unrecorded, so `title` stays empty
            // until the question itself appears.
            if (box.caption() != first_run_title()) return box.answer(wxID_CANCEL);
            title = box.caption();
            style = box.style();
            // The disabled frame and the two flags last only while the question is open, so they
            // are read here and checked after it has closed.
            disabled = !frame->IsEnabled();
            flags_set = frame->_first_run_dialog_active && frame->_post_update_speech_guard;
            // Under Xvfb without a window manager the box is not activated,
            // so the focus it asks for stays pending: Yes is its default.
            yes_focused = box.GetDefaultItem() == box.FindWindow(wxID_YES);
            // Read before the answer, so that after N the file can be compared with its exact
            // content at the time of asking.
            file_when_asked = testing::read_whole_file(settings_file());
            // Answers by key and not with box.answer, so the way from Y and N to their answers is
            // tested too.
            box.press_key(c.key, 0, c.key);
        });
        make_frame();
        // The flag alone is not enough, as it is also false before the question opens; a filled
        // title proves the box has been up.
        ASSERT_TRUE(pump_until([&] { return !title.empty() && !frame->_first_run_dialog_active; }));
        EXPECT_EQ(title, "First start");
        EXPECT_EQ(style, wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP);
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(flags_set);
        EXPECT_TRUE(yes_focused);
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_FALSE(frame->_post_update_speech_guard);
        const std::string expected = "First start: " + first_run_question_text() + " Press Y for Yes or N for No.";
        EXPECT_EQ(first_run_spoken_text(), expected);
        const auto speaks = recording->speaks();
        ASSERT_GT(speaks.size(), from);
        EXPECT_TRUE(std::any_of(speaks.begin() + from, speaks.end(),
                                [&](const auto& call) { return call.text.find(expected) != std::string::npos; }));
        if (c.game_setup) {
            // Each fallback differs from the expected value, so a missing key fails: without
            // announce_running_on_start, for example, value() gives true where false is expected.
            const auto saved = nlohmann::json::parse(testing::read_whole_file(settings_file()));
            EXPECT_EQ(saved.value("startupaction", ""), "catalog");
            EXPECT_EQ(saved.value("run_after_open_from_catalog", false), true);
            EXPECT_EQ(saved.value("suppress_load_errors_after_loading", false), true);
            EXPECT_EQ(saved.value("announce_running_on_start", true), false);
            EXPECT_EQ(saved.value("after_run_action", ""), "startup_screen");
        } else {
            EXPECT_EQ(testing::read_whole_file(settings_file()), file_when_asked);
            EXPECT_TRUE(pump_until([&] {
                const auto all = spoken();
                // The size is checked first because size() - 2 is unsigned and would wrap around
                // with fewer than two entries.
                return all.size() >= 2 && all[all.size() - 2].ends_with("Ready") && all.back() == "Interactive mode";
            }));
        }
        // Destroy only queues a top-level window for deletion; the idle pass below deletes it
        // before the next round makes its own, and the null pointer keeps others from using it.
        frame->Destroy();
        frame = nullptr;
        testing::pump_for(20ms);
        wxTheApp->ProcessIdle();
    }
}

TEST_F(FirstRunQuestionTest, YesStoresTheGameSetUpAndOpensTheCatalogNoChangesNothing) {
    make_frame();
    for (const int answer : {wxID_YES, wxID_NO}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        log.clear();
        // Each round begins with a stored value other than the one Yes writes, so a change after
        // Yes and no change after No can both be seen.
        frame->settings.set("startupaction", "conversational");
        frame->_save_settings();
        const std::string before = testing::read_whole_file(settings_file());
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) { box.answer(answer); });
        ask_first_run_question(recorded_dependencies());
        // Answering only posts the follow-up; nothing reaches `log` until run_posted plays the
        // part of the GUI thread.
        EXPECT_TRUE(log.empty()) << "the follow-up waits for the GUI thread";
        run_posted();
        if (answer == wxID_YES) {
            EXPECT_EQ(log, std::vector<std::string>{"catalog"});
            EXPECT_EQ(frame->settings.get_string("startupaction", ""), "catalog");
            EXPECT_NE(testing::read_whole_file(settings_file()), before);
        } else {
            EXPECT_EQ(log, std::vector<std::string>{"interactive"});
            EXPECT_EQ(testing::read_whole_file(settings_file()), before);
        }
    }
}

TEST_F(FirstRunQuestionTest, AWaitingUpdateIsOfferedFirstAfterEitherAnswer) {
    make_frame();
    for (const auto& [answer, then] : {std::pair{wxID_YES, "catalog"}, std::pair{wxID_NO, "interactive"}}) {
        log.clear();
        pending = PendingUpdate{"1.9", "https://host/vbisetup.exe"};
        // The copy is needed because a C++17 lambda cannot capture a structured binding by
        // reference.
        AccessibleMessageDialog::ScopedTestHook hook([&, answer = answer](AccessibleMessageDialog& box) {
            // A find while the question is open only waits.
            box.answer(answer);
        });
        ask_first_run_question(recorded_dependencies());
        run_posted();
        // With Yes the log is "offer 1.9", "catalog"; with No it is "offer 1.9", "interactive".
        EXPECT_EQ(log, (std::vector<std::string>{"offer 1.9", then}));
        EXPECT_FALSE(pending);
    }
}

TEST_F(FirstRunQuestionTest, AfterAnAcceptedOfferTheClosingWindowGetsNoStartScreen) {
    make_frame();
    pending = PendingUpdate{"1.9", "https://host/vbisetup.exe"};
    FirstRunQuestionDependencies d = recorded_dependencies();
    d.show_new_version_dialog = [&](const PendingUpdate&) {
        log.push_back("offer accepted");
        // The frame object still exists after this, but is marked for deletion; the follow-up has
        // to notice that and stop, or "catalog" would appear in the log as well.
        frame->Destroy();  // what the installer's start leads to
    };
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) { box.answer(wxID_YES); });
    ask_first_run_question(d);
    run_posted();
    EXPECT_EQ(log, std::vector<std::string>{"offer accepted"});
    frame = nullptr;
    testing::pump_for(20ms);
    wxTheApp->ProcessIdle();
}

// The monitor on a queue of the test's own: no speech worker takes it, so
// the question is still being "spoken" while the box is open.
class FirstRunCtrlTest : public FirstRunQuestionTest {
protected:
    FirstRunQuestionDependencies quiet_dependencies() {
        FirstRunQuestionDependencies d = recorded_dependencies();
        d.tts_queue = queue;
        d.tts_interrupt_event = interrupt;
        d.speech_worker = nullptr;
        return d;
    }
    // Empties the queue and counts its INTERRUPT messages, dropping the others, so each call
    // reports what came since the one before.
    size_t interrupts() {
        size_t n = 0;
        while (auto m = queue->get_nowait()) n += std::holds_alternative<msg::INTERRUPT>(*m);
        return n;
    }
    // Lets the monitor look a few times more.
    void let_the_monitor_look() { ASSERT_TRUE(keys->wait_for_queries(keys->queries() + 3, 2s)); }

    std::shared_ptr<TtsQueue> queue = std::make_shared<TtsQueue>();
    EventPtr interrupt = make_event();
    // No test here advances this clock, so time measured by it stands still while the box is open.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(FirstRunCtrlTest, EachNewPressOfCtrlCutsOnceAndTheMonitorEndsWithTheQuestion) {
    make_frame();
    set_spoken_box_clock(clock);
    std::vector<std::pair<bool, size_t>> cuts;  // event set, INTERRUPT messages
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        // Discards what was queued before the box opened, so the first count covers the first key
        // step alone.
        interrupts();
        // The second true is Ctrl still held down, which is no new press. After the release the
        // last true is one, so the steps give 1, 0, 0 and 1 interrupts.
        for (const bool down : {true, true, false, true}) {
            // Cleared before the key changes, so a set event can only come from this step.
            interrupt->clear();
            down ? keys->press(Key::control) : keys->release(Key::control);
            let_the_monitor_look();
            cuts.emplace_back(interrupt->is_set(), interrupts());
        }
        box.answer(wxID_NO);
    });
    ask_first_run_question(quiet_dependencies());
    // The clock is set apart from the dependencies, so it has to be taken back separately.
    set_spoken_box_clock(nullptr);
    const std::vector<std::pair<bool, size_t>> expected{{true, 1}, {false, 0}, {false, 0}, {true, 1}};
    EXPECT_EQ(cuts, expected);
    // Answered while the question was still "spoken": no monitor is left.
    const size_t after = keys->queries();
    // A monitor still running would go on querying the keys during this wait and raise the count.
    testing::pump_for(50ms);
    EXPECT_EQ(keys->queries(), after);
    EXPECT_TRUE(interrupt->is_set()) << "the answer cuts the rest of the question";
}

TEST_F(FirstRunCtrlTest, ABoxThatCannotBeShownGivesEverythingBack) {
    make_frame();
    set_spoken_box_clock(clock);
    FirstRunQuestionDependencies d = quiet_dependencies();
    // Set beforehand because from false, restoring and clearing would give the same result.
    frame->_post_update_speech_guard = true;
    // Throws in place of showing the box, so the exception leaves ask_first_run_question by the
    // path on which the frame, the flags and the monitor must still be given back.
    d.show_box = [](AccessibleMessageDialog&) -> int { throw std::runtime_error("no display"); };
    EXPECT_THROW(ask_first_run_question(d), std::runtime_error);
    set_spoken_box_clock(nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(frame->_first_run_dialog_active);
    EXPECT_TRUE(frame->_post_update_speech_guard) << "restored, not cleared";
    const size_t after = keys->queries();
    testing::pump_for(50ms);
    EXPECT_EQ(keys->queries(), after);
}

}  // namespace
}  // namespace vontra
