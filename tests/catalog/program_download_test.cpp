// Downloading a chosen catalog program: the address fetched, the private
// file, the loader chosen, failures, and one download at a time.
#include <sys/stat.h>

#include <wx/app.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/program_download.h"
#include "support/gui_app.h"
#include "support/test_display.h"
#include "support/local_server_test.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// A file that cannot be examined gives 0, which matches neither the 0600 nor the 0700 the tests
// expect, so a missing file fails the check.
unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. The tests can therefore poll it while a download is starting.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
}

// Replaces what the program would do around a download with notes: steps holds the outcome in
// order, events the analytics, and loaded what the loader was given.
class ProgramDownloadTest : public LocalServerTest {
protected:
    void SetUp() override {
        // The order matters: the display has to be there before the GUI application, and the
        // application before wxTheApp is used to post work.
        VONTRA_REQUIRE_DISPLAY(use_private_display());
        ensure_gui_app();
        LocalServerTest::SetUp();
        downloads = std::make_unique<ProgramDownloads>(ProgramDownloads::Dependencies{
            .post_to_gui = [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); },
            .send_analytics = [this](const std::string& a, const std::string& d) { events.push_back(a + " " + d); },
            .show_error_dialog = [this](const std::string& m) { steps.push_back("error: " + m); },
            .reset_to_conversational_mode = [this] { steps.push_back("mode"); },
            .open_downloaded =
                [this](ProgramLoader loader, const std::filesystem::path& file) {
                    // Contents and mode are read first because the file is removed on the next
                    // line. The receiver of a download is the one who deletes it.
                    loaded.push_back({loader, file, read_whole_file(file), mode_of(file)});
                    remove_downloaded_file(file);
                    steps.push_back("loaded");
                },
        });
    }
    void TearDown() override {
        // The downloads go first, since their callbacks write to this fixture's members and a
        // running transfer still uses the local server.
        downloads.reset();
        LocalServerTest::TearDown();
    }
    bool ended() {
        // True at the first step of any kind, so an error ends the wait too. A test that expects
        // several steps has to wait for their number itself.
        return pump_until([&] { return !steps.empty(); }, 10s);
    }
    std::string path_requested() const {
        const auto log = server_.requests();
        // The logged path includes the query, as in "maze.bas?v=2". An empty string means that no
        // request arrived.
        return log.empty() ? std::string() : log.back()["path"].get<std::string>();
    }

    struct Loaded {
        ProgramLoader loader;
        std::filesystem::path file;
        std::string body;
        unsigned mode;
    };
    std::unique_ptr<ProgramDownloads> downloads;
    std::vector<std::string> events, steps;
    std::vector<Loaded> loaded;
};

// Nothing is parsed off the end: in "maze.bas?v=2" the address ends in "2" and not in a known
// suffix, so it becomes ".bin" and the loader has to guess. Upper case is accepted and made lower.
TEST(ProgramDownloadAddress, SuffixesFromTheVeryEndOfTheAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/a/maze.bas", ".bas"}, {"https://h/X.TXT", ".txt"}, {"https://h/maze.bas?v=2", ".bin"},
        {"https://h/maze", ".bin"},       {"https://h/a.Bas", ".bas"}, {"https://h/a.bas#top", ".bin"},
    };
    for (const auto& [address, suffix] : cases) EXPECT_EQ(download_suffix(address), suffix) << address;
    EXPECT_EQ(loader_for_suffix(".bas"), ProgramLoader::bas);
    EXPECT_EQ(loader_for_suffix(".txt"), ProgramLoader::txt);
    EXPECT_EQ(loader_for_suffix(".bin"), ProgramLoader::guess);
}

