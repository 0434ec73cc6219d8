// The usage events of a whole window whose program folder names a local
// server: the start event after 2 s, nothing when the user does not allow
// it, nothing said or shown when the server cannot be reached, and a close
// that does not wait for an event under way.
#include <wx/frame.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>

#include "catalog/usage_events.h"
#include "core/app_version.h"
#include "platform/https.h"
#include "platform/server_address.h"
#include "support/https_server.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;
using testing::TestHttpsServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kTrack = "/vontra/interpreter/analytics/track.php";

// The built program folder, with the test CA and a server.json of the
// test's own in place of the shipped ones.
class UsageEventsWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        for (const auto& entry : std::filesystem::directory_iterator(VONTRA_PROGRAM_DIR)) {
            const auto name = entry.path().filename();
            if (name != "cacert.pem" && name != "server.json") {
                std::filesystem::create_symlink(entry.path(), program_.path() / name);
            }
        }
        program_.write("cacert.pem", testing::read_whole_file(testing::TestCertificates::get().ca));
        set_app_dir(program_.path());
        point_at(server_.url());
        server_.set_routes({{kTrack, {{"body", "ok"}}}});
        write_settings(R"({"collect_analytics": true, "user_id": "u-1", "last_run_version": "1.8",
                         "check_updates_on_start": false})");
    }
    void TearDown() override {
        WindowTest::TearDown();
        set_app_dir({});
        server::load_base_url();
    }
    void point_at(const std::string& base) {
        program_.write("server.json", nlohmann::json{{"base_url", base}}.dump());
        server::load_base_url();
    }

    testing::TempDir program_;
    TestHttpsServer server_;
};

TEST_F(UsageEventsWindowTest, TheStartIsSentAboutTwoSecondsAfterTheWindowAppears) {
    const auto shown = Clock::now();
    make_frame();
    ASSERT_TRUE(pump_until([&] { return !server_.requests().empty(); }, 10s));
    const auto took = Clock::now() - shown;
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 6s);
    const auto log = server_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["path"], kTrack);
    EXPECT_EQ(log[0]["body"], std::string("action=app_start&data=") + APP_VERSION + "&uuid=u-1");
}

TEST_F(UsageEventsWindowTest, NothingIsSentWhenTheUserDoesNotAllowIt) {
    write_settings(R"({"collect_analytics": false, "user_id": "u-1", "last_run_version": "1.8",
                         "check_updates_on_start": false})");
    make_frame();
    pump_for(2600ms);
    frame->send_analytics("play_game", "a.bas");
    EXPECT_EQ(frame->usage_events().running(), 0);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UsageEventsWindowTest, AnUnreachableServerLeavesNothingSaidOrShown) {
    {
        TestHttpsServer gone;
        point_at(gone.url());
    }
    make_frame();
    const size_t said = settle();
    const size_t windows = wxTopLevelWindows.GetCount();
    frame->send_analytics("play_game", "a.bas");
    ASSERT_TRUE(pump_until([&] { return frame->usage_events().running() == 0; }, 10s));
    EXPECT_EQ(settle(), said);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);
}

TEST_F(UsageEventsWindowTest, TheCloseDoesNotWaitForAnEventUnderWay) {
    server_.set_routes({{kTrack, {{"delay", 30}}}});
    make_frame();
    frame->send_analytics("play_game", "a.bas");
    ASSERT_TRUE(pump_until([&] { return !server_.requests().empty(); }, 10s));
    wxWeakRef<wxFrame> window(frame);
    const auto start = Clock::now();
    frame->Destroy();
    ASSERT_TRUE(pump_until([&] {
        wxTheApp->ProcessIdle();
        return !window;
    }));
    frame = nullptr;
    // The event's own time-out is 3 s.
    EXPECT_LT(Clock::now() - start, 1500ms);
}

}  // namespace
}  // namespace vontra
