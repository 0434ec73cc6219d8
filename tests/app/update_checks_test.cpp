// The update checks over the real main window and a local server: the
// silent check at start-up with the start screens it may end, and Help >
// Check for updates with each of its outcomes.
#include <wx/evtloop.h>

#include "app/update_window.h"
#include "dialogs/application_menu_dialog.h"
#include "platform/clock.h"
#include "support/modal_script.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;

constexpr const char* kVersionPath = "/vontra/interpreter/version.txt";

class UpdateChecksTest : public testing::UpdateWindowTest {
protected:
    void serve_version(const std::string& text, double delay = 0) {
        server_.set_routes({{kVersionPath, {{"body", text}, {"delay", delay}}}});
    }
    bool version_was_asked() const {
        for (const auto& r : server_.requests())
            if (r["path"] == kVersionPath) return true;
        return false;
    }
    // Every box shown: its caption and message; the offer is answered No
    // and every other box OK.
    AccessibleMessageDialog::ScopedTestHook record_boxes() {
        // The hook works only while the returned object lives, so a test has to keep it in a
        // variable. Answering No where that button exists keeps an offer from going on to a
        // download.
        return AccessibleMessageDialog::ScopedTestHook([this](AccessibleMessageDialog& box) {
            boxes.push_back(box.caption() + ": " + box.message());
            box.answer(box.has_button(wxID_NO) ? wxID_NO : wxID_OK);
        });
    }
    bool heard(const std::string& words) const {
        const auto all = spoken();
        return std::find(all.begin(), all.end(), words) != all.end();
    }

    std::vector<std::string> boxes;
    // Has the form record_boxes gives an entry, caption, colon and message, so whole entries can
    // be compared.
    const std::string offer = "Update: A new version 1.9 is available. Do you want to install it?";
};

TEST_F(UpdateChecksTest, AtStartUpNothingIsSaidOrShownUnlessANewerVersionIsFound) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        bool reachable = true;
    };
    const Case cases[] = {
        {"the newest version", [&] { serve_version("1.8\n"); }},
        {"an older version", [&] { serve_version("1.7"); }},
        {"an invalid version", [&] { serve_version("abc"); }},
        {"no version file", [&] { server_.set_routes(nlohmann::json::object()); }},
        {"no server",
         [&] {
             // From here on the base URL no longer names the test server and no other case points
             // it back, so this case has to stay last.
             program_.write("server.json", nlohmann::json{{"base_url", "https://127.0.0.1:1"}}.dump());
             server::load_base_url();
         },
         false},
    };
    auto hook = record_boxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A request left from the window before would satisfy version_was_asked at once.
        server_.clear_requests();
        c.serve();
        make_frame();
        greeted();
        if (c.reachable) {
            ASSERT_TRUE(pump_until([&] { return version_was_asked(); }, 5s));
            // The request is logged before its answer has been dealt with; a box shown by mistake
            // needs this time to appear.
            pump_for(300ms);
        } else {
            pump_for(1500ms);
        }
        EXPECT_TRUE(boxes.empty());
        const auto said = spoken();
        EXPECT_TRUE(said.back().ends_with("Ready")) << said.back();
        // Destroy only marks a top-level window for deletion, and wx deletes it in idle
        // processing. ProcessIdle below therefore finishes off this window before the next case
        // makes another.
        frame->Destroy();
        frame = nullptr;
        pump_for(20ms);
        wxTheApp->ProcessIdle();
    }
}

