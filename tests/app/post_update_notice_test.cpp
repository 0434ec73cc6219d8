// The notice at the first start after an update, over the real main window:
// what is said and shown, the window and the guard around it, the flag,
// the start action that follows, the window brought to the front after a
// restart by the installer, and a find made while the notice is open.
#include <stdexcept>

#include "app/update_window.h"
#include "support/modal_script.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;

// Tests reach the notice in two ways. Some let make_frame show it during the window's own start.
// Others open a quiet window first and call a separate UpdateController on it, so each step can be
// recorded.
class PostUpdateNoticeTest : public testing::UpdateWindowTest {
protected:
    // The notice's controller over a running window, with every step that
    // reaches outside recorded in `log`.
    UpdateController::Dependencies notice_dependencies() {
        // Starts from the base fixture's recording callbacks and replaces those that matter to the
        // notice.
        UpdateController::Dependencies d = recorded();
        d.save_settings = [this] {
            // Looks at the flag at the moment of saving. "saved" alone proves that it was cleared
            // first, and a missing flag counts as still set.
            log.push_back(frame->settings.get_bool("first_run_after_update", true) ? "saved with the flag" : "saved");
        };
        d.show_app_menu = [this] { log.push_back("menu"); };
        d.open_program_database = [this] { log.push_back("catalog"); };
        d.bring_to_front = [this] { log.push_back("front"); };
        // Both pointers lead into the window's own fields, so the controller and the window share
        // this state. The window must outlive a controller made from these dependencies.
        d.pending_update_args = &frame->_pending_update_args;
        d.post_update_speech_guard = &frame->_post_update_speech_guard;
        return d;
    }
    void start_window() {
        // The stored version equals the 1.8 that the notice names, so this start does not count as
        // the first after an update. With 1.7 stored, as in the next test, the notice appears.
        write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.8"})");
        make_frame();
        greeted();
    }
};

TEST_F(PostUpdateNoticeTest, TheFirstStartAfterAnUpdateSpeaksAndShowsTheNoticeThenSavesTheFlag) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.7"})");
    std::string caption, message;
    long style = 0;
    bool disabled = false, ok_focused = false, guard = false, critical = false;
    std::vector<std::string> heard;
    // Set before make_frame, because the box opens during the window's start. The hook runs while
    // the box is open. It copies the state for checks after closing, when the guard is already
    // down and the window enabled again.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        caption = box.caption();
        message = box.message();
        style = box.style();
        disabled = !frame->IsEnabled();
        guard = frame->_post_update_speech_guard;
        critical = frame->tts_critical_section();
        // Without a window manager the box is not activated under Xvfb, so
        // the focus it asks for stays pending; OK is its default button.
        ok_focused = box.GetDefaultItem() == box.FindWindow(wxID_OK);
        heard = spoken();
        box.press_key(WXK_RETURN);
    });
    make_frame();
    // The caption alone is not enough, as it is filled in while the box is still open. The enabled
    // window shows that the notice has ended.
    ASSERT_TRUE(pump_until([&] { return !caption.empty() && frame->IsEnabled(); }));
    EXPECT_EQ(caption, "Update successful");
    EXPECT_EQ(message, "The application has been successfully updated to version 1.8.");
    EXPECT_EQ(style, wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(ok_focused);
    EXPECT_TRUE(guard);
    EXPECT_TRUE(critical);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "The application has been successfully updated to version 1.8. Press Enter.");
    EXPECT_FALSE(frame->_post_update_speech_guard);
    EXPECT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back() == "Interactive mode"; }));
    const auto saved = nlohmann::json::parse(testing::read_whole_file(settings_file()));
    // The fallback is true, so a flag missing from the saved file fails the test just like one
    // left set.
    EXPECT_EQ(saved.value("first_run_after_update", true), false);
}

TEST_F(PostUpdateNoticeTest, TheStartActionFollowsOnlyOnceTheBoxHasClosed) {
    start_window();
    struct Case {
        const char* startupaction;  // none: not stored
        const char* taken;
    };
    const Case cases[] = {
        {"menu", "menu"},
        {"catalog", "catalog"},
        {"conversational", "interactive"},
        {nullptr, "interactive"},
        {"something else", "interactive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startupaction ? c.startupaction : "(none)");
        frame->settings.set("first_run_after_update", true);
        if (c.startupaction) {
            frame->settings.set("startupaction", c.startupaction);
        } else {
            // Replaces all settings, because the previous case left a startupaction behind and
            // setting another value would not remove it. The flag has to be given again for the
            // same reason.
            frame->settings.replace(SettingsAccess::Json{{"first_run_after_update", true}});
        }
        log.clear();
        // A value that no correct run gives: if the hook never ran, the check for 0 below would
        // fail.
        size_t posted_while_shown = 99;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            posted_while_shown = posted.size();
            box.answer(wxID_OK);
        });
        UpdateController notice(notice_dependencies());
        notice._show_post_update_dialog();
        EXPECT_EQ(posted_while_shown, 0u);
        // The flag is saved after the critical section has ended. The start action is missing here
        // because it is only posted, and run_posted performs it.
        EXPECT_EQ(log, (std::vector<std::string>{"begin critical", "end critical", "saved"}));
        ASSERT_EQ(posted.size(), 1u);
        run_posted();
        EXPECT_EQ(log.back(), c.taken);
    }
}

