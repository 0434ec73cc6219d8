// The windows' one-shot delayed calls: on the toolkit's timers and in a
// test's virtual time, each runs once and none outlives its owner.
#include <gtest/gtest.h>

#include <memory>

#include "console/delayed_calls.h"
#include "support/gui_app.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

TEST(DelayedCalls, ToolkitTimersRunOnceAndDieWithTheirOwner) {
    if (!use_private_display()) GTEST_SKIP() << "no display";
    ensure_gui_app();
    int ran = 0, dropped = 0;
    {
        // The inner scope ends this owner's life while its last call is still waiting.
        DelayedCalls later;
        later.call_later(10ms, [&] { ++ran; });
        EXPECT_EQ(later.pending(), 1u);
        ASSERT_TRUE(pump_until([&] { return ran == 1; }));
        // Four times the delay goes by here, so a timer that repeated would push the count past 1.
        pump_for(40ms);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(later.pending(), 0u);
        later.call_later(30ms, [&] { ++dropped; });
    }
    // The dropped call was due after 30 ms; waiting 80 ms shows that the destructor disarmed it
    // and that it is not merely late.
    pump_for(80ms);
    EXPECT_EQ(dropped, 0);
}

TEST(DelayedCalls, VirtualTimeRunsDueCallsInOrderAndSkipsCancelledOnes) {
    auto clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time(clock);
    std::vector<std::string> order;
    auto later = std::make_unique<DelayedCalls>();
    const auto start = later->now();
    EXPECT_EQ(start, clock->now());
    later->call_later(150ms, [&] { order.push_back("150"); });
    later->call_later(10ms, [&] {
        order.push_back("10");
        // A call armed by a call counts from the time it runs.
        later->call_later(10ms, [&] { order.push_back("10+10"); });
    });
    clock->advance(9ms);
    EXPECT_TRUE(order.empty());
    // Time goes from 9 to 20 ms in one step. The first call runs at 10 and arms another for 10 +
    // 10 = 20, which the same advance must still reach. Counted from the end of the step it would
    // be due at 30 and be missing.
    clock->advance(11ms);
    EXPECT_EQ(order, (std::vector<std::string>{"10", "10+10"}));
    EXPECT_EQ(later->now() - start, 20ms);
    later->call_later(5ms, [&] { order.push_back("cancelled"); });
    later->cancel_all();
    // This reaches exactly 25 ms, the moment the cancelled call was due.
    clock->advance(5ms);
    later->call_later(100ms, [&] { order.push_back("owner gone"); });
    later.reset();
    clock->advance(1s);
    EXPECT_EQ(order, (std::vector<std::string>{"10", "10+10"}));

    DelayedCalls throwing;
    throwing.call_later(1ms, [] { throw std::runtime_error("ignored"); });
    throwing.call_later(2ms, [&] { order.push_back("after"); });
    // One advance covers both calls, so an exception from the first must neither leave advance()
    // nor stop the second.
    clock->advance(2ms);
    EXPECT_EQ(order.back(), "after");
}

}  // namespace