TEST_F(UpdateChecksTest, TheCloseDoesNotWaitForACheckUnderWay) {
    auto hook = record_boxes();
    // The held-back answer keeps the check running during the close, so a close that waited for it
    // would exceed the 2 s allowed below.
    serve_version("1.9", 30);
    make_frame();
    ASSERT_TRUE(pump_until([&] { return version_was_asked(); }, 5s));
    const auto start = std::chrono::steady_clock::now();
    frame->Close(true);
    frame = nullptr;
    pump_for(20ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateChecksTest, AFindWhileTheMenuIsTheStartScreenEndsItAndTheOfferFollows) {
    write_settings(R"({"startupaction": "menu", "last_run_version": "1.8"})");
    serve_version("1.9");
    ApplicationMenuDialog* menu = nullptr;
    int menu_result = 0;
    // Set up before make_frame, so that the menu is caught as soon as it opens; the condition
    // tests frame first, as there is no window yet.
    testing::RunWhenReady watch([&] { return frame && frame->_startup_modal_dlg; },
                                [&] {
                                    menu = dynamic_cast<ApplicationMenuDialog*>(frame->_startup_modal_dlg);
                                    // Read when it hides: by its destroy event the
                                    // dialog part of it is already gone.
                                    menu->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
                                        // Show events come for appearing as well as for hiding,
                                        // and only at the hide is the return code settled.
                                        if (e.GetEventObject() == menu && !e.IsShown())
                                            menu_result = menu->GetReturnCode();
                                        e.Skip();
                                    });
                                });
    auto hook = record_boxes();
    make_frame();
    ASSERT_TRUE(pump_until([&] { return !boxes.empty(); }, 10s));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_result, wxID_CANCEL);
    EXPECT_EQ(boxes, std::vector<std::string>{offer});
    EXPECT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back() == "Interactive mode"; }));
    EXPECT_EQ(frame->_startup_modal_dlg, nullptr);
    // Once offered, the find must not stay stored, or it would look as if it were still waiting.
    EXPECT_FALSE(frame->_pending_update_args);
}

// The steps nest: the menu runs, open_inner shows a box over it, and the hook reports the find
// from inside that box. The menu may end only after the inner box returns, and then the offer
// comes, which gives order = {"inner closed", "Update"}.
TEST_F(UpdateChecksTest, AStartScreenWithAWindowOverItEndsOnlyOnceThatWindowHasClosed) {
    // With wxGTK a modal dialog ended while another runs over it never
    // returns from ShowModal: this test would hang without the wait.
    write_settings(R"({"startupaction": "menu", "check_updates_on_start": false, "last_run_version": "1.8"})");
    bool menu_still_open = false, inner_still_open = false;
    std::vector<std::string> order;
    testing::RunWhenReady open_inner([&] { return frame && frame->_startup_modal_dlg; },
                                     [&] {
                                         AccessibleMessageDialog inner(frame->_startup_modal_dlg, "over the menu",
                                                                       "Inner");
                                         inner.ShowModal();
                                         order.push_back("inner closed");
                                     });
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        if (box.caption() == "Inner") {
            wxDialog* menu = frame->_startup_modal_dlg;
            // Start-up checks are off in the settings, so this call is the only find and comes at
            // a known moment.
            frame->_on_startup_update_found("1.9", installer_url());
            // Gives a menu that would end too early the time to do so before its state is read.
            pump_for(200ms);
            menu_still_open = menu->IsModal() && menu->IsShown();
            inner_still_open = box.IsModal();
            box.answer(wxID_OK);
            return;
        }
        order.push_back(box.caption());
        box.answer(wxID_NO);
    });
    make_frame();
    ASSERT_TRUE(pump_until([&] { return order.size() == 2; }, 10s));
    EXPECT_TRUE(menu_still_open);
    EXPECT_TRUE(inner_still_open);
    EXPECT_EQ(order, (std::vector<std::string>{"inner closed", "Update"}));
}

TEST_F(UpdateChecksTest, AFindWaitsForTheFirstStartQuestionAndIsOfferedAtOnceWithoutAStartScreen) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.8"})");
    auto hook = record_boxes();
    make_frame();
    greeted();
    frame->_first_run_dialog_active = true;
    frame->_on_startup_update_found("1.9", installer_url());
    pump_for(100ms);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(frame->_pending_update_args);
    EXPECT_EQ(frame->_pending_update_args->first, "1.9");

    frame->_first_run_dialog_active = false;
    // Forgets the stored find, so the offer below can come only from the second call.
    frame->_pending_update_args.reset();
    frame->_on_startup_update_found("1.9", installer_url());
    EXPECT_EQ(boxes, std::vector<std::string>{offer});
    EXPECT_FALSE(frame->_pending_update_args);
}

