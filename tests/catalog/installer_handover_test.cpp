// The installer's download from a local server: where it is kept, the
// check of its checksum, and what a failure leaves behind.
#include "catalog/installer_handover.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/server_address.h"
#include "support/local_server_test.h"

namespace vontra {
namespace {

// "echo hi\n" and its SHA-256.
constexpr const char* kBody = "echo hi\n";
// The failure cases serve this well-formed 64-digit value as a sum the download must reject,
// whereas the matching case computes its sum from the served bytes.
constexpr const char* kSum = "a4e6ccd9f1b1b2a4bf8e2b6e8b8a2e0f5e9f4dd4e3b3a7a1c6b3e4f1a6d9c8b7";

// Points TMPDIR at a folder of the test's own, so that the place where a download is kept, and
// whatever a failure leaves there, can be inspected.
class InstallerDownloadTest : public testing::LocalServerTest {
protected:
    void SetUp() override {
        LocalServerTest::SetUp();
        const char* old = std::getenv("TMPDIR");
        // The value is copied because the pointer from getenv may no longer hold it after setenv.
        // The optional keeps an unset variable apart from one set to an empty string.
        old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir_) {
            setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        } else {
            // A variable that was unset before the test has to be unset again, as setting it to an
            // empty string would be a different state for later tests.
            unsetenv("TMPDIR");
        }
        LocalServerTest::TearDown();
    }
    std::string url() const { return server::interpreter_url("vbisetup.exe"); }
    // The checksum lives at the installer's own path plus ".sha256". With nullopt that route is
    // left out, which gives the case of a server without a checksum.
    void serve(const nlohmann::json& installer, const std::optional<nlohmann::json>& checksum) {
        nlohmann::json routes = {{"/vontra/interpreter/vbisetup.exe", installer}};
        if (checksum) routes["/vontra/interpreter/vbisetup.exe.sha256"] = *checksum;
        server_.set_routes(routes);
    }
    // Looks at the folder's direct entries, so even an empty private subfolder left by a failed
    // download counts as something left behind.
    bool temp_is_empty() const { return std::filesystem::is_empty(temp_.path()); }

    testing::TempDir temp_;
    std::optional<std::string> old_tmpdir_;
};

TEST(InstallerChecksum, TheFirstWordMustBeSixtyFourHexDigits) {
    // With 64 digits as the base, sum.substr(1) has 63 and sum + "a" has 65, so both lengths next
    // to the right one are refused. The upper-case sum is expected back in lower case.
    const std::string sum(64, 'a');
    const std::string upper(64, 'A');
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {sum, sum},
        {sum + "  vbisetup.exe\n", sum},
        {"\n  " + upper + "\n", sum},
        {sum.substr(1), std::nullopt},
        {sum + "a", std::nullopt},
        {"g" + sum.substr(1), std::nullopt},
        {"", std::nullopt},
        {"not a checksum", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checksum_of(c.text), c.expected);
    }
}

TEST_F(InstallerDownloadTest, AMatchingInstallerIsKeptInAPrivateFolderReadyToRun) {
    // The sum comes from a probe file with the same bytes the server will send, so the served
    // checksum matches by construction. It is written with a file name after it to show that the
    // rest of the line is ignored.
    const auto actual = [&] {
        temp_.write("probe", kBody);
        return sha256_of_file(temp_.path() / "probe");
    }();
    ASSERT_TRUE(actual);
    std::filesystem::remove(temp_.path() / "probe");
    serve({{"body", kBody}}, nlohmann::json{{"body", *actual + "  vbisetup.exe\n"}});

    const InstallerDownload got = download_installer(url());
    ASSERT_TRUE(got.path) << got.error;
    EXPECT_EQ(got.path->filename(), "vontra_update_setup.exe");
    // Going up two levels shows the layout: the temporary folder, a folder made for this download,
    // then the installer in it.
    EXPECT_EQ(got.path->parent_path().parent_path(), temp_.path());
    struct stat folder {}, file {};
    ASSERT_EQ(stat(got.path->parent_path().c_str(), &folder), 0);
    ASSERT_EQ(stat(got.path->c_str(), &file), 0);
    // The mask 07777 also covers the set-user, set-group and sticky bits, so those must be clear
    // too. The file needs the owner's execute bit in order to be run.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0700u);
    EXPECT_EQ(testing::read_whole_file(*got.path), kBody);
}

TEST_F(InstallerDownloadTest, EveryFailureLeavesNothingBehind) {
    struct Case {
        const char* what;
        nlohmann::json installer;
        std::optional<nlohmann::json> checksum;
        std::string error;  // empty: the failure's own description
    };
    const std::string checksum_error = "the installer's checksum does not match";
    const Case cases[] = {
        {"a wrong checksum", {{"body", kBody}}, nlohmann::json{{"body", kSum}}, checksum_error},
        {"no checksum", {{"body", kBody}}, std::nullopt, checksum_error},
        {"a malformed checksum", {{"body", kBody}}, nlohmann::json{{"body", "sha256 of it"}}, checksum_error},
        {"an oversized checksum", {{"body", kBody}}, nlohmann::json{{"body_bytes", 100000}}, checksum_error},
        {"no installer", {{"status", 404}}, nlohmann::json{{"body", kSum}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.installer, c.checksum);
        // Each case begins with an empty temporary folder because the one before it ended with
        // that check.
        const InstallerDownload got = download_installer(url());
        EXPECT_FALSE(got.path);
        if (c.error.empty()) {
            EXPECT_NE(got.error.find("404"), std::string::npos) << got.error;
        } else {
            EXPECT_EQ(got.error, c.error);
        }
        EXPECT_TRUE(temp_is_empty());
    }
}

}  // namespace
}  // namespace vontra
