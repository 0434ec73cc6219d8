// The web server's address from server.json, the addresses that hang off
// it, and the files the build lays beside the program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lang/paths.h"
#include "platform/server_address.h"
#include "support/temp_dir.h"

using namespace vontra;
using vontra::testing::TempDir;

namespace {

TEST(ServerAddress, BaseUrlComesFromServerJsonOrTheDefault) {
    TempDir dir;
    const std::string fallback(server::DEFAULT_BASE_URL);
    // The scheme is matched without regard to case but kept as written, and all slashes at the end
    // are cut. Plain http, a missing host, a query, a value that is no string, a missing key, a
    // top level that is no object and broken JSON all lead to the default instead of an error.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"base_url": "https://example.org"})", "https://example.org"},
        {R"({"base_url": "HTTPS://example.org:8443/mirror//"})", "HTTPS://example.org:8443/mirror"},
        {R"({"base_url": "http://example.org"})", fallback},
        {R"({"base_url": "https://"})", fallback},
        {R"({"base_url": "https://example.org/?x"})", fallback},
        {R"({"base_url": 7})", fallback},
        {R"({"other": "https://example.org"})", fallback},
        {R"(["https://example.org"])", fallback},
        {"{not json", fallback},
    };
    for (const auto& [content, expected] : cases) {
        dir.write("server.json", content);
        EXPECT_EQ(server::read_base_url(dir.path() / "server.json"), expected) << content;
    }
    EXPECT_EQ(server::read_base_url(dir.path() / "missing.json"), fallback);
}

TEST(ServerAddress, PathsHangOffTheBaseReadAtStart) {
    TempDir dir;
    dir.write("server.json", R"({"base_url": "https://example.org/"})");
    // load_base_url() looks for server.json in the program's folder, so the folder has to be set
    // first.
    set_app_dir(dir.path());
    server::load_base_url();
    dir.write("server.json", R"({"base_url": "https://changed.example.org"})");  // read once only
    EXPECT_EQ(server::base_url(), "https://example.org");
    EXPECT_EQ(server::url("/vontra/x"), "https://example.org/vontra/x");
    EXPECT_EQ(server::interpreter_url("catalog.json"), "https://example.org/vontra/interpreter/catalog.json");
    EXPECT_EQ(server::programs_url(), "https://example.org/vontra/interpreter/programs/");

    // Blanks and line ends around the address are trimmed, and slashes at its start dropped,
    // before it is appended to the programs folder. A blank inside a name stays as it is, not
    // escaped. Only http and https addresses, in any case of letters, are taken as complete; the
    // ftp one is treated as a path like any other.
    const std::pair<const char*, const char*> addresses[] = {
        {"games/maze.bas", "https://example.org/vontra/interpreter/programs/games/maze.bas"},
        {"/games/maze.bas", "https://example.org/vontra/interpreter/programs/games/maze.bas"},
        {"//games/maze.bas", "https://example.org/vontra/interpreter/programs/games/maze.bas"},
        {" \tsnake game.bas\r\n", "https://example.org/vontra/interpreter/programs/snake game.bas"},
        {"HTTPS://Other.org/A.TXT", "HTTPS://Other.org/A.TXT"},
        {"  http://other.org/a.bas ", "http://other.org/a.bas"},
        {"ftp://other.org/a.bas", "https://example.org/vontra/interpreter/programs/ftp://other.org/a.bas"},
        {"../up.bas", "https://example.org/vontra/interpreter/programs/../up.bas"},
        {"", "https://example.org/vontra/interpreter/programs/"},
    };
    for (const auto& [address, expected] : addresses) {
        EXPECT_EQ(server::resolve_program_address(address), expected) << address;
    }
    // Folder and base address belong to the whole process. Without this reset, later tests would
    // still see example.org and a temporary folder that is gone.
    set_app_dir({});
    server::load_base_url();
}

TEST(ProgramFolder, HoldsTheCaFileAndTheServerAddress) {
    const std::filesystem::path program(VONTRA_PROGRAM_DIR);
    const std::string ca = vontra::testing::read_whole_file(program / "cacert.pem");
    // Counts the places where the marker starts, searching on from one character past the last hit
    // until find() gives npos.
    const auto count = [&](const std::string& marker) {
        std::size_t n = 0;
        for (auto at = ca.find(marker); at != std::string::npos; at = ca.find(marker, at + 1)) ++n;
        return n;
    };
    EXPECT_GT(count("-----BEGIN CERTIFICATE-----"), 50u);
    // Equal numbers of opening and closing lines catch a file cut off in the middle of a
    // certificate.
    EXPECT_EQ(count("-----BEGIN CERTIFICATE-----"), count("-----END CERTIFICATE-----"));
    // The short marker also matches longer headings such as "RSA PRIVATE KEY".
    EXPECT_EQ(count("PRIVATE KEY"), 0u);
    const auto json = nlohmann::json::parse(vontra::testing::read_whole_file(program / "server.json"));
    ASSERT_TRUE(json["base_url"].is_string());
    // The address must come through the reader unchanged, so one ending in a slash, which the
    // reader cuts, would fail here.
    EXPECT_EQ(server::read_base_url(program / "server.json"), json["base_url"].get<std::string>());
}

}  // namespace
