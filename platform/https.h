// The program's HTTPS client: every request to the web server (texts,
// the catalog, programs, version files, the installer, usage events) goes
// through these calls, on the thread that needs the answer.
//
// Trust: the server's chain and host name are always verified, against the
// CA file beside the program (`cacert.pem`) and nothing else: no system
// store, no CA folder, and nothing turns verification off. Each request is
// made by a helper program of its own (`vontra-https` beside the program,
// with libcurl; see https_transfer.h), started and ended by the call, so
// that the window never holds the network libraries.
//
// Time-out: one figure bounds the connection (name, TCP and TLS) and each
// wait for data after it, not the whole transfer; a slow server that keeps
// sending stays within it however long the body takes.
//
//     auto request = https::request_for(https::Purpose::catalog, server::interpreter_url("catalog.json"));
//     request.cancel = &cancelled;
//     const https::Response response = https::get(request);
//     if (!response.ok()) show(_f("Error loading the catalog: %s", response.error));
//
// A failed request has `failure` set and `error` describing it in the
// current language, ready for the "%s" of the caller's own message
// ("Error loading file: %s"); its `status` and `reason` hold the answer when
// the server gave one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vontra::https {

// What failed. `none` is success.
enum class Failure {
    none,
    ca_file,     // the CA file is missing, unreadable or unusable; nothing was sent
    address,     // the address is not one this request may fetch; nothing was sent
    connection,  // name not resolved, no connection, the connection broken
    tls,         // the server's certificate did not verify, or TLS failed
    timeout,     // no connection, or no data, within the time-out
    redirect,    // more than 5 redirects, or one to an address that is not https://
    status,      // the server answered with an error status
    too_large,   // the body is larger than the request's cap
    write,       // the body could not be written to the file
    cancelled,   // the cancel flag was set
};

struct Request {
    // An absolute address: "https://…", or "http://…" where `allow_http`
    // holds; the scheme in any letter case. Bytes that may not stand in an
    // address (blanks, controls, non-ASCII, "<>\^`{|}) are sent
    // percent-encoded; everything else, "%XX" included, as written.
    std::string url;
    // For the connection and for each wait for data.
    std::chrono::milliseconds timeout{15000};
    // The largest body accepted; a longer one fails the request (`too_large`).
    std::uint64_t max_body = 16u << 20;
    // Whether an http:// address may be fetched. Redirects (at most 5) are
    // followed to https:// addresses only, whatever this says.
    bool allow_http = false;
    // Statuses of 400 and above always fail; with this, every status outside
    // 200 to 299 does.
    bool success_only = false;
    // Set from any thread to abort the request; it then ends within 100 ms
    // with `cancelled`. May be null.
    const std::atomic<bool>* cancel = nullptr;
};

struct Response {
    Failure failure = Failure::none;
    // Of a failure: its description, translated, without a final full stop.
    std::string error;
    // The final answer's status and reason phrase; 0 and "" when none came.
    long status = 0;
    std::string reason;
    // get(): the body. get_to_fd(), post_form(): empty.
    std::string body;
    // The number of body bytes received (written, for get_to_fd()).
    std::uint64_t body_size = 0;

    bool ok() const { return failure == Failure::none; }
};

// GET into memory.
Response get(const Request& request);
// GET with the body written to `fd` as it arrives. A body of an error status
// is not written. A body over the cap is cut back off (the file is truncated
// to its length before the call) and the request fails with `too_large`;
// a caller that made the file for this request removes it then.
Response get_to_fd(const Request& request, int fd);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// POST of `fields` as application/x-www-form-urlencoded (form_encode). The
// answer's body is not kept.
Response post_form(const Request& request, const FormFields& fields);

// The requests the program makes, each with its own time-out and cap.
enum class Purpose {
    text,         // an instruction text for the viewer: 15 s, 16 MiB, http:// allowed
    catalog,      // catalog.json: 10 s, 16 MiB
    program,      // a catalog program: 20 s, 16 MiB, http:// allowed
    version,      // version.txt, beta.txt: 5 s, 64 KiB, 2xx only
    installer,    // the update installer: 60 s, 512 MiB, 2xx only
    usage_event,  // a usage event (form POST): 3 s, 64 KiB
};
// A request for `url` with the time-out, cap and rules of `purpose`.
Request request_for(Purpose purpose, std::string url);

// For tests: while it lives, requests made by request_for(`purpose`) have
// `timeout` in place of their own.
class ScopedTimeout {
public:
    ScopedTimeout(Purpose purpose, std::chrono::milliseconds timeout);
    ScopedTimeout(const ScopedTimeout&) = delete;
    ScopedTimeout& operator=(const ScopedTimeout&) = delete;
    ~ScopedTimeout();

private:
    Purpose purpose_;
    std::chrono::milliseconds previous_;
};

// The TLS settings of one request: the CA file to verify against. Made by
// _make_ssl_context() right before each request; never kept or shared.
struct TlsContext {
    std::filesystem::path ca_file;
};
// A new TLS context whose only trust anchors are the certificates of
// `cacert.pem` beside the program. Fails (nullopt, with `error` naming the
// file) when that file is missing or cannot be read.
std::optional<TlsContext> _make_ssl_context(std::string& error);

// `url` with every byte that may not stand in an address (a blank, a
// control, a byte of 0x80 and above, one of "<>\^`{|}) as "%XX" (upper
// case); the rest, "%" included, unchanged.
std::string encode_address(std::string_view url);
// The application/x-www-form-urlencoded form of `fields`: name=value pairs
// joined by "&", letters, digits and "_.-~" kept, a blank as "+", every
// other byte of the UTF-8 text as "%XX" (upper case).
std::string form_encode(const FormFields& fields);

}  // namespace vontra::https
