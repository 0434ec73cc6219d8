// Version texts, their keys and order, the reading of the version files
// and the choice of the update candidate against a local server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "catalog/versions.h"
#include "support/local_server_test.h"

using namespace vontra;
using namespace std::chrono_literals;
using nlohmann::json;

namespace vontra {
// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print. With them a failed comparison shows the digits, or the
// version and its address, rather than a raw dump of bytes.
void PrintTo(const VersionNumber& n, std::ostream* out) { *out << n.digits(); }
void PrintTo(const UpdateCandidate& c, std::ostream* out) {
    *out << '(' << c.candidate_version << ", " << c.installer_url << ')';
}
}  // namespace vontra

namespace {

TEST(VersionText, ValidTexts) {
    // White space is accepted around the text but not inside it, so " 1.38beta1\r\n" passes and
    // "1.38 beta1" fails. A beta needs digits on both sides of the word: "1.38beta" and "beta1"
    // both fail.
    const std::pair<const char*, bool> cases[] = {
        {"1.37", true},
        {"1.38beta1", true},
        {" 1.38beta1\r\n", true},
        {"1.38BETA1", true},
        {"1.38Beta1", true},
        {"\t2beta3\n", true},
        {"1.8.0.1", true},
        {"0001.08", true},
        {"\u00A01.38\u2003", true},  // no-break and em space are white space too
        {"", false},
        {" \r\n", false},
        {"1.38 beta1", false},
        {"1.38-beta1", false},
        {"v1.38", false},
        {"1..38", false},
        {".1", false},
        {"1.38.", false},
        {"1.38beta", false},
        {"1.38beta1.2", false},
        {"beta1", false},
        {"1.38betabeta1", false},
        {"1.38 1", false},
        {"\uFEFF1.38", false},           // a byte-order mark is no white space
        {"1.3\uFFFD8", false},           // U+FFFD for an invalid byte
        {"\u0661.\u0663\u0668", false},  // digits of another script
        {"\uFF11.38", false},            // a full-width digit
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(_is_valid_version(text), valid) << '"' << text << '"';
}

TEST(VersionText, Keys) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.37", "1, 37, 0, 1, 0"},
        {"1.38beta1", "1, 38, 0, 0, 1"},
        {" 1.38beta1\r\n", "1, 38, 0, 0, 1"},
        {"1.38BETA1", "1, 38, 0, 0, 1"},
        {"1.38", "1, 38, 0, 1, 0"},
        {"1.8", "1, 8, 0, 1, 0"},
        {"1.8.0", "1, 8, 0, 1, 0"},
        {"1.08", "1, 8, 0, 1, 0"},
        {"1.10", "1, 10, 0, 1, 0"},
        {"2beta3", "2, 0, 0, 0, 3"},
        {"2beta007", "2, 0, 0, 0, 7"},
        {"1.8.0.1", "1, 8, 0, 1, 1, 0"},
        {"1.8.0.0", "1, 8, 0, 0, 1, 0"},
        {"1.0000000000000000000000123", "1, 123, 0, 1, 0"},
        {"1234567890123456789012345", "1234567890123456789012345, 0, 0, 1, 0"},
        // No key: a group that is not digits.
        {"", ""},
        {"v1.38", ""},
        {"1..38", ""},
        {"1.38.", ""},
        {"1.38beta", ""},
        {"1..38beta1", ""},
        {"beta1", ""},
    };
    // A text without a key gives an empty one, which prints as the empty string in the table.
    for (const auto& [text, key] : cases) EXPECT_EQ(to_string(_parse_ver(text)), key) << '"' << text << '"';
}

