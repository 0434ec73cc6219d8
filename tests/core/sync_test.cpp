/*
 * Exercises the event and the queue that threads use to signal and hand work to each other, and
 * the names of two message kinds. Short timeouts are used where nothing should arrive, and long
 * ones where another thread must get its turn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "core/sync.h"

using namespace std::chrono_literals;
using vontra::Event;
using vontra::Queue;

TEST(Event, SetWaitClear) {
    Event e;
    EXPECT_FALSE(e.is_set());
    EXPECT_FALSE(e.wait_for(5ms));
    std::thread t([&] { e.set(); });
    EXPECT_TRUE(e.wait_for(2s));
    t.join();
    EXPECT_TRUE(e.is_set());
    e.clear();
    EXPECT_FALSE(e.is_set());
    Event set_from_start(true);
    // This wait has no timeout, so it returns only because the event was created set.
    set_from_start.wait();
}

TEST(Queue, FifoWithTimeoutAndTaskDone) {
    Queue<int> q;
    EXPECT_FALSE(q.get(5ms).has_value());
    q.put(1);
    q.put(2);
    EXPECT_EQ(q.get(), 1);
    EXPECT_EQ(q.get(10ms), 2);
    EXPECT_FALSE(q.join_for(1ms));  // two taken, none finished
    q.task_done();
    q.task_done();
    EXPECT_TRUE(q.join_for(1ms));
    q.put(3);
    // Clearing returns how many items it dropped and also counts them as finished, so the join
    // below succeeds without task_done.
    EXPECT_EQ(q.clear(), 1u);
    EXPECT_TRUE(q.empty());
    EXPECT_TRUE(q.join_for(1ms));
}

TEST(Queue, ManyProducersOneConsumer) {
    Queue<int> q;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < 1000; ++i) q.put(p * 1000 + i);
        });
    long long sum = 0;
    for (int i = 0; i < 4000; ++i) sum += *q.get(2s);
    for (auto& t : producers) t.join();
    // The producers put 0 to 3999 once each, which adds up to 7998000 in whatever order they
    // arrive.
    EXPECT_EQ(sum, 3999LL * 4000 / 2);
}

TEST(Queue, GetUntilWaitsWithoutTimeOutAndEndsOnWake) {
    Queue<int> q;
    std::atomic<bool> stopped{false};
    std::vector<int> taken;
    std::thread consumer([&] {
        while (auto item = q.get_until([&] { return stopped.load(); })) taken.push_back(*item);
    });
    q.put(1);
    q.put(2);
    while (!q.empty()) std::this_thread::yield();
    // Both items must be taken first, because a stop leaves the rest in the queue. The flag is set
    // before the wake so that the woken consumer sees it.
    stopped = true;
    q.wake();
    consumer.join();  // a lost wake-up would hang here
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    q.put(3);
    EXPECT_FALSE(q.get_until([] { return true; })) << "a stop wins over items left";
}

TEST(Messages, KindNames) {
    EXPECT_STREQ(vontra::message_kind(vontra::SpeechMessage{vontra::msg::SPEAK_BLOCKING{"Ahoj", 56, nullptr}}),
                 "SPEAK_BLOCKING");
    EXPECT_STREQ(vontra::message_kind(vontra::SoundMessage{vontra::msg::CLICK{2, std::nullopt, nullptr}}), "CLICK");
}
