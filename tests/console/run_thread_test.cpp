#include "console/run_thread.h"

#include <gtest/gtest.h>

#include "fake_gui.h"

namespace vontra {
namespace {

using testing::eventually;

TEST(RunThread, ARunIsOverOnceItReportedItsEndOrItsBodyReturned) {
    RunThread thread;
    EXPECT_FALSE(thread.is_alive());
    EventPtr report = make_event(), finish = make_event();
    std::atomic<bool> knew_itself{false};
    thread.start([&] {
        knew_itself = thread.is_current_thread();
        report->wait_for(std::chrono::seconds(3));
        thread.mark_end_reported();
        finish->wait_for(std::chrono::seconds(3));
    });
    EXPECT_TRUE(thread.is_alive());
    EXPECT_FALSE(thread.is_current_thread());
    report->set();
    EXPECT_TRUE(eventually([&] { return !thread.is_alive(); })) << "the end report counts, the body still runs";
    EXPECT_TRUE(knew_itself);
    finish->set();

    // The next run joins the old thread; a body that returns unreported ends too.
    thread.start([] {});
    EXPECT_TRUE(eventually([&] { return !thread.is_alive(); }));
    EXPECT_TRUE(thread.join_for(std::chrono::seconds(1)));
}

TEST(RunThread, AStuckBodyIsLeftBehindAfterTheWait) {
    auto release = make_event();
    RunThread thread;
    thread.start([release] { release->wait_for(std::chrono::seconds(3)); });
    EXPECT_FALSE(thread.join_for(std::chrono::milliseconds(20)));
    release->set();
}

}  // namespace
}  // namespace vontra
