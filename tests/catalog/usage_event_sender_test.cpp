// Usage events against a local server: what goes on the wire, and that an
// event neither waits for nor outlives the network.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "catalog/usage_event_sender.h"
#include "support/local_server_test.h"
#include "support/wait.h"

using namespace vontra;
using namespace std::chrono_literals;
using nlohmann::json;
using vontra::testing::TestHttpsServer;

namespace {

using Clock = std::chrono::steady_clock;

// Serves as the route's key and as the path expected in the request log, so an event sent anywhere
// else fails the comparison.
constexpr const char* kTrack = "/vontra/interpreter/analytics/track.php";

class UsageEventSenderTest : public vontra::testing::LocalServerTest {};

TEST_F(UsageEventSenderTest, OneFormPostOfActionDataAndUuid) {
    // The body is compared byte for byte, which fixes the order of the fields and the encoding. A
    // space becomes "+", "/" becomes "%2F", and other letters are encoded by their UTF-8 bytes, so
    // "ž" is "%C5%BE". The signs "~_.-" stay as they are, and an empty value keeps its key.
    struct Case {
        const char *action, *data, *uuid, *body;
    };
    const Case cases[] = {
        {"app_start", "1.8", "0b6f1c2e-4d5a-4b7c-9e8f-1a2b3c4d5e6f",
         "action=app_start&data=1.8&uuid=0b6f1c2e-4d5a-4b7c-9e8f-1a2b3c4d5e6f"},
        {"play_game", "games/snake game.bas", "unknown", "action=play_game&data=games%2Fsnake+game.bas&uuid=unknown"},
        {"play_game", "hry/žába č.1.bas", "Ňů~_.-",
         "action=play_game&data=hry%2F%C5%BE%C3%A1ba+%C4%8D.1.bas&uuid=%C5%87%C5%AF~_.-"},
        {"app_start", "", "", "action=app_start&data=&uuid="},
    };
    server_.set_routes({{kTrack, {{"body", "ok"}}}});
    for (const auto& c : cases) {
        server_.clear_requests();
        UsageEventSender events;
        events.send(c.action, c.data, c.uuid);
        // Sending does not wait, so the log can be read once no event is running any more.
        ASSERT_TRUE(vontra::testing::wait_until([&] { return events.running() == 0; })) << c.body;
        const auto log = server_.requests();
        ASSERT_EQ(log.size(), 1u) << c.body;
        EXPECT_EQ(log[0]["method"], "POST");
        EXPECT_EQ(log[0]["path"], kTrack);
        EXPECT_EQ(log[0]["headers"]["content-type"], "application/x-www-form-urlencoded");
        EXPECT_EQ(log[0]["body"], c.body);
    }
}

TEST_F(UsageEventSenderTest, SendReturnsAtOnceAndEventsRunSideBySide) {
    server_.set_routes({{kTrack, {{"delay", 1}}}});
    UsageEventSender events;
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) events.send("play_game", std::to_string(i), "u");
    // One answer takes a second, so three calls within half a second cannot have waited for even
    // one of them.
    EXPECT_LT(Clock::now() - start, 500ms);
    ASSERT_TRUE(vontra::testing::wait_until([&] { return events.running() == 0; }));
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(UsageEventSenderTest, AnEventEndsByItselfWithinItsTimeOutWhateverTheAnswer) {
    const https::ScopedTimeout short_wait(https::Purpose::usage_event, 300ms);
    std::string gone;
    {
        // The server lives just for this block. Its address stays behind with nothing answering
        // there.
        TestHttpsServer closed;
        gone = closed.url();
    }
    server_.set_routes({{kTrack, {{"delay", 30}}}});
    UsageEventSender events;
    events.send("app_start", "1.8", "silent server");
    // The first request must have arrived before the routes change, or it would get the quick 500
    // and the silent server would go untested.
    ASSERT_TRUE(vontra::testing::wait_until([&] { return server_.requests().size() == 1; }));
    server_.set_routes({{kTrack, {{"status", 500}, {"body", "broken"}}}});
    events.send("app_start", "1.8", "error status");
    ASSERT_TRUE(vontra::testing::wait_until([&] { return events.running() == 0; }));

    // No server at all.
    program_.write("server.json", json{{"base_url", gone}}.dump());
    // The new address takes effect when the file is read again, so the load has to come between
    // the write and the next event.
    server::load_base_url();
    events.send("app_start", "1.8", "no server");
    ASSERT_TRUE(vontra::testing::wait_until([&] { return events.running() == 0; }));
    // The third event went to the address of the closed server, so this one still counts two.
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(UsageEventSenderTest, CancelEndsTheEventsAtOnceAndLaterOnesAreNotSent) {
    server_.set_routes({{kTrack, {{"delay", 30}}}});
    UsageEventSender events;
    events.send("app_start", "1.8", "u");
    events.send("play_game", "a.bas", "u");
    // Both events must be on their way first, so that the cancel meets running requests and not
    // ones yet to start.
    ASSERT_TRUE(vontra::testing::wait_until([&] { return server_.requests().size() == 2; }));
    const auto start = Clock::now();
    events.cancel_all();
    // The route holds its answer for 30 seconds, so returning within one means the events were
    // broken off.
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(events.running(), 0);

    // The route now answers at once, so an event that did get out would reach the log during the
    // short sleep below.
    server_.set_routes({{kTrack, {{"body", "ok"}}}});
    events.send("play_game", "b.bas", "u");
    EXPECT_EQ(events.running(), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server_.requests().size(), 2u);
}

}  // namespace