TEST(VersionText, Order) {
    // Each row in ascending order.
    const std::vector<std::vector<const char*>> ascending = {
        {"1.37", "1.38beta1", "1.38beta2", "1.38", "1.38.1"},
        {"1.38beta9", "1.38beta10"},
        {"1.8beta1", "1.8.0.0", "1.8", "1.8.0.1"},
        {"1.9", "1.10"},
        {"1.99999999999999999999999", "1.100000000000000000000000"},
        {"18446744073709551615", "18446744073709551616", "1844674407370955161600000"},
        {"1.9beta1", "1.9beta18446744073709551616"},
    };
    for (const auto& row : ascending) {
        // Comparing neighbours is enough for a whole row, and both directions are checked so that
        // < and > cannot disagree.
        for (std::size_t i = 1; i < row.size(); ++i) {
            EXPECT_LT(_parse_ver(row[i - 1]), _parse_ver(row[i])) << row[i - 1] << " < " << row[i];
            EXPECT_GT(_parse_ver(row[i]), _parse_ver(row[i - 1])) << row[i] << " > " << row[i - 1];
        }
    }
    // Different spellings of one version must give equal keys, or a mere change of spelling would
    // look like an update. Leading zeros, the case of "beta" and missing groups up to the third
    // make no difference: "01.000" and "1" both become 1, 0, 0, 1, 0.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"1.08", "1.8"}, {"1.8", "1.8.0"}, {"1.38BETA1", "1.38beta01"}, {"01.000", "1"}}) {
        EXPECT_EQ(_parse_ver(a), _parse_ver(b)) << a << " == " << b;
    }
    // A key that is a leading part of another is the older.
    EXPECT_LT(VersionKey({1, 8}), VersionKey({1, 8, 0}));
}

class VersionFileTest : public vontra::testing::LocalServerTest {
protected:
    // Used both for the routes that are served and for the paths expected in the request log, so
    // the two cannot drift apart.
    static std::string path(std::string_view name) { return "/vontra/interpreter/" + std::string(name); }
    // The paths the server was asked for, in order.
    std::vector<std::string> requested() const {
        // The list is neither sorted nor freed of duplicates, so comparing it with an expected
        // list checks the order and the number of the reads as well.
        std::vector<std::string> out;
        for (const auto& r : server_.requests()) out.push_back(r["path"]);
        return out;
    }
};

TEST_F(VersionFileTest, TheBodyIsDecodedAndTrimmed) {
    struct Case {
        json route;
        const char* text;
    };
    // Trimming takes white space only. The byte-order mark stays in the text, and the validity
    // check is what refuses it later. An invalid byte becomes U+FFFD instead of making the read
    // fail, and an empty body is a successful read of an empty text.
    const Case cases[] = {
        {{{"body", " 1.38beta1\r\n"}}, "1.38beta1"},
        {{{"body", "\t\n"}}, ""},
        {{{"body", ""}}, ""},
        {{{"body", "\uFEFF1.38\n"}}, "\uFEFF1.38"},
        // The bytes 31 2E 33 FF 38 0A: FF is no UTF-8.
        {{{"body_latin1", "1.3\u00FF8\n"}}, "1.3\uFFFD8"},
        {{{"status", 203}, {"body", "1.9"}}, "1.9"},
    };
    for (const auto& c : cases) {
        server_.set_routes({{path("version.txt"), c.route}});
        const VersionFile file = read_version_file(STABLE_VERSION_FILE);
        // The assertion has to stop the test here, because the next line dereferences the optional
        // text.
        ASSERT_TRUE(file.text) << c.route.dump() << ": " << file.error;
        EXPECT_EQ(*file.text, c.text) << c.route.dump();
    }
    // A redirect is followed, and the text comes from the file at its target.
    server_.set_routes(
        {{path("beta.txt"), {{"redirect", path("moved/beta.txt")}}}, {path("moved/beta.txt"), {{"body", "2beta3"}}}});
    EXPECT_EQ(read_version_file(BETA_VERSION_FILE).text, "2beta3");
}

TEST_F(VersionFileTest, ErrorStatusesAndASilentServerAreReadFailures) {
    // Lives until the end of the test, so each read below gives up after 300 ms and the delayed
    // route ends in a timeout instead of holding up the test.
    const https::ScopedTimeout short_wait(https::Purpose::version, 300ms);
    struct Case {
        json route;
        std::string error;
    };
    // The 404 carries a body that would be a valid version, which shows that the status decides
    // and the body of an error answer is not used.
    const Case cases[] = {
        {{{"status", 404}, {"body", "1.9"}}, "HTTP status 404 Not Found"},
        {{{"status", 304}}, "HTTP status 304 Not Modified"},
        {{{"delay", 5}, {"body", "1.9"}}, "The server 127.0.0.1 did not answer in time"},
    };
    for (const auto& c : cases) {
        server_.set_routes({{path("version.txt"), c.route}});
        const VersionFile file = read_version_file(STABLE_VERSION_FILE);
        // A failed read leaves the text unset and gives the reason in error. That keeps it apart
        // from an empty file, whose text is set but empty.
        EXPECT_FALSE(file.text) << c.route.dump();
        EXPECT_EQ(file.error, c.error) << c.route.dump();
    }
}