TEST_F(UpdateChecksTest, CheckForUpdatesTellsEachOutcome) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.8"})");
    struct Case {
        const char* what;
        std::function<void()> serve;
        std::string box;
        std::string spoken;  // empty: the box's own announcement
        bool interactive_after;
    };
    const std::string latest = "You are using the latest version 1.8.";
    const Case cases[] = {
        {"the running version", [&] { serve_version("1.8"); }, "Update: " + latest, latest + " Press Enter.", true},
        {"an older one", [&] { serve_version("1.7"); }, "Update: " + latest, latest + " Press Enter.", true},
        {"a newer one", [&] { serve_version("1.9"); }, offer, "", true},
        {"abc", [&] { serve_version("abc"); }, "Update: Invalid version number format on the server.", "", false},
        {"no version file", [&] { server_.set_routes(nlohmann::json::object()); },
         "Update: Unable to check for updates: ", "", false},
    };
    auto hook = record_boxes();
    make_frame();
    greeted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        boxes.clear();
        // With 5 texts spoken so far, only those from index 5 on belong to this case.
        const size_t from = spoken().size();
        wxCommandEvent check;
        frame->on_check_update(check);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].starts_with(c.box)) << boxes[0];
        EXPECT_TRUE(frame->IsEnabled());
        if (!c.spoken.empty()) {
            const auto said = spoken();
            EXPECT_EQ(std::vector<std::string>(said.begin() + static_cast<long>(from), said.end()),
                      std::vector<std::string>{c.spoken});
        }
        if (c.interactive_after) {
            EXPECT_TRUE(pump_until([&] { return spoken().back() == "Interactive mode"; }));
        } else {
            pump_for(200ms);
            // The first error case follows the newer version's case, which ended with "Interactive
            // mode", so this also requires that the error was spoken.
            EXPECT_NE(spoken().back(), "Interactive mode");
        }
    }
}

TEST_F(UpdateChecksTest, TheReadIsMadeWithTheWindowDisabledAndAnEmptyRunningVersionIsAnError) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.8"})");
    make_frame();
    greeted();
    // The delay keeps the read open long enough for the watcher below to catch the disabled
    // window.
    serve_version("1.8", 0.5);
    auto hook = record_boxes();
    bool seen_disabled = false;
    testing::RunWhenReady disabled([&] { return !frame->IsEnabled(); }, [&] { seen_disabled = true; });
    UpdateController::Dependencies d = recorded();
    // Overrides the running version for this controller alone; the served 1.8 is valid, so the
    // error comes from the empty side.
    d.app_version = "";
    UpdateController check(d);
    check.on_check_update();
    EXPECT_TRUE(seen_disabled);
    // The error goes through show_error_dialog of recorded(), which logs it, and not through the
    // box hook.
    EXPECT_EQ(log, std::vector<std::string>{"Update: Error comparing versions."});
}

TEST_F(UpdateChecksTest, CtrlCutsTheLatestVersionTextButNotOnceItsBoxIsShown) {
    write_settings(R"({"check_updates_on_start": false, "last_run_version": "1.8"})");
    make_frame();
    serve_version("1.8");
    auto clock = std::make_shared<ManualClock>();
    // Makes the wait for the speech follow the manual clock, so the callback scheduled for 100 ms
    // runs inside that wait. The setting outlives the controller and is undone at the end.
    set_spoken_box_clock(clock);
    auto queue = std::make_shared<TtsQueue>();
    auto interrupt = make_event();
    // Empties the queue and counts the INTERRUPT messages in it. Called for its effect alone, it
    // discards what came earlier, so the next count covers just one key press.
    const auto interrupts = [&] {
        size_t n = 0;
        while (auto m = queue->get_nowait()) n += std::holds_alternative<msg::INTERRUPT>(*m);
        return n;
    };
    size_t during_speech = 0, during_box = 0;
    clock->schedule(100ms, [&] {
        interrupts();
        keys->press(Key::control);
        // Three more reads of the key state show that the polling code has had the chance to see
        // the press: at 7 reads so far, it waits for the tenth.
        ASSERT_TRUE(keys->wait_for_queries(keys->queries() + 3, 2s));
        during_speech = interrupts();
        keys->release(Key::control);
        // The release has to be noticed too, or the key could still count as held when the box is
        // shown.
        ASSERT_TRUE(keys->wait_for_queries(keys->queries() + 3, 2s));
    });
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        interrupts();
        keys->press(Key::control);
        // If the key is no longer watched, as expected here, there are no reads to count, so a
        // fixed time has to do.
        pump_for(60ms);
        during_box = interrupts();
        keys->release(Key::control);
        box.answer(wxID_OK);
    });
    UpdateController::Dependencies d = recorded();
    d.tts_queue = queue;
    d.tts_interrupt_event = interrupt;
    UpdateController check(d);
    check.on_check_update();
    set_spoken_box_clock(nullptr);
    EXPECT_EQ(during_speech, 1u);
    EXPECT_EQ(during_box, 0u);
}

}  // namespace
}  // namespace vontra
