// The Ctrl monitor over a fake key state: which changes of Ctrl cut the
// speech, and that the thread is gone once the monitor is stopped. The
// fake counts its queries, so the tests wait for the monitor's polls
// rather than for time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "core/messages.h"
#include "core/sync.h"
#include "platform/key_state.h"
#include "speech/ctrl_monitor.h"

using namespace vontra;
using namespace std::chrono_literals;

namespace {

class CtrlMonitorTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeKeyState> keys = std::make_shared<FakeKeyState>();
    std::shared_ptr<TtsQueue> queue = std::make_shared<TtsQueue>();
    EventPtr interrupt = make_event();

    // Returns once the monitor has polled twice more: the second poll
    // starts after the first has acted on what it read.
    void let_it_poll() { ASSERT_TRUE(keys->wait_for_queries(keys->queries() + 2, 10s)); }

    // The one INTERRUPT that a press queues, with the event set.
    void expect_cut() {
        const auto message = queue->get(10s);
        ASSERT_TRUE(message.has_value()) << "no INTERRUPT";
        EXPECT_TRUE(std::holds_alternative<msg::INTERRUPT>(*message));
        EXPECT_TRUE(interrupt->is_set());
        interrupt->clear();
    }
    void expect_no_cut() {
        EXPECT_TRUE(queue->empty());
        EXPECT_FALSE(interrupt->is_set());
    }
};

TEST_F(CtrlMonitorTest, EachPressCutsOnceHoweverLongItIsHeld) {
    CtrlMonitor monitor(queue, interrupt, keys);
    let_it_poll();
    expect_no_cut();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        keys->press(Key::control);
        expect_cut();
        let_it_poll();
        let_it_poll();
        expect_no_cut();
        keys->release(Key::control);
        let_it_poll();
        expect_no_cut();
    }
    // Shift is not Ctrl.
    keys->press(Key::shift);
    let_it_poll();
    expect_no_cut();
}

TEST_F(CtrlMonitorTest, CtrlAsItIsAtTheStartIsNoPress) {
    const struct {
        std::optional<bool> at_start;
        bool first_down_cuts;
    } cases[] = {
        {false, true},
        {std::nullopt, true},  // cannot be told: up
        {true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_start.has_value() ? (*c.at_start ? "down" : "up") : "unknown");
        keys->set(Key::control, c.at_start);
        CtrlMonitor monitor(queue, interrupt, keys);
        // The press comes right after the constructor: no poll of the
        // monitor's thread may have seen the start's state yet.
        keys->press(Key::control);
        if (c.first_down_cuts) {
            expect_cut();
        } else {
            let_it_poll();
            expect_no_cut();
            keys->release(Key::control);
            let_it_poll();
            keys->press(Key::control);
            expect_cut();
        }
    }
}

TEST_F(CtrlMonitorTest, APressReachesWhicheverOfQueueAndEventItHas) {
    {
        CtrlMonitor monitor(nullptr, interrupt, keys);
        keys->press(Key::control);
        ASSERT_TRUE(interrupt->wait_for(10s));
    }
    keys->release(Key::control);
    {
        CtrlMonitor monitor(queue, nullptr, keys);
        keys->press(Key::control);
        const auto message = queue->get(10s);
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(std::holds_alternative<msg::INTERRUPT>(*message));
    }
}

TEST_F(CtrlMonitorTest, StoppingEndsTheThreadAtOnce) {
    auto monitor = std::make_unique<CtrlMonitor>(queue, interrupt, keys);
    let_it_poll();
    const auto start = std::chrono::steady_clock::now();
    monitor->stop();
    // Far above the one period it may take, far below a hung wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    const auto polls = keys->queries();
    keys->press(Key::control);
    std::this_thread::sleep_for(10 * CtrlMonitor::PERIOD);
    EXPECT_EQ(keys->queries(), polls);
    expect_no_cut();
    monitor->stop();
    monitor.reset();
    EXPECT_EQ(keys->queries(), polls);
}

TEST_F(CtrlMonitorTest, ItAsksTheProcessWideSourceUnlessGivenOne) {
    ScopedKeyState scoped(keys);
    CtrlMonitor monitor(queue, interrupt);
    keys->press(Key::control);
    expect_cut();
}

}  // namespace
