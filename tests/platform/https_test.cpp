// The HTTPS client against a local server on 127.0.0.1: trust, time-outs,
// statuses, redirects, caps, cancel, and what goes on the wire.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "lang/paths.h"
#include "platform/https.h"
#include "platform/https_transfer.h"
#include "platform/server_address.h"
#include "support/https_server.h"
#include "support/local_server_test.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace std::chrono_literals;
using nlohmann::json;
using vontra::testing::ServerCertificate;
using vontra::testing::TempDir;
using vontra::testing::TestCertificates;
using vontra::testing::TestHttpsServer;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// durations.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class HttpsTest : public vontra::testing::LocalServerTest {
protected:
    static https::Request request(std::string url, std::chrono::milliseconds timeout = 5s) {
        https::Request r;
        r.url = std::move(url);
        r.timeout = timeout;
        return r;
    }
};

TEST_F(HttpsTest, GetReadsTheBodyWithStatusAndReason) {
    server_.set_routes({{"/vontra/interpreter/catalog.json", {{"body", "[{\"name\": \"Had\"}]"}}}});
    // The helper builds the address from a path relative to the interpreter's folder; the request
    // log below shows the full path the server received.
    const auto r = https::get(request(server::interpreter_url("catalog.json")));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.body, "[{\"name\": \"Had\"}]");
    EXPECT_EQ(r.body_size, r.body.size());
    const auto log = server_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "GET");
    EXPECT_EQ(log[0]["path"], "/vontra/interpreter/catalog.json");
}

TEST_F(HttpsTest, GetToFdWritesTheBodyAsItArrives) {
    server_.set_routes({{"/big", {{"body_bytes", 300000}}}});
    const std::string path = program_.file("download.bin");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const auto r = https::get_to_fd(request(server_.url("/big")), fd);
    // The client writes to the descriptor but leaves it open, so the caller has to close it.
    close(fd);
    ASSERT_TRUE(r.ok()) << r.error;
    // The body went to the file and is not kept in memory as well; body_size still counts it.
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.body_size, 300000u);
    EXPECT_EQ(program_.read("download.bin"), std::string(300000, 'x'));
}

TEST_F(HttpsTest, PostFormSendsTheEncodedFields) {
    server_.set_routes({{"/vontra/interpreter/analytics/track.php", {{"body", "ok"}}}});
    const auto r = https::post_form(request(server::interpreter_url("analytics/track.php")),
                                    {{"action", "play_game"}, {"data", "games/snake game.bas"}, {"uuid", "hra č.bas"}});
    ASSERT_TRUE(r.ok()) << r.error;
    // The server answered "ok", yet a form post hands back no body: callers learn only whether it
    // worked.
    EXPECT_TRUE(r.body.empty());
    const auto log = server_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["headers"]["content-type"], "application/x-www-form-urlencoded");
    // The fields keep their order. A slash becomes %2F, a blank becomes a plus sign, and č becomes
    // %C4%8D, its two UTF-8 bytes.
    EXPECT_EQ(log[0]["body"], "action=play_game&data=games%2Fsnake+game.bas&uuid=hra+%C4%8D.bas");
}

TEST_F(HttpsTest, BlanksAndNonAsciiInAnAddressArePercentEncoded) {
    // The routes are keyed by the path as it is sent, so a request encoded in another way would
    // miss its route and fail with status 404.
    server_.set_routes({
        {"/vontra/interpreter/programs/games/snake%20game.bas", {{"body", "snake"}}},
        {"/vontra/interpreter/programs/hra%20%C4%8D.bas", {{"body", "hra"}}},
        {"/vontra/interpreter/programs/a%41%7Bb%7D", {{"body", "kept"}}},
    });
    // The second address has a blank and a slash before it and a line end after it, all of which
    // are dropped before it is joined to the programs folder. In the third the existing %41 must
    // not be encoded again, while the braces are.
    for (const auto& [address, body] : std::vector<std::pair<std::string, std::string>>{
             {"games/snake game.bas", "snake"}, {" /hra č.bas\n", "hra"}, {"a%41{b}", "kept"}}) {
        const auto r = https::get(request(server::resolve_program_address(address)));
        ASSERT_TRUE(r.ok()) << address << ": " << r.error;
        EXPECT_EQ(r.body, body) << address;
    }
}