// The update candidate. The installers' addresses are the server's.
class CandidateTest : public VersionFileTest {
protected:
    // Serves the files that are given; the others are missing (404).
    void serve(std::optional<json> stable, std::optional<json> beta) const {
        // Starts as an object, because a default json value is null and would stay null if neither
        // file were given.
        json routes = json::object();
        if (stable) routes[path("version.txt")] = *stable;
        if (beta) routes[path("beta.txt")] = *beta;
        server_.set_routes(routes);
    }
    static json body(const char* text) { return {{"body", text}}; }
    // The full address is known only from the running server, so the tables hold bare file names
    // and the tests expand them with this.
    std::string installer(std::string_view name) const { return server_.url(path(name)); }
};

TEST_F(CandidateTest, TheBetaIsOfferedOnlyWhenNewerThanTheReleaseAndTheRunningVersion) {
    struct Case {
        const char *current, *stable, *beta, *channel;
        std::optional<UpdateCandidate> expected;  // with the installer's file name
    };
    const Case cases[] = {
        {"1.8", "1.8", "1.9beta1", "beta", UpdateCandidate{"1.9beta1", "vbisetupbeta.exe"}},
        {"1.9beta1", "1.9", "1.9beta2", "beta", UpdateCandidate{"1.9", "vbisetup.exe"}},
        {"1.9", "1.9", "1.9beta2", "beta", std::nullopt},
        {"1.9", "1.8", "1.9beta2", "beta", std::nullopt},
        {"1.8", "1.9", "1.9beta2", "beta", UpdateCandidate{"1.9", "vbisetup.exe"}},
        {"1.8", "1.9", "1.10beta1", "beta", UpdateCandidate{"1.10beta1", "vbisetupbeta.exe"}},
        {"1.8", "1.8", "1.8", "beta", std::nullopt},
        {"1.8", "1.8", "1.8.0.1", "beta", UpdateCandidate{"1.8.0.1", "vbisetupbeta.exe"}},
        {"1.8", " 1.10\r\n", "", "stable", UpdateCandidate{"1.10", "vbisetup.exe"}},
        {"1.8", "1.08", "", "stable", std::nullopt},
        {"1.8", "1.8.0.0", "", "stable", std::nullopt},
        {"1.8", "1.8.0.1", "", "stable", UpdateCandidate{"1.8.0.1", "vbisetup.exe"}},
        {"1.8", "1.9BETA1", "", "stable", UpdateCandidate{"1.9BETA1", "vbisetup.exe"}},
        {"1.9", "1.8", "", "stable", std::nullopt},
    };
    for (const auto& c : cases) {
        serve(body(c.stable), body(c.beta));
        const CandidateChoice choice = choose_update_candidate(c.current, c.channel);
        const std::string label = std::string(c.current) + " / " + c.stable + " / " + c.beta;
        if (c.expected) {
            EXPECT_EQ(choice.end, CandidateEnd::candidate) << label;
            // The expected entry holds a file name in the place of the address, so it is expanded
            // before the comparison.
            EXPECT_EQ(choice.candidate,
                      (UpdateCandidate{c.expected->candidate_version, installer(c.expected->installer_url)}))
                << label;
        } else {
            EXPECT_EQ(choice.end, CandidateEnd::no_candidate) << label;
            EXPECT_FALSE(choice.candidate) << label;
        }
    }
}

