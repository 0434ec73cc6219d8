/*
 * Checks when a run thread counts as over: as soon as its body has reported its end, or once the
 * body returns without a report. Two events hold the body on either side of the report, so that
 * the test can look at is_alive() at each stage.
 */
#include "console/run_thread.h"

#include <gtest/gtest.h>

#include "fake_gui.h"
#include "support/wait.h"

namespace vontra {
namespace {

using testing::wait_until;

TEST(RunThread, ARunIsOverOnceItReportedItsEndOrItsBodyReturned) {
    RunThread thread;
    EXPECT_FALSE(thread.is_alive());
    EventPtr report = make_event(), finish = make_event();
    std::atomic<bool> reported_before{true}, reported_after{false};
    thread.start([&] {
        reported_before = RunThread::end_reported();
        report->wait_for(std::chrono::seconds(3));
        RunThread::mark_end_reported();
        reported_after = RunThread::end_reported();
        finish->wait_for(std::chrono::seconds(3));
    });
    EXPECT_TRUE(thread.is_alive());
    RunThread::mark_end_reported();  // not a run's thread: no effect
    EXPECT_TRUE(thread.is_alive());
    report->set();
    EXPECT_TRUE(wait_until([&] { return !thread.is_alive(); })) << "the end report counts, the body still runs";
    EXPECT_FALSE(reported_before);
    EXPECT_TRUE(reported_after);
    // Must come before the next start, whose join would otherwise wait until the body's 3 seconds
    // are up.
    finish->set();

    // The next run joins the old thread; a body that returns unreported ends too.
    thread.start([] {});
    EXPECT_TRUE(wait_until([&] { return !thread.is_alive(); }));
    EXPECT_TRUE(thread.join_for(std::chrono::seconds(1)));
}

TEST(RunThread, AStuckBodyIsLeftBehindAfterTheWait) {
    auto release = make_event();
    RunThread thread;
    thread.start([release] { release->wait_for(std::chrono::seconds(3)); });
    // The body holds release by value, so it needs no local of this test.
    EXPECT_FALSE(thread.join_for(std::chrono::milliseconds(20)));
    release->set();
}

}  // namespace
}  // namespace vontra