TEST_F(HttpsTest, CertificatesThatDoNotVerifyAreRefused) {
    // The system's own trust settings do not count, even when they name the
    // rogue CA.
    const auto& certs = TestCertificates::get();
    // These are the variables OpenSSL reads for its default trust store. If the client used that
    // store, the rogue certificate would verify and the test would fail.
    setenv("SSL_CERT_FILE", certs.rogue_ca.c_str(), 1);
    setenv("SSL_CERT_DIR", certs.rogue_ca.parent_path().c_str(), 1);
    for (const auto certificate : {ServerCertificate::rogue, ServerCertificate::other_host}) {
        TestHttpsServer untrusted({.certificate = certificate});
        const auto r = https::get(request(untrusted.url("/")));
        EXPECT_EQ(r.failure, https::Failure::tls) << r.error;
        EXPECT_NE(r.error.find("127.0.0.1"), std::string::npos) << r.error;
        // The server saw no request, so the refusal came during the handshake, before the path or
        // any header was sent.
        EXPECT_TRUE(untrusted.requests().empty());
    }
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    // The same request to a trusted server goes through.
    EXPECT_EQ(https::get(request(server_.url("/"))).error, "HTTP status 404 Not Found");
}

TEST_F(HttpsTest, ACaFileThatCannotBeReadFailsBeforeTheRequest) {
    const std::filesystem::path ca = program_.path() / "cacert.pem";
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"missing", [&] { std::filesystem::remove(ca); }},
        {"empty", [&] { program_.write("cacert.pem", ""); }},
        {"a folder", [&] { std::filesystem::create_directory(ca); }},
    };
    for (const auto& [name, make] : cases) {
        // Removes a file and a folder alike and accepts a missing path, so every case starts from
        // the same state, whatever the one before it left.
        std::filesystem::remove_all(ca);
        make();
        std::string error;
        EXPECT_FALSE(https::_make_ssl_context(error)) << name;
        EXPECT_NE(error.find(ca.string()), std::string::npos) << name << ": " << error;
        const auto r = https::get(request(server_.url("/")));
        EXPECT_EQ(r.failure, https::Failure::ca_file) << name;
        // The request has to carry the very text the context gave, so the user is told which file
        // could not be read.
        EXPECT_EQ(r.error, error) << name;
    }
    // A file that is not PEM fails too, still naming the file.
    std::filesystem::remove_all(ca);
    program_.write("cacert.pem", "not a certificate\n");
    const auto r = https::get(request(server_.url("/")));
    // Which kind of failure is reported is left open here; the request only has to fail.
    EXPECT_NE(r.failure, https::Failure::none);
    // The log covers the whole test, so this also shows that none of the earlier cases reached the
    // server.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpsTest, ASilentServerTimesOut) {
    // The first route keeps back its whole answer for 30 s. The second begins its body and then
    // lets 2 s pass between bytes, so the limit has to hold in the middle of a body too.
    server_.set_routes({{"/silent", {{"delay", 30}}}, {"/stalls", {{"body", "abcd"}, {"trickle", 2}}}});
    for (const char* path : {"/silent", "/stalls"}) {
        const auto start = Clock::now();
        const auto r = https::get(request(server_.url(path), 500ms));
        const double took = seconds_since(start);
        EXPECT_EQ(r.failure, https::Failure::timeout) << path << ": " << r.error;
        // The lower bound allows for a slightly early timer. The upper one lies below the 2 s
        // between bytes, so a client that noticed the time-out only when the next byte came would
        // fail.
        EXPECT_GE(took, 0.45) << path;
        EXPECT_LT(took, 1.5) << path;
    }
}

TEST_F(HttpsTest, ATrickleSlowerThanAByteASecondWithinTheTimeOutSucceeds) {
    server_.set_routes({{"/slow", {{"body", "abc"}, {"trickle", 1.2}}}});
    const auto start = Clock::now();
    // The limit applies to the silence between bytes and not to the whole transfer: three bytes
    // 1.2 s apart take about 3.6 s, which is longer than the 2.5 s allowed, but no single gap
    // comes near it.
    const auto r = https::get(request(server_.url("/slow"), 2500ms));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "abc");
    EXPECT_GE(seconds_since(start), 3.5);
}

