// The spoken offer of a new version over the real main window: what is
// said and shown, how each answer ends, and the hand-over to an installer
// served by a local HTTPS server.
#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalog/installer_handover.h"
#include "catalog/update_controller.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/server_address.h"
#include "support/local_server_test.h"
#include "app/update_window.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// Records, into $VONTRA_INSTALLER_RECORD, its arguments, its parent, its
// session and what each of its descriptors above 2 names ("fd " and nothing
// for the one that listed them, closed by then).
constexpr const char* kRecordingInstaller = R"sh(#!/bin/sh
out="$VONTRA_INSTALLER_RECORD"
exec > "$out.part"
echo "$0"; for a in "$@"; do echo "$a"; done
echo "parent $PPID"
set -- $(cat /proc/$$/stat)
echo "session $6 pid $$"
for f in /proc/$$/fd/*; do
  if [ "${f##*/}" -gt 2 ]; then printf 'fd '; readlink "$f" || echo; fi
done
mv "$out.part" "$out"
)sh";

class UpdateOfferTest : public testing::UpdateWindowTest {};

// The cases share one window, so `from` marks where each one's own spoken texts begin. After the
// offer, the critical section must be released and the mode announced whichever of the four ways
// ended the box.
TEST_F(UpdateOfferTest, TheOfferIsSpokenThenShownAndAnythingButYesGoesToTheInteractiveMode) {
    make_frame();
    greeted();
    struct Case {
        const char* what;
        std::function<void(AccessibleMessageDialog&)> answer;
    };
    const Case cases[] = {
        {"Escape", [](AccessibleMessageDialog& box) { box.press_key(WXK_ESCAPE); }},
        {"Cancel", [](AccessibleMessageDialog& box) { box.answer(wxID_CANCEL); }},
        {"No", [](AccessibleMessageDialog& box) { box.answer(wxID_NO); }},
        {"the close box", [](AccessibleMessageDialog& box) { box.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = spoken().size();
        std::vector<std::string> heard_when_shown;
        std::string caption;
        std::vector<int> buttons;
        bool yes_focused = false, enabled = false, critical = false;
        // The box can be asked about itself only while it runs, so its state is copied out here
        // and compared after the offer call returns.
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            const auto all = spoken();
            heard_when_shown.assign(all.begin() + static_cast<long>(from), all.end());
            caption = box.caption();
            buttons = box.button_ids();
            // Under Xvfb without a window manager the box is not activated,
            // so the focus it asks for stays pending: Yes is its default.
            yes_focused = box.GetDefaultItem() == box.FindWindow(wxID_YES);
            enabled = frame->IsEnabled();
            critical = frame->tts_critical_section();
            c.answer(box);
        });
        frame->_show_new_version_dialog("1.9", installer_url());
        EXPECT_FALSE(frame->tts_critical_section());
        EXPECT_EQ(heard_when_shown,
                  std::vector<std::string>{
                      "A new version 1.9 is available. Do you want to install it? Press Enter for Yes or Escape for No."});
        EXPECT_EQ(caption, "Update");
        EXPECT_EQ(buttons, (std::vector<int>{wxID_YES, wxID_NO, wxID_CANCEL}));
        EXPECT_TRUE(yes_focused);
        EXPECT_TRUE(enabled) << "the offer leaves the window enabled";
        EXPECT_TRUE(critical);
        EXPECT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back() == "Interactive mode"; }));
    }
    // Checked after all the cases: none of these answers may have fetched the installer.
    for (const auto& request : server_.requests()) EXPECT_NE(request["path"], testing::kInstallerPath);
}

// The wait is measured on the manual clock. In the first pass the text is taken at 100 ms and the
// speech ends at 300 ms, so the box comes at 300 ms. In the second the event is never set, so the
// limit of 2000 ms ends the wait. Ctrl at 100 ms cuts the speech in both passes without shortening
// the wait.
TEST_F(UpdateOfferTest, TheWaitEndsWithTheSpeechOrAtTwoSecondsAndCtrlCutsItOnce) {
    make_frame();
    auto clock = std::make_shared<ManualClock>();
    set_spoken_box_clock(clock);
    for (const bool spoken_in_time : {true, false}) {
        SCOPED_TRACE(spoken_in_time ? "spoken in 0.3 s" : "never ends");
        auto queue = std::make_shared<TtsQueue>();
        auto interrupt = make_event();
        std::vector<std::string> seen;
        EventPtr done;
        size_t interrupts_by_ctrl = 0;
        bool cut_by_ctrl = false;
        // No speech worker: the test takes the offer's text off the queue
        // 100 ms into the wait, presses Ctrl, and "ends" the speech at 300 ms.
        clock->schedule(100ms, [&] {
            while (auto m = queue->get_nowait()) {
                if (auto* s = std::get_if<msg::SPEAK_BLOCKING>(&*m)) {
                    seen.push_back(s->text.payload);
                    // Kept so that the callback at 300 ms can end the speech; it is filled in at
                    // 100 ms, so that order matters.
                    done = s->completion_event;
                }
            }
            keys->press(Key::control);
            // Waits for three more reads of the key state, so the press has been seen before the
            // results are read.
            ASSERT_TRUE(keys->wait_for_queries(keys->queries() + 3, 2s));
            cut_by_ctrl = interrupt->is_set();
            while (auto m = queue->get_nowait()) interrupts_by_ctrl += std::holds_alternative<msg::INTERRUPT>(*m);
            keys->release(Key::control);
        });
        if (spoken_in_time) clock->schedule(300ms, [&] { done->set(); });
        const auto start = clock->now();
        Clock::duration waited{};
        UpdateController::Dependencies d = recorded();
        d.tts_queue = queue;
        d.tts_interrupt_event = interrupt;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            // Taken when the box comes up, so it is the length of the wait alone, and the manual
            // clock makes an exact comparison possible.
            waited = clock->now() - start;
            box.answer(wxID_NO);
        });
        UpdateController offer(d);
        offer._show_new_version_dialog("1.9", installer_url());
        EXPECT_EQ(waited, spoken_in_time ? Clock::duration(300ms) : Clock::duration(2000ms));
        EXPECT_TRUE(cut_by_ctrl);
        EXPECT_EQ(interrupts_by_ctrl, 1u);
        EXPECT_EQ(seen.size(), 1u);
    }
    // The replaced clock would otherwise stay in use for later tests in this process.
    set_spoken_box_clock(nullptr);
}

