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
// the body to descriptor 3 as it arrives (when `write_body` holds; else it
// has no descriptor 3) and the encoded TransferOutcome on its standard
// output. It describes nothing in
// words: the client makes every message, in the user's language.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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
    static constexpr int NOT_STARTED = -1;  // libcurl could not be set up
    int code = NOT_STARTED;                 // else libcurl's result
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

// ---- The encoding: the fields of a message in the order its `fields`
// lists them, each its byte count in decimal, ":" and its bytes (a number
// as its decimal text). Any byte may stand in a text.

// Hands `field` each field of the message, in the one order both the
// writer and the reader follow.
template <typename Request, typename Field>
    requires std::same_as<std::remove_const_t<Request>, TransferRequest>
void fields(Request& r, Field&& field) {
    field(r.url);
    field(r.ca_file);
    field(r.timeout_ms);
    field(r.max_body);
    field(r.allow_http);
    field(r.success_only);
    field(r.write_body);
    field(r.post);
    field(r.post_body);
}

template <typename Outcome, typename Field>
    requires std::same_as<std::remove_const_t<Outcome>, TransferOutcome>
void fields(Outcome& o, Field&& field) {
    field(o.code);
    field(o.idle);
    field(o.status);
    field(o.status_line_code);
    field(o.reason);
    field(o.received);
    field(o.status_failed);
    field(o.too_large);
    field(o.write_failed);
    field(o.write_errno);
    field(o.host);
    field(o.detail);
}

namespace wire {

inline void put(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}
template <std::integral Number>
void put(std::string& out, Number n) {
    put(out, std::to_string(static_cast<long long>(n)));
}

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    // False once any field was missing or malformed; every later read fails too.
    bool ok() const { return ok_; }
    bool at_end() const { return in_.empty(); }

    void read(std::string& field) {
        std::size_t size = 0;
        const auto colon = in_.find(':');
        if (!ok_ || colon == std::string_view::npos || colon == 0 || colon > 20) return fail();
        const auto [end, ec] = std::from_chars(in_.data(), in_.data() + colon, size);
        if (ec != std::errc() || end != in_.data() + colon || in_.size() - colon - 1 < size) return fail();
        field.assign(in_.substr(colon + 1, size));
        in_.remove_prefix(colon + 1 + size);
    }
    template <std::integral Number>
    void read(Number& field) {
        std::string t;
        read(t);
        long long n = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (!ok_ || t.empty() || ec != std::errc() || end != t.data() + t.size()) return fail();
        field = static_cast<Number>(n);
    }

private:
    void fail() {
        ok_ = false;
        in_ = {};
    }
    std::string_view in_;
    bool ok_ = true;
};

}  // namespace wire

template <typename Message>
std::string encode(const Message& message) {
    std::string out;
    fields(message, [&out](const auto& field) { wire::put(out, field); });
    return out;
}

// The message `in` encodes; nullopt when it is cut short, malformed or
// followed by anything.
template <typename Message>
std::optional<Message> decode(std::string_view in) {
    wire::Reader reader(in);
    Message message;
    fields(message, [&reader](auto& field) { reader.read(field); });
    if (!reader.ok() || !reader.at_end()) return std::nullopt;
    return message;
}

}  // namespace vontra::https