TEST_F(HttpsTest, ErrorStatusesFailWithStatusAndReason) {
    struct Case {
        int status;
        bool success_only;
        const char* error;  // "" for success
    };
    // A 304 counts as a success unless success_only is set, which accepts the 2xx statuses such as
    // 203 and refuses the 304.
    const Case cases[] = {
        {404, false, "HTTP status 404 Not Found"},
        {500, false, "HTTP status 500 Internal Server Error"},
        {304, false, ""},
        {304, true, "HTTP status 304 Not Modified"},
        {203, true, ""},
    };
    for (const auto& c : cases) {
        // A 304 answer has no body by the HTTP standard, so the server is not given one to send.
        server_.set_routes({{"/x", {{"status", c.status}, {"body", c.status == 304 ? "" : "page"}}}});
        auto req = request(server_.url("/x"));
        req.success_only = c.success_only;
        const auto r = https::get(req);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error) << c.status;
        // The first character of the expected text decides: an empty string starts with its
        // terminating zero and so stands for no failure.
        EXPECT_EQ(r.failure, *c.error ? https::Failure::status : https::Failure::none) << c.status;
    }
    // The body of an error is not written to the file.
    server_.set_routes({{"/x", {{"status", 404}, {"body", "missing"}}}});
    const std::string path = program_.file("out.bin");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto r = https::get_to_fd(request(server_.url("/x")), fd);
    close(fd);
    EXPECT_EQ(r.error, "HTTP status 404 Not Found");
    EXPECT_EQ(program_.read("out.bin"), "");
}

TEST_F(HttpsTest, RedirectsAreFollowedFiveTimesToHttpsOnly) {
    TestHttpsServer plain({.plain = true});
    plain.set_routes({{"/p", {{"body", "plain"}}}});
    json routes = {{"/r6", {{"body", "end"}}}, {"/to-http", {{"redirect", plain.url("/p")}}}};
    // Builds the chain /r0 to /r1 and on to /r6, which holds the page. Starting at /r1 takes five
    // redirects, the most that are followed; starting at /r0 takes six and has to fail.
    for (int i = 0; i < 6; ++i) routes["/r" + std::to_string(i)] = {{"redirect", "/r" + std::to_string(i + 1)}};
    server_.set_routes(routes);

    const auto five = https::get(request(server_.url("/r1")));
    ASSERT_TRUE(five.ok()) << five.error;
    EXPECT_EQ(five.body, "end");
    // The reason is that of the last answer, not of the redirects on the way.
    EXPECT_EQ(five.reason, "OK");

    EXPECT_EQ(https::get(request(server_.url("/r0"))).failure, https::Failure::redirect);

    auto to_http = request(server_.url("/to-http"));
    // The permission covers only the address of the request itself. A redirect from https to http
    // is refused even with it, and the plain server must not see a request.
    to_http.allow_http = true;
    EXPECT_EQ(https::get(to_http).failure, https::Failure::redirect);
    EXPECT_TRUE(plain.requests().empty());

    // An http:// address itself only where the request allows it.
    auto direct = request(plain.url("/p"));
    EXPECT_EQ(https::get(direct).failure, https::Failure::address);
    direct.allow_http = true;
    EXPECT_EQ(https::get(direct).body, "plain");
    EXPECT_EQ(https::get(request("ftp://127.0.0.1/x")).failure, https::Failure::address);
}

TEST_F(HttpsTest, ABodyOverTheCapFailsAndLeavesNoPartialFile) {
    // With a declared length the client could refuse from the header alone; without one it has to
    // count the bytes as they arrive. Both ways must end the same.
    for (const bool declared : {true, false}) {
        server_.set_routes({{"/big", {{"body_bytes", 200000}, {"no_length", !declared}}},
                            {"/fits", {{"body_bytes", 1000}, {"no_length", !declared}}}});
        auto req = request(server_.url("/big"));
        req.max_body = 1000;
        const auto r = https::get(req);
        EXPECT_EQ(r.failure, https::Failure::too_large) << declared;
        EXPECT_TRUE(r.body.empty());

        const std::string path = program_.file("out.bin");
        program_.write("out.bin", "kept");
        // Opened for appending to a file that already has content, so even a single byte of the
        // refused body would show up after "kept".
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        EXPECT_EQ(https::get_to_fd(req, fd).failure, https::Failure::too_large) << declared;
        close(fd);
        EXPECT_EQ(program_.read("out.bin"), "kept") << declared;

        // The body is exactly as long as the cap of 1000, which is still allowed.
        req.url = server_.url("/fits");
        EXPECT_EQ(https::get(req).body.size(), 1000u) << declared;
    }
}