TEST_F(UpdateOfferTest, EnterWithNoFocusedInstallsTheCheckedInstallerAndClosesTheWindow) {
    make_frame();
    greeted();
    serve_installer(kRecordingInstaller);
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        // Enter means Yes wherever the focus is, as the spoken text promises, so No gets the focus
        // first to prove it.
        box.FindWindow(wxID_NO)->SetFocus();
        box.press_key(WXK_RETURN);
    });
    UpdateController offer(recorded());
    offer._show_new_version_dialog("1.9", installer_url());
    // Neither "close" nor "interactive" may be in the log yet: the close is still waiting in
    // posted.
    EXPECT_EQ(log, (std::vector<std::string>{"begin critical", "end critical"}));
    // The script writes to a .part file and renames it at its end, so once the record exists it is
    // complete.
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(record_); }, 10s)) << ::testing::PrintToString(log);
    std::istringstream lines(record());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Seven lines are fixed: the script's path, four options, the parent and the session. One line
    // per descriptor above 2 follows.
    ASSERT_GE(got.size(), 7u) << record();
    const std::filesystem::path installer = got[0];
    EXPECT_EQ(installer.filename(), "vontra_update_setup.exe");
    // The installer sits in a folder of its own directly under the temporary folder, hence the two
    // steps up.
    EXPECT_EQ(installer.parent_path().parent_path(), temp_.path());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.begin() + 5),
              (std::vector<std::string>{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
    EXPECT_EQ(got[5], "parent " + std::to_string(getpid())) << "no shell in between";
    // A line "session 412 pid 412" leaves "412 pid 412", whose first and last words are compared.
    // They are equal only when the process leads its own session.
    const std::string session = got[6].substr(std::string("session ").size());
    EXPECT_EQ(session.substr(0, session.find(' ')), session.substr(session.rfind(' ') + 1)) << "its own session";
    // The shell holds its script open, which accounts for a descriptor naming the installer. A
    // line naming anything else would be a descriptor inherited from the program.
    for (size_t i = 7; i < got.size(); ++i)
        if (got[i] != "fd ") {
            EXPECT_EQ(got[i], "fd " + installer.string());
        }
    // The window's close comes after the start, on the GUI thread.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "close") == log.end());
    run_posted();
    EXPECT_EQ(log.back(), "close");
    const auto said = spoken();
    EXPECT_NE(std::find(said.begin(), said.end(), "Installing, please wait."), said.end());
}

TEST_F(UpdateOfferTest, AFailedDownloadIsReportedAndRunsNothing) {
    make_frame();
    greeted();
    struct Case {
        const char* what;
        std::function<void()> serve;
    };
    // The 64 letters have the length of a SHA-256 in hex, so the first case is wrong in its value
    // and not in its form.
    const Case cases[] = {
        {"a wrong checksum", [&] { serve_installer(kRecordingInstaller, std::string(64, 'a')); }},
        {"no installer on the server", [&] { server_.set_routes(nlohmann::json::object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        log.clear();
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) { box.answer(wxID_YES); });
        UpdateController offer(recorded());
        offer._show_new_version_dialog("1.9", installer_url());
        // The begin and end of the critical section come first, then the error, so the section is
        // already closed when the error is shown.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_TRUE(log[2].starts_with("Update: Error downloading or launching the installer: ")) << log[2];
        // A close or mode change could still be waiting in posted; running it would lengthen the
        // log.
        run_posted();
        EXPECT_EQ(log.size(), 3u) << "neither a close nor the interactive mode";
        EXPECT_TRUE(frame->IsEnabled());
        for (const auto& left : std::filesystem::directory_iterator(temp_.path()))
            EXPECT_FALSE(left.path().filename().string().starts_with("vontra_update")) << left.path();
        // Time for an installer started by mistake to write its record.
        testing::pump_for(100ms);
        EXPECT_FALSE(std::filesystem::exists(record_));
    }
}

}  // namespace
}  // namespace vontra
