// The usage-events component: the settings it reads at the call, against a
// local server.
#include "catalog/usage_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/fake_settings.h"
#include "support/local_server_test.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using Json = SettingsAccess::Json;

constexpr const char* kTrack = "/vontra/interpreter/analytics/track.php";

class UsageEventsTest : public testing::LocalServerTest {
protected:
    void SetUp() override {
        LocalServerTest::SetUp();
        server_.set_routes({{kTrack, {{"body", "ok"}}}});
    }
    // The bodies of the events that reached the server, once every event
    // under way has ended.
    std::vector<std::string> bodies_sent(const UsageEvents& events) const {
        for (auto deadline = std::chrono::steady_clock::now() + 5s;
             events.running() > 0 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(events.running(), 0);
        std::vector<std::string> out;
        for (const auto& r : server_.requests()) out.push_back(r["body"]);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(UsageEventsTest, CollectAnalyticsDecidesAtTheCallAndUserIdIsTakenThen) {
    struct Case {
        Json settings;
        std::vector<std::string> bodies;
    };
    const Case cases[] = {
        {Json::object(), {"action=app_start&data=1.8&uuid=unknown"}},
        {{{"user_id", "id-1"}}, {"action=app_start&data=1.8&uuid=id-1"}},
        {{{"collect_analytics", true}, {"user_id", "id-1"}}, {"action=app_start&data=1.8&uuid=id-1"}},
        {{{"collect_analytics", false}, {"user_id", "id-1"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.dump());
        server_.clear_requests();
        testing::FakeSettings settings(c.settings);
        UsageEvents events({.settings = &settings});
        events.send_analytics("app_start", "1.8");
        // Not started at all when it may not send.
        if (c.bodies.empty()) {
            EXPECT_EQ(events.running(), 0);
        }
        // What changes after the call does not change the event.
        settings.set("user_id", "changed");
        settings.set("collect_analytics", !settings.get_bool("collect_analytics", true));
        EXPECT_EQ(bodies_sent(events), c.bodies);
    }
}

TEST_F(UsageEventsTest, AllowedLaterTheNextEventsAreSent) {
    testing::FakeSettings settings(Json{{"collect_analytics", false}, {"user_id", "u"}});
    UsageEvents events({.settings = &settings});
    events.send_analytics("play_game", "a.bas");
    settings.set("collect_analytics", true);
    events.send_analytics("play_game", "b.bas");
    EXPECT_EQ(bodies_sent(events), std::vector<std::string>{"action=play_game&data=b.bas&uuid=u"});
}

}  // namespace
}  // namespace vontra