TEST_F(CandidateTest, BetaTxtIsReadOnlyOnTheExactChannelBeta) {
    // The channel is compared as it stands, without trimming or folding case. The beta served here
    // is newer than the running 1.8, so reading it by mistake would turn the result into a
    // candidate.
    for (const char* channel : {"stable", "Beta", "BETA", " beta", ""}) {
        // Empties the request log, so that the list checked below holds the reads of this channel
        // alone.
        server_.clear_requests();
        serve(body("1.8"), body("1.9beta1"));
        const CandidateChoice choice = choose_update_candidate("1.8", channel);
        EXPECT_EQ(choice.end, CandidateEnd::no_candidate) << '"' << channel << '"';
        EXPECT_EQ(requested(), std::vector<std::string>{path("version.txt")}) << '"' << channel << '"';
    }
}

TEST_F(CandidateTest, AFailingBetaTxtGivesTheStableResultSilently) {
    const https::ScopedTimeout short_wait(https::Purpose::version, 300ms);
    // Where a version can be made out, it is 1.10beta1, which would win over both stable versions
    // below. A beta wrongly accepted would therefore show in the result.
    const std::optional<json> betas[] = {
        std::nullopt,  // 404
        json{{"delay", 5}, {"body", "1.10beta1"}},
        body(""),
        body("1.10 beta1"),
        body("\uFEFF1.10beta1"),
    };
    for (const auto& beta : betas) {
        // Against the running 1.8, the stable 1.9 must still be offered and the stable 1.8 must
        // still give no candidate, whatever is wrong with the beta.
        for (const char* stable : {"1.9", "1.8"}) {
            serve(body(stable), beta);
            const CandidateChoice choice = choose_update_candidate("1.8", "beta");
            const std::string label = std::string(stable) + " with " + (beta ? beta->dump() : "no beta.txt");
            // The failed beta read leaves no error text behind; only a failed read of version.txt
            // is reported to the caller.
            EXPECT_TRUE(choice.error.empty()) << label;
            if (std::string(stable) == "1.9") {
                EXPECT_EQ(choice.end, CandidateEnd::candidate) << label;
                EXPECT_EQ(choice.candidate, (UpdateCandidate{"1.9", installer("vbisetup.exe")})) << label;
            } else {
                EXPECT_EQ(choice.end, CandidateEnd::no_candidate) << label;
            }
        }
    }
}

TEST_F(CandidateTest, EachEndOfTheChoiceIsTold) {
    const https::ScopedTimeout short_wait(https::Purpose::version, 300ms);
    struct Case {
        const char* current;
        std::optional<json> stable;
        CandidateEnd end;
        std::string error;
    };
    // Only failed reads carry an error text. A stable text that is empty or malformed, and a
    // running version without a key such as "1.8-dev", are told by the end value alone.
    const Case cases[] = {
        {"1.8", std::nullopt, CandidateEnd::read_failed, "HTTP status 404 Not Found"},
        {"1.8", json{{"delay", 5}, {"body", "1.9"}}, CandidateEnd::read_failed,
         "The server 127.0.0.1 did not answer in time"},
        {"1.8", body(""), CandidateEnd::invalid_stable, ""},
        {"1.8", body(" \n"), CandidateEnd::invalid_stable, ""},
        {"1.8", body("v1.9"), CandidateEnd::invalid_stable, ""},
        {"", body("1.9"), CandidateEnd::empty_key, ""},
        {"1.8-dev", body("1.9"), CandidateEnd::empty_key, ""},
    };
    for (const auto& c : cases) {
        server_.clear_requests();
        // A newer beta is on offer in each case, so going on after a failure would produce a
        // candidate and be noticed.
        serve(c.stable, body("1.10beta1"));
        const CandidateChoice choice = choose_update_candidate(c.current, "beta");
        const std::string label = std::string(c.current) + " with " + (c.stable ? c.stable->dump() : "404");
        EXPECT_EQ(choice.end, c.end) << label;
        EXPECT_EQ(choice.error, c.error) << label;
        EXPECT_FALSE(choice.candidate) << label;
        // A stable file that ends the check ends it before beta.txt is read.
        if (c.end != CandidateEnd::empty_key) {
            EXPECT_EQ(requested(), std::vector<std::string>{path("version.txt")}) << label;
        }
    }
}

}  // namespace