TEST_F(HttpsTest, CancelEndsTheRequestWithinATenthOfASecond) {
    // Sending 1000 bytes 0.05 s apart takes about 50 s, so the cancel after 0.7 s comes in the
    // middle of the body. On the other path it comes before the answer has begun.
    server_.set_routes({{"/silent", {{"delay", 30}}}, {"/slow", {{"body_bytes", 1000}, {"trickle", 0.05}}}});
    for (const char* path : {"/silent", "/slow"}) {
        std::atomic<bool> cancel{false};
        // The time is kept as a bare tick count so that it can be atomic, as the other thread
        // writes it; it is turned back into a time point below.
        std::atomic<Clock::rep> cancelled_at{0};
        auto req = request(server_.url(path));
        req.cancel = &cancel;
        std::thread canceller([&] {
            std::this_thread::sleep_for(700ms);
            // Taken before the flag is set, so the measured delay can come out slightly too long
            // but never too short.
            cancelled_at = Clock::now().time_since_epoch().count();
            cancel = true;
        });
        const auto r = https::get(req);
        const auto ended = Clock::now();
        // After the join the stored time is certain to be there, even if the request ended early
        // for another reason.
        canceller.join();
        EXPECT_EQ(r.failure, https::Failure::cancelled) << path;
        const auto delay = ended - Clock::time_point(Clock::duration(cancelled_at.load()));
        EXPECT_LT(delay, 100ms) << path;
    }
}

TEST_F(HttpsTest, NoServerIsAConnectionFailure) {
    std::string url;
    {
        // The server lives only in this block. Its address is kept while the server itself is
        // gone, so nothing listens on that port any more.
        TestHttpsServer gone;
        url = gone.url("/x");
    }
    const auto r = https::get(request(url));
    EXPECT_EQ(r.failure, https::Failure::connection);
    EXPECT_EQ(r.error, "Cannot connect to the server 127.0.0.1");
}

// Without its helper program the client says so, at once, and never reaches
// the network; a helper that dies midway is the same failure.
TEST_F(HttpsTest, AMissingOrFailingHelperIsAFailureOfItsOwn) {
    server_.set_routes({{"/x", {{"body", "never"}}}});
    // The helper is looked up in the program folder, which here belongs to the test, so removing
    // it affects no other installation.
    std::filesystem::remove(program_.path() / "vontra-https");
    const auto start = Clock::now();
    auto r = https::get(request(server_.url("/x")));
    EXPECT_LT(seconds_since(start), 1.0);
    EXPECT_EQ(r.failure, https::Failure::connection);
    EXPECT_EQ(r.error, "The network library cannot be started");
    EXPECT_TRUE(server_.requests().empty());

    // The script replaces the helper and kills its own shell, whose process number is $$. It ends
    // by a signal without having reported any outcome, and the client must not wait for one.
    program_.write("vontra-https", "#!/bin/sh\nkill -9 $$\n");
    // Without the execute permission the script could not be started, and the test would only
    // repeat the case of the missing helper.
    std::filesystem::permissions(program_.path() / "vontra-https", std::filesystem::perms::owner_all);
    r = https::get(request(server_.url("/x")));
    EXPECT_EQ(r.failure, https::Failure::connection);
    EXPECT_EQ(r.error, "The network library cannot be started");
}

// What the client and its helper hand each other: any byte stands in a
// text, and an input cut short or with anything after it is refused.
TEST(HttpsTransferEncoding, RequestsAndOutcomesComeBackWholeOrNotAtAll) {
    https::TransferRequest request;
    request.url = "https://h/a%20b";
    // The length is given because the text holds a zero byte, at which the plain constructor would
    // stop. The literal has 11 characters, so the twelfth byte is its own terminating zero and the
    // text ends in one as well. The colon and the line feed are there because a simple separator
    // would trip over them.
    request.ca_file = std::string("/tmp/x:y\n\0z", 12);
    request.timeout_ms = 3000;
    request.max_body = 512ull << 20;
    request.success_only = true;
    request.write_body = true;
    request.post = true;
    request.post_body = "a=1&b=%3A";
    const auto back = https::decode<https::TransferRequest>(https::encode(request));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, request.url);
    EXPECT_EQ(back->ca_file, request.ca_file);
    EXPECT_EQ(back->timeout_ms, 3000);
    EXPECT_EQ(back->max_body, request.max_body);
    // This field was left at its default, so the check shows that an unset flag does not pick up a
    // neighbour's value.
    EXPECT_FALSE(back->allow_http);
    EXPECT_TRUE(back->success_only && back->write_body && back->post);
    EXPECT_EQ(back->post_body, request.post_body);

    https::TransferOutcome outcome;
    outcome.code = https::TransferOutcome::NOT_STARTED;
    outcome.status = 404;
    outcome.status_line_code = 404;
    outcome.reason = "Not Found";
    outcome.received = 7;
    outcome.write_failed = true;
    outcome.write_errno = 28;
    outcome.host = "h";
    outcome.detail = "";
    const auto got = https::decode<https::TransferOutcome>(https::encode(outcome));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->code, -1);
    EXPECT_EQ(got->status, 404);
    EXPECT_EQ(got->reason, "Not Found");
    EXPECT_EQ(got->received, 7u);
    EXPECT_TRUE(got->write_failed);
    EXPECT_EQ(got->write_errno, 28);
    EXPECT_EQ(got->host, "h");

    // The inputs are nothing at all, one byte too few, something extra at the end, a stray first
    // character, and a leading number too large for 64 bits, which has to be refused and not wrap
    // around to a small one.
    const std::string whole = https::encode(outcome);
    for (const std::string& bad : {std::string(), whole.substr(0, whole.size() - 1), whole + "0:",
                                   "x" + whole, "99999999999999999999999:" + whole.substr(2)})
        EXPECT_FALSE(https::decode<https::TransferOutcome>(bad)) << bad;
    // The two kinds of message must not be taken for each other: a whole outcome is not a valid
    // request.
    EXPECT_FALSE(https::decode<https::TransferRequest>(whole));
}