TEST_F(ProgramDownloadTest, EachUrlIsFetchedFromItsAddressIntoAPrivateFileForItsLoader) {
    const std::string host = server_.url().substr(std::string("https://").size());
    struct Case {
        std::string url;
        std::string path;
        ProgramLoader loader;
        std::string suffix;
    } cases[] = {
        {"games/maze.bas", "/vontra/interpreter/programs/games/maze.bas", ProgramLoader::bas, ".bas"},
        {"/games/maze.bas", "/vontra/interpreter/programs/games/maze.bas", ProgramLoader::bas, ".bas"},
        {"//games/maze.bas", "/vontra/interpreter/programs/games/maze.bas", ProgramLoader::bas, ".bas"},
        {"HTTPS://" + host + "/P/X.TXT", "/P/X.TXT", ProgramLoader::txt, ".txt"},
        {"maze.bas?v=2", "/vontra/interpreter/programs/maze.bas?v=2", ProgramLoader::guess, ".bin"},
        {"maze", "/vontra/interpreter/programs/maze", ProgramLoader::guess, ".bin"},
        // Clear text is never fetched: the server speaks TLS only.
        {"http://" + host + "/p/plain.bas", "/p/plain.bas", ProgramLoader::bas, ".bas"},
    };
    for (const auto& c : cases) {
        // Each body names its own url, so a file left from another case could not pass for this
        // one. The notes are emptied for the same reason.
        server_.set_routes({{c.path, {{"body", "body of " + c.url}}}});
        server_.clear_requests();
        steps.clear();
        loaded.clear();
        events.clear();
        downloads->start(c.url);
        ASSERT_TRUE(ended()) << c.url;
        EXPECT_EQ(path_requested(), c.path) << c.url;
        ASSERT_EQ(steps, (std::vector<std::string>{"loaded"})) << c.url;
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].loader, c.loader) << c.url;
        EXPECT_EQ(loaded[0].body, "body of " + c.url);
        EXPECT_EQ(loaded[0].mode, 0600u);
        const std::string name = loaded[0].file.filename().string();
        EXPECT_EQ(name.rfind("vontra_db_", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with(c.suffix)) << name;
        EXPECT_EQ(loaded[0].file.parent_path(), downloads->folder());
        EXPECT_EQ(mode_of(downloads->folder()), 0700u);
        // The event carries the url as the catalog gave it, for example "//games/maze.bas", and
        // not the full address that was fetched.
        EXPECT_EQ(events, (std::vector<std::string>{"play_game " + c.url})) << "after the download, before the loader";
    }
    // The loader callback removed its file in each case, so nothing may be left once all of them
    // are done.
    EXPECT_TRUE(files_in(downloads->folder()).empty());
}

TEST_F(ProgramDownloadTest, AFailedDownloadSaysWhyReturnsToTheModeAndLeavesNoFile) {
    downloads->start("games/missing.bas");
    // Waits for both steps, because ended() would return after the error alone and the return to
    // the mode might not be noted yet.
    ASSERT_TRUE(pump_until([&] { return steps.size() == 2; }, 10s));
    ASSERT_EQ(steps[0].rfind("error: ERROR downloading from catalog: ", 0), 0u) << steps[0];
    EXPECT_NE(steps[0].find("404"), std::string::npos) << steps[0];
    EXPECT_EQ(steps[1], "mode");
    // A download that fails is not reported as a game played.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(files_in(downloads->folder()).empty());
}

TEST_F(ProgramDownloadTest, WhileItRunsTheFileIsPrivateAndASecondChoiceReplacesTheFirst) {
    // The trickle stretches the first transfer, which leaves time to look at its file on disk and
    // to start the second choice while it still runs.
    server_.set_routes({{"/vontra/interpreter/programs/slow.bas", {{"body", "slow body"}, {"trickle", 0.3}}},
                        {"/vontra/interpreter/programs/quick.txt", {{"body", "quick"}}}});
    downloads->start("slow.bas");
    ASSERT_TRUE(pump_until([&] { return !files_in(downloads->folder()).empty(); }, 5s));
    EXPECT_EQ(mode_of(downloads->folder()), 0700u);
    const auto running = files_in(downloads->folder());
    ASSERT_EQ(running.size(), 1u);
    // The mode is checked during the transfer, so the file must be private from then on and not
    // just when it is handed over.
    EXPECT_EQ(mode_of(running[0]), 0600u);

    const auto before = std::chrono::steady_clock::now();
    downloads->start("quick.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the first transfer is aborted";
    ASSERT_TRUE(ended());
    // Gives work already posted by the replaced download a chance to run. If it did, a second step
    // would show up in the list below.
    pump_for(300ms);
    EXPECT_EQ(steps, (std::vector<std::string>{"loaded"}));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].body, "quick");
    EXPECT_EQ(events, (std::vector<std::string>{"play_game quick.txt"}));
    // Covers both files: the loaded one, which the callback removed, and the partial one of the
    // aborted transfer.
    EXPECT_TRUE(files_in(downloads->folder()).empty());
}

TEST_F(ProgramDownloadTest, TheCloseCancelsAndJoinsARunningDownload) {
    server_.set_routes({{"/vontra/interpreter/programs/slow.bas", {{"delay", 5}, {"body", "x"}}}});
    downloads->start("slow.bas");
    pump_for(100ms);
    // The path is copied now because the object that knows it is gone after the reset.
    const auto folder = downloads->folder();
    const auto before = std::chrono::steady_clock::now();
    downloads.reset();
    // The server would answer after 5 seconds, so finishing within one shows that the transfer was
    // cut off and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // Work posted to the GUI before the close would run here. It must do nothing, since its owner
    // no longer exists.
    pump_for(100ms);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