TEST_F(PostUpdateNoticeTest, AfterARestartByTheInstallerTheWindowComesToTheFrontFirst) {
    start_window();
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "--post-update-focus" : "no flag");
        log.clear();
        size_t said_before_front = 0;
        UpdateController::Dependencies d = notice_dependencies();
        d.is_post_update_restart = restart;
        // The window's greeting has already been spoken, so only utterances beyond this count
        // belong to the notice.
        const size_t from = spoken().size();
        d.bring_to_front = [&] {
            said_before_front = spoken().size() - from;
            log.push_back("front");
        };
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) { box.answer(wxID_OK); });
        UpdateController notice(d);
        notice._show_post_update_dialog();
        ASSERT_FALSE(log.empty());
        // Checks both directions: "front" is the first step after a restart by the installer, and
        // something else is first without one.
        EXPECT_EQ(log.front() == "front", restart);
        EXPECT_EQ(said_before_front, 0u);
    }
}

TEST_F(PostUpdateNoticeTest, AGuardThatWasSetStaysSetAndABoxThatFailsStillLeadsOn) {
    start_window();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the box fails" : "the box is shown");
        log.clear();
        frame->settings.set("first_run_after_update", true);
        frame->settings.set("startupaction", "menu");
        // Set beforehand, so that putting back the old value can be told from simply clearing the
        // guard.
        frame->_post_update_speech_guard = true;
        UpdateController::Dependencies d = notice_dependencies();
        bool guard_during = false;
        // Takes the place of showing the box. Throwing here imitates a box that cannot be shown,
        // and in that case the hook below is not reached.
        d.show_box = [&](AccessibleMessageDialog& box) -> int {
            guard_during = frame->_post_update_speech_guard;
            if (fails) throw std::runtime_error("no display");
            return box.ShowModal();
        };
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) { box.answer(wxID_OK); });
        UpdateController notice(d);
        notice._show_post_update_dialog();
        EXPECT_TRUE(guard_during);
        EXPECT_TRUE(frame->_post_update_speech_guard) << "restored, not cleared";
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_FALSE(frame->tts_critical_section());
        // A notice that could not be shown comes again at the next start.
        EXPECT_EQ(frame->settings.get_bool("first_run_after_update", false), fails);
        run_posted();
        EXPECT_EQ(log.back(), "menu");
    }
    // The loop leaves the guard set, since the notice restores the value it found.
    frame->_post_update_speech_guard = false;
}

TEST_F(PostUpdateNoticeTest, AFindDuringTheNoticeIsOfferedAfterItAndBeforeTheStartAction) {
    start_window();
    frame->settings.set("startupaction", "menu");
    std::vector<std::string> boxes;
    // The hook is installed before the controller exists, so it reaches the controller through
    // this pointer, which is filled in before the notice is shown.
    UpdateController* running = nullptr;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        boxes.push_back(box.caption());
        if (box.caption() == "Update successful") {
            running->_on_startup_update_found("1.9", installer_url());
            // Gives an offer that wrongly opened over the notice time to appear. It would then be
            // pressed into boxes while the notice was still unanswered.
            pump_for(100ms);
            box.answer(wxID_OK);
        } else {
            // Declining the update lets the start go on to the menu action checked below.
            box.answer(wxID_NO);
        }
    });
    UpdateController notice(notice_dependencies());
    running = &notice;
    notice._show_post_update_dialog();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Update successful", "Update"}));
    EXPECT_FALSE(frame->_pending_update_args);
    run_posted();
    EXPECT_EQ(log.back(), "menu");
}

TEST_F(PostUpdateNoticeTest, ARestartByTheInstallerKeepsTheGreetingOutOfTheNotice) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.7"})");
    std::vector<std::string> heard;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        // Keeps the box open long enough for a greeting to be spoken over it, so its absence from
        // the copied words means something.
        pump_for(800ms);
        heard = spoken();
        box.answer(wxID_OK);
    });
    make_frame(true);
    ASSERT_TRUE(pump_until([&] { return !heard.empty(); }));
    for (const auto& words : heard) EXPECT_FALSE(words.ends_with("Ready")) << words;
}

}  // namespace
}  // namespace vontra
