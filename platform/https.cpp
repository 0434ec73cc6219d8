/*
 * Turns a request into one run of a helper process, and the helper's outcome into a response with
 * a translated message. get(), get_to_fd() and post_form() differ in where the body goes and meet
 * in perform(), which checks the address and the CA file, fills a TransferRequest and passes it to
 * run_helper(); describe() words a transfer that libcurl ended with an error. The body does not
 * travel in the outcome: the helper writes it straight to a descriptor handed to it, while a pipe
 * carries the encoded outcome. The time-out table is the state that calls share, and a mutex
 * guards it.
 */
#include "platform/https.h"

// libcurl's result codes only: the transfers themselves run in the helper.
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "lang/lang.h"
#include "core/codepoints.h"
#include "lang/paths.h"
#include "platform/detached_process.h"
#include "platform/https_transfer.h"

namespace vontra::https {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
// How often a request looks at its cancel flag while the helper works.
constexpr auto POLL_SLICE = 20ms;

// One row of the table below. `timeout` is only the starting value: request_for() takes the
// current one from g_timeouts and the other three from here.
struct PurposeRules {
    std::chrono::milliseconds timeout;
    std::uint64_t max_body;
    bool allow_http;
    bool success_only;
};

// Must equal the number of Purpose values, and the rows must stand in the order of that enum,
// whose value is the index: Purpose::version is 3, which gives 5 s and 64 KiB.
constexpr std::size_t PURPOSE_COUNT = 6;
const std::array<PurposeRules, PURPOSE_COUNT> PURPOSE_RULES = {{
    {15s, 16 * MiB, true, false},   // text
    {10s, 16 * MiB, false, false},  // catalog
    {20s, 16 * MiB, true, false},   // program
    {5s, 64 * KiB, false, true},    // version
    {60s, 512 * MiB, false, true},  // installer
    {3s, 64 * KiB, false, false},   // usage_event
}};

// Held for each access to g_timeouts, since a ScopedTimeout may change an entry while another
// thread builds a request.
std::mutex g_timeouts_mutex;
// Has to stay below PURPOSE_RULES, which it copies: within one source file, globals are
// initialized from top to bottom.
std::array<std::chrono::milliseconds, PURPOSE_COUNT> g_timeouts = [] {
    std::array<std::chrono::milliseconds, PURPOSE_COUNT> t{};
    for (std::size_t i = 0; i < PURPOSE_COUNT; ++i) t[i] = PURPOSE_RULES[i].timeout;
    return t;
}();

Response failure(Failure kind, std::string error) {
    Response r;
    r.failure = kind;
    r.error = std::move(error);
    return r;
}

// An answer may come without a reason phrase; the short form then avoids a trailing blank: "HTTP
// status 404" beside "HTTP status 404 Not Found".
std::string status_error(long status, const std::string& reason) {
    return reason.empty() ? _f("HTTP status %d", status) : _f("HTTP status %d %s", status, reason);
}

// The failure of a transfer that libcurl ended with `code`.
Response describe(CURLcode code, const TransferOutcome& t, const Request& request, const std::string& url,
                  const TlsContext& tls) {
    const std::string& host = t.host;
    // The flags are looked at before the code. When a callback of the helper stops the transfer,
    // libcurl reports just a write error, which would not tell an error status from a body over
    // the cap or a full disk.
    if (t.status_failed) {
        Response r = failure(Failure::status, status_error(t.status_line_code, t.reason));
        r.status = t.status_line_code;
        r.reason = t.reason;
        return r;
    }
    // Two ways to the same failure: the flag comes from counting the bytes as they arrive, the
    // code from a declared length that libcurl refused.
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return failure(Failure::too_large, _f("The answer is larger than %d bytes", request.max_body));
    }
    if (t.write_failed) {
        // The errno was taken in the helper right after its failed write and came over in the
        // outcome; this process's own errno says nothing about it.
        return failure(Failure::write, _f("The file cannot be written: %s", std::strerror(t.write_errno)));
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return failure(Failure::connection, _f("The server %s was not found", host));
        case CURLE_COULDNT_CONNECT: return failure(Failure::connection, _f("Cannot connect to the server %s", host));
        case CURLE_OPERATION_TIMEDOUT:
            return failure(Failure::timeout, _f("The server %s did not answer in time", host));
        case CURLE_PEER_FAILED_VERIFICATION:
            return failure(Failure::tls, _f("The certificate of the server %s could not be verified", host));
        case CURLE_SSL_CACERT_BADFILE:
            return failure(Failure::ca_file, _f("The CA file %s cannot be used", tls.ca_file.string()));
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return failure(Failure::tls, _f("The secure connection to the server %s failed", host));
        case CURLE_TOO_MANY_REDIRECTS: return failure(Failure::redirect, _("Too many redirects"));
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The first address was checked before the request: this is a redirect.
            return failure(Failure::redirect, _("A redirect led to an address that is not https://"));
        case CURLE_URL_MALFORMAT: return failure(Failure::address, _f("Invalid address: %s", url));
        default: break;
    }
    return failure(Failure::connection, _f("Network error with the server %s: %s", host, t.detail));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    // Takes ownership of `fd`. Any negative number, such as the -1 of a failed memfd_create(),
    // makes an empty one that closes nothing.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    // A copy would close the same number twice, the second time perhaps hitting a descriptor
    // opened since by other code.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // May be called early to close before the end of the scope; fd_ at -1 then keeps the
    // destructor from closing again.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The helper that makes the transfers, beside the program.
std::filesystem::path helper_program() { return get_app_path("vontra-https"); }

// Runs the helper on `transfer`, the body going to `body_fd` (-1: none);
// nullopt when it could not start or gave no outcome. Once the cancel flag
// is set the helper is ended and `cancelled` set.
std::optional<TransferOutcome> run_helper(const TransferRequest& transfer, int body_fd,
                                          const std::atomic<bool>* cancel, bool& cancelled) {
    // The request in a memory file: writing it can neither block on the
    // helper nor fail when the helper has gone.
    Descriptor input(::memfd_create("vontra-https-request", MFD_CLOEXEC));
    const std::string encoded = encode(transfer);
    // The helper's standard input shares this file's offset, which stands at the end after the
    // writing. Without the step back to 0 the helper would read an empty request.
    if (!input || !write_all(input.get(), encoded.data(), encoded.size()) || ::lseek(input.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    int ends[2];
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile. A stray
    // copy of the writing end would hold back the end of file that the loop below waits for.
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Descriptor from_helper(ends[0]);
    Descriptor to_parent(ends[1]);
    // Pairs of a descriptor here and its number in the helper: 0 for the request, 1 for the
    // outcome, 3 for the body.
    std::vector<std::pair<int, int>> handed = {{input.get(), 0}, {to_parent.get(), 1}};
    if (body_fd >= 0) handed.emplace_back(body_fd, 3);
    pid_t pid = -1;
    const int spawned = spawn_child({helper_program().string()}, handed, false, pid);
    // Only the helper may hold the pipe's writing end: its end is the end
    // of the outcome.
    to_parent.reset();
    if (spawned != 0) return std::nullopt;

    std::string output;
    for (;;) {
        // Looked at before each wait, so a cancel is noticed after about one slice even while the
        // helper is silent.
        if (cancel && cancel->load()) {
            ::kill(pid, SIGKILL);
            cancelled = true;
            break;
        }
        pollfd ready{from_helper.get(), POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(POLL_SLICE.count()));
        if (n < 0 && errno != EINTR) break;
        // Zero means a slice passed without output, a negative number an interrupted wait; both go
        // back to look at the cancel flag.
        if (n <= 0) continue;
        char buffer[4096];
        // Also reached when poll() reports a hang-up without data; read() then returns 0 and the
        // loop ends.
        const ssize_t got = ::read(from_helper.get(), buffer, sizeof buffer);
        if (got > 0) {
            // The outcome may come in several pieces, so decoding waits until the helper has
            // closed its end.
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    // However the loop ended, the helper is waited for here, so that it does not stay behind as a
    // zombie.
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (cancelled) return std::nullopt;
    // Without the exit status (children reaped elsewhere) the outcome speaks
    // for itself.
    if (waited == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return std::nullopt;
    // decode() refuses a message that is cut short, so a helper that died while writing it counts
    // as having given no outcome, even when its exit status is unknown.
    return decode<TransferOutcome>(output);
}

// The one place a request is made: GET when `post_body` is null, else a
// form POST of it; the body goes to `body_fd` (-1: it is not kept).
Response perform(const Request& request, int body_fd, const std::string* post_body) {
    // Encoded first, so that the scheme is tested on the very text the helper gets. A leading
    // blank, for example, becomes "%20" and the address is refused.
    const std::string url = encode_address(request.url);
    const bool is_https = starts_with_ascii_nocase(url, "https://");
    const bool is_http = starts_with_ascii_nocase(url, "http://");
    if (!is_https && !(is_http && request.allow_http)) {
        return failure(Failure::address, _f("Unsupported address: %s", request.url));
    }
    std::string ca_error;
    const auto tls = _make_ssl_context(ca_error);
    if (!tls) return failure(Failure::ca_file, ca_error);

    TransferRequest transfer;
    transfer.url = url;
    transfer.ca_file = tls->ca_file.string();
    transfer.timeout_ms = request.timeout.count();
    transfer.max_body = request.max_body;
    transfer.allow_http = request.allow_http;
    transfer.success_only = request.success_only;
    // Must agree with the descriptor passed to run_helper(): with -1 the helper has no descriptor
    // 3 and has to be told not to write.
    transfer.write_body = body_fd >= 0;
    transfer.post = post_body != nullptr;
    if (post_body) transfer.post_body = *post_body;
    bool cancelled = false;
    std::optional<TransferOutcome> outcome = run_helper(transfer, body_fd, request.cancel, cancelled);
    // Tested before the outcome, since a cancelled run has none either and would otherwise be
    // reported as a library that cannot be started.
    if (cancelled) return failure(Failure::cancelled, _("The transfer was cancelled"));
    if (!outcome || outcome->code == TransferOutcome::NOT_STARTED)
        return failure(Failure::connection, _("The network library cannot be started"));
    TransferOutcome& t = *outcome;
    // Tested before the code: the helper's loop gave up on its own here, so `code` may hold just
    // the CURLE_FAILED_INIT it was preset with.
    if (t.idle) return failure(Failure::timeout, _f("The server %s did not answer in time", t.host));
    const auto code = static_cast<CURLcode>(t.code);
    // A declared length over the cap stops libcurl before the body; an
    // error status still counts first.
    if (code == CURLE_FILESIZE_EXCEEDED && is_failing_status(t.status_line_code, request.success_only)) {
        t.status_failed = true;
    }
    if (code != CURLE_OK) return describe(code, t, request, url, *tls);
    Response r;
    r.status = t.status;
    // The phrase belongs to the last status line seen. It is dropped when that line's code is not
    // the final status, so that a number is not shown with another answer's words.
    r.reason = r.status == t.status_line_code ? t.reason : std::string();
    r.body_size = t.received;
    // Catches an error answer with an empty body: libcurl ends it with CURLE_OK, and the helper's
    // own status test, which runs when body data arrives, was not reached.
    if (is_failing_status(r.status, request.success_only)) {
        r.failure = Failure::status;
        r.error = status_error(r.status, r.reason);
    }
    return r;
}

// "%" passes, so an address that is already encoded is not encoded twice: "a b" becomes "a%20b",
// and "a%20b" stays as it is.
bool is_address_safe(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

// Stricter than is_address_safe(): "&", "=", "+" and "%" are refused, since inside a name or value
// they would be read as the form's own syntax.
bool is_form_kept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '~';
}

// `text` with every byte that `keep` refuses as "%XX" (upper case), or as
// "+" for a blank when `blank_as_plus` holds.
template <typename Keep>
std::string percent_encode(std::string_view text, Keep keep, bool blank_as_plus) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // The cast matters: a plain char may be negative, and its shifted value would index
        // outside HEX. Byte 0xC3 gives 12 and 3, hence "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else if (blank_as_plus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

}  // namespace

// Probes the file rather than loading it. One byte must be readable, so an empty file fails like a
// missing one; whether it holds usable certificates shows only in the helper, as
// CURLE_SSL_CACERT_BADFILE.
std::optional<TlsContext> _make_ssl_context(std::string& error) {
    TlsContext context{get_app_path("cacert.pem")};
    std::error_code ec;
    // The error_code form reports trouble as false instead of throwing. The test also refuses a
    // folder of that name.
    const bool regular = std::filesystem::is_regular_file(context.ca_file, ec);
    std::ifstream in(context.ca_file, std::ios::binary);
    char first = 0;
    if (!regular || !in || !in.get(first)) {
        error = _f("The CA file %s cannot be read", context.ca_file.string());
        return std::nullopt;
    }
    return context;
}

// The helper fills a memory file, which is copied into the string only after the transfer
// succeeded; a failed request returns without a body.
Response get(const Request& request) {
    Descriptor body(::memfd_create("vontra-https-body", MFD_CLOEXEC));
    if (!body) return failure(Failure::connection, _("The network library cannot be started"));
    Response r = perform(request, body.get(), nullptr);
    if (!r.ok()) return r;
    r.body.resize(r.body_size);
    std::size_t have = 0;
    while (have < r.body.size()) {
        // Reads at a given position because the offset shared with the helper stands at the end of
        // what it wrote.
        const ssize_t n = ::pread(body.get(), r.body.data() + have, r.body.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        // The file holds fewer bytes than the outcome counted. Failing here avoids a body whose
        // tail is the zeros that resize() put there.
        if (n <= 0) return failure(Failure::connection, _("The network library cannot be started"));
        have += static_cast<std::size_t>(n);
    }
    return r;
}

Response get_to_fd(const Request& request, int fd) {
    // Size and offset are taken before the transfer, since the helper's writes go to the same open
    // file and change both.
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    Response r = perform(request, fd, nullptr);
    // A pipe or a terminal cannot be cut back, so this is for regular files. The offset goes back
    // too, or the caller's next write would leave a gap after the shortened end. After other
    // failures, such as a time-out, the bytes already written stay.
    if (r.failure == Failure::too_large && regular && ::ftruncate(fd, before.st_size) == 0 && offset >= 0) {
        ::lseek(fd, offset, SEEK_SET);
    }
    return r;
}

Response post_form(const Request& request, const FormFields& fields) {
    const std::string body = form_encode(fields);
    // With -1 the answer's body is counted but not written: body_size is still set, and the cap
    // still applies.
    return perform(request, -1, &body);
}

// The time-out is copied at this moment, so a ScopedTimeout that begins or ends later does not
// alter a request already built. `cancel` stays null until the caller sets it.
Request request_for(Purpose purpose, std::string url) {
    const auto index = static_cast<std::size_t>(purpose);
    const PurposeRules& rules = PURPOSE_RULES[index];
    Request r;
    r.url = std::move(url);
    {
        std::lock_guard<std::mutex> lock(g_timeouts_mutex);
        r.timeout = g_timeouts[index];
    }
    r.max_body = rules.max_body;
    r.allow_http = rules.allow_http;
    r.success_only = rules.success_only;
    return r;
}

// Saves the value it finds, not the one in PURPOSE_RULES, so that nested instances for one purpose
// unwind: 5 s, then 1 s, then 2 s go back to 1 s and to 5 s. They must end in the reverse order of
// their making.
ScopedTimeout::ScopedTimeout(Purpose purpose, std::chrono::milliseconds timeout) : purpose_(purpose) {
    std::lock_guard<std::mutex> lock(g_timeouts_mutex);
    auto& slot = g_timeouts[static_cast<std::size_t>(purpose)];
    previous_ = slot;
    slot = timeout;
}

ScopedTimeout::~ScopedTimeout() {
    std::lock_guard<std::mutex> lock(g_timeouts_mutex);
    g_timeouts[static_cast<std::size_t>(purpose_)] = previous_;
}

std::string encode_address(std::string_view url) { return percent_encode(url, is_address_safe, false); }

std::string form_encode(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // `out` is empty only before the first pair, since each pair adds at least "=". An empty
        // name and value followed by a="b c" give "=&a=b+c".
        if (!out.empty()) out += '&';
        out += percent_encode(name, is_form_kept, true);
        out += '=';
        out += percent_encode(value, is_form_kept, true);
    }
    return out;
}

}  // namespace vontra::https
