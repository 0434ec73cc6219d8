// One HTTPS transfer as the helper program `vontra-https` makes it for the
// client in https.h, and the form in which the two hand the request and its
// outcome to each other.
//
// The transfer runs in a process of its own so that libcurl and what it
// brings (OpenSSL, GnuTLS, Kerberos, LDAP and more, some 8 MB resident) are
// never mapped into the window, which asks for a few small files in a whole
// session: the helper starts for one request and ends with it.
//
// The helper reads the encoded TransferRequest on its standard input, writes
// the body to descriptor 3 as it arrives (when `write_body` holds) and the
// encoded TransferOutcome on its standard output. It describes nothing in
// words: the client makes every message, in the user's language.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vontra::https {

struct TransferRequest {
    std::string url;  // already encoded and checked by the client
    std::string ca_file;
    long long timeout_ms = 15000;
    std::uint64_t max_body = 0;
    bool allow_http = false;
    bool success_only = false;
    bool write_body = false;
    bool post = false;
    std::string post_body;
};

struct TransferOutcome {
    static constexpr int NEVER_ENDED = -1;
    static constexpr int NOT_STARTED = -2;  // libcurl could not be set up
    int code = NEVER_ENDED;  // else libcurl's result
    bool idle = false;       // no data within the time-out once connected
    long status = 0;         // the final answer's status
    long status_line_code = 0;  // the last status line's code, and its reason
    std::string reason;
    std::uint64_t received = 0;
    bool status_failed = false;
    bool too_large = false;
    bool write_failed = false;
    int write_errno = 0;
    std::string host;    // the address's host, for the messages
    std::string detail;  // libcurl's own words for how it ended
};

// Runs the transfer (libcurl), the body going to `body_fd`. Only the helper
// program links this.
TransferOutcome run_transfer(const TransferRequest& request, int body_fd);

// Whether an answer's status fails the request: 400 and above, and with
// `success_only` anything outside 200 to 299.
inline bool is_failing_status(long status, bool success_only) {
    return status >= 400 || (success_only && (status < 200 || status > 299));
}

// Writes all of `data` to `fd`, however many writes it takes.
inline bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---- The encoding: fields in a fixed order, each its byte count in
// decimal, ":" and its bytes. Any byte may stand in a text.

namespace wire {

inline void put(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
}
inline void put(std::string& out, long long n) { put(out, std::to_string(n)); }

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    // False once any field was missing or malformed; every later read fails too.
    bool ok() const { return ok_; }
    bool at_end() const { return in_.empty(); }

    std::string text() {
        std::size_t size = 0;
        const auto colon = in_.find(':');
        if (!ok_ || colon == std::string_view::npos || colon == 0 || colon > 20) return fail();
        const auto [end, ec] = std::from_chars(in_.data(), in_.data() + colon, size);
        if (ec != std::errc() || end != in_.data() + colon || in_.size() - colon - 1 < size) return fail();
        std::string field(in_.substr(colon + 1, size));
        in_.remove_prefix(colon + 1 + size);
        return field;
    }
    long long number() {
        const std::string t = text();
        long long n = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (!ok_ || t.empty() || ec != std::errc() || end != t.data() + t.size()) {
            fail();
            return 0;
        }
        return n;
    }
    bool flag() { return number() != 0; }

private:
    std::string fail() {
        ok_ = false;
        in_ = {};
        return {};
    }
    std::string_view in_;
    bool ok_ = true;
};

}  // namespace wire

inline std::string encode(const TransferRequest& r) {
    std::string out;
    wire::put(out, r.url);
    wire::put(out, r.ca_file);
    wire::put(out, r.timeout_ms);
    wire::put(out, static_cast<long long>(r.max_body));
    wire::put(out, r.allow_http);
    wire::put(out, r.success_only);
    wire::put(out, r.write_body);
    wire::put(out, r.post);
    wire::put(out, r.post_body);
    return out;
}

inline std::optional<TransferRequest> decode_request(std::string_view in) {
    wire::Reader read(in);
    TransferRequest r;
    r.url = read.text();
    r.ca_file = read.text();
    r.timeout_ms = read.number();
    r.max_body = static_cast<std::uint64_t>(read.number());
    r.allow_http = read.flag();
    r.success_only = read.flag();
    r.write_body = read.flag();
    r.post = read.flag();
    r.post_body = read.text();
    if (!read.ok() || !read.at_end()) return std::nullopt;
    return r;
}

inline std::string encode(const TransferOutcome& o) {
    std::string out;
    wire::put(out, o.code);
    wire::put(out, o.idle);
    wire::put(out, o.status);
    wire::put(out, o.status_line_code);
    wire::put(out, o.reason);
    wire::put(out, static_cast<long long>(o.received));
    wire::put(out, o.status_failed);
    wire::put(out, o.too_large);
    wire::put(out, o.write_failed);
    wire::put(out, o.write_errno);
    wire::put(out, o.host);
    wire::put(out, o.detail);
    return out;
}

inline std::optional<TransferOutcome> decode_outcome(std::string_view in) {
    wire::Reader read(in);
    TransferOutcome o;
    o.code = static_cast<int>(read.number());
    o.idle = read.flag();
    o.status = static_cast<long>(read.number());
    o.status_line_code = static_cast<long>(read.number());
    o.reason = read.text();
    o.received = static_cast<std::uint64_t>(read.number());
    o.status_failed = read.flag();
    o.too_large = read.flag();
    o.write_failed = read.flag();
    o.write_errno = static_cast<int>(read.number());
    o.host = read.text();
    o.detail = read.text();
    if (!read.ok() || !read.at_end()) return std::nullopt;
    return o;
}

}  // namespace vontra::https