TEST(HttpsEncoding, AddressesKeepWhatMayStandInThem) {
    // A percent sign stays even where no valid escape follows it, as in %zz, so an address that is
    // already encoded is not encoded twice. The characters that divide an address, such as ?, &, =
    // and #, stay too, while control characters become escapes and cannot break the request line.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/games/snake game.bas", "https://h/games/snake%20game.bas"},
        {"https://h/hra č.bas", "https://h/hra%20%C4%8D.bas"},
        {"https://h/\"<>\\^`{|}", "https://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"https://h/a\tb\r\n\x7f", "https://h/a%09b%0D%0A%7F"},
        {"https://h/%41%zz?q=1&r=[2]#f", "https://h/%41%zz?q=1&r=[2]#f"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(https::encode_address(in), out) << in;
}

TEST(HttpsEncoding, FormFieldsAreUrlEncoded) {
    // Letters, digits and the characters - . _ ~ stand for themselves.
    EXPECT_EQ(https::form_encode({{"action", "app_start"}, {"data", "1.8"}, {"uuid", "0f-A_~"}}),
              "action=app_start&data=1.8&uuid=0f-A_~");
    EXPECT_EQ(https::form_encode({{"data", "games/snake game.bas"}}), "data=games%2Fsnake+game.bas");
    EXPECT_EQ(https::form_encode({{"data", "hra č.bas"}}), "data=hra+%C4%8D.bas");
    // The characters that separate fields have to be encoded inside a name or value, or the server
    // would split the form in the wrong places. A real plus sign becomes %2B, since a bare one
    // means a blank.
    EXPECT_EQ(https::form_encode({{"a b", "&=+%\n"}}), "a+b=%26%3D%2B%25%0A");
    EXPECT_EQ(https::form_encode({}), "");
}

TEST(HttpsPurposes, EachRequestHasItsTimeOutCapAndRules) {
    struct Case {
        https::Purpose purpose;
        std::chrono::milliseconds timeout;
        std::uint64_t cap;
        bool http, success_only;
    };
    const Case cases[] = {
        {https::Purpose::text, 15s, 16u << 20, true, false},
        {https::Purpose::catalog, 10s, 16u << 20, false, false},
        {https::Purpose::program, 20s, 16u << 20, true, false},
        {https::Purpose::version, 5s, 64u << 10, false, true},
        {https::Purpose::installer, 60s, 512u << 20, false, true},
        {https::Purpose::usage_event, 3s, 64u << 10, false, false},
    };
    for (const auto& c : cases) {
        const auto r = https::request_for(c.purpose, "https://h/x");
        EXPECT_EQ(r.url, "https://h/x");
        EXPECT_EQ(r.timeout, c.timeout);
        EXPECT_EQ(r.max_body, c.cap);
        EXPECT_EQ(r.allow_http, c.http);
        EXPECT_EQ(r.success_only, c.success_only);
    }
    {
        // The shorter time-out holds for the named purpose alone and only while this object lives,
        // so the text request keeps its 15 s and the catalog has its 10 s back after the block.
        https::ScopedTimeout shorter(https::Purpose::catalog, 200ms);
        EXPECT_EQ(https::request_for(https::Purpose::catalog, "").timeout, 200ms);
        EXPECT_EQ(https::request_for(https::Purpose::text, "").timeout, 15s);
    }
    EXPECT_EQ(https::request_for(https::Purpose::catalog, "").timeout, 10s);
}

}  // namespace
