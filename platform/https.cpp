#include "platform/https.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "lang/lang.h"
#include "lang/paths.h"

namespace vontra::https {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr long MAX_REDIRECTS = 5;
// How often a transfer looks at its cancel flag and its idle timer while
// it waits for the network.
constexpr auto POLL_SLICE = 20ms;

struct PurposeRules {
    std::chrono::milliseconds timeout;
    std::uint64_t max_body;
    bool allow_http;
    bool success_only;
};

constexpr std::size_t PURPOSE_COUNT = 6;
const std::array<PurposeRules, PURPOSE_COUNT> PURPOSE_RULES = {{
    {15s, 16 * MiB, true, false},   // text
    {10s, 16 * MiB, false, false},  // catalog
    {20s, 16 * MiB, true, false},   // program
    {5s, 64 * KiB, false, true},    // version
    {60s, 512 * MiB, false, true},  // installer
    {3s, 64 * KiB, false, false},   // usage_event
}};

std::mutex g_timeouts_mutex;
std::array<std::chrono::milliseconds, PURPOSE_COUNT> g_timeouts = [] {
    std::array<std::chrono::milliseconds, PURPOSE_COUNT> t{};
    for (std::size_t i = 0; i < PURPOSE_COUNT; ++i) t[i] = PURPOSE_RULES[i].timeout;
    return t;
}();

// Where the body of a transfer goes; false when it could not be taken.
using Sink = std::function<bool(const char* data, std::size_t size)>;

// The state a transfer's callbacks share with its loop. Only the thread of
// the request touches it.
struct Transfer {
    CURL* easy = nullptr;
    const Request* request = nullptr;
    Sink sink;
    std::uint64_t received = 0;
    // The idle timer runs once the connection stands; before that the
    // connection time-out holds.
    bool connected = false;
    Clock::time_point last_activity;
    long status_line_code = 0;
    std::string reason;
    bool status_failed = false;
    bool too_large = false;
    bool write_failed = false;
    int write_errno = 0;
};

bool is_failing_status(long status, bool success_only) {
    return status >= 400 || (success_only && (status < 200 || status > 299));
}

// A reason phrase as it may be spoken: printable ASCII, at most 80 characters.
std::string clean_reason(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        if (c >= 0x20 && c < 0x7F && out.size() < 80) out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

int on_connected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    t->last_activity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t->last_activity = Clock::now();
    const std::string_view line(data, n);
    // A status line ("HTTP/1.1 404 Not Found") starts each answer,
    // interim ones and redirects included; the last one is the answer.
    if (line.starts_with("HTTP/")) {
        const auto first = line.find(' ');
        if (first != std::string_view::npos) {
            std::string_view rest = line.substr(first + 1);
            const auto second = rest.find(' ');
            const std::string_view code = rest.substr(0, second);
            long value = 0;
            for (const char c : code) {
                if (c < '0' || c > '9') break;
                value = value * 10 + (c - '0');
            }
            t->status_line_code = value;
            t->reason = second == std::string_view::npos ? std::string() : clean_reason(rest.substr(second + 1));
        }
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t->last_activity = Clock::now();
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (is_failing_status(status, t->request->success_only)) {
        // The body of an error is of no use: stop here.
        t->status_failed = true;
        return 0;
    }
    if (t->received + n > t->request->max_body) {
        t->too_large = true;
        return 0;
    }
    t->received += n;
    if (t->sink && !t->sink(data, n)) {
        t->write_failed = true;
        t->write_errno = errno;
        return 0;
    }
    return n;
}

std::string host_of(const std::string& url) {
    std::string host = url;
    CURLU* u = curl_url();
    if (!u) return host;
    char* part = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
    }
    curl_free(part);
    curl_url_cleanup(u);
    return host;
}

Response failure(Failure kind, std::string error) {
    Response r;
    r.failure = kind;
    r.error = std::move(error);
    return r;
}

std::string status_error(long status, const std::string& reason) {
    return reason.empty() ? _f("HTTP status %d", status) : _f("HTTP status %d %s", status, reason);
}

// The failure of a transfer that libcurl ended with `code`.
Response describe(CURLcode code, const Transfer& t, const std::string& url, const char* detail, const TlsContext& tls) {
    const std::string host = host_of(url);
    if (t.status_failed) {
        Response r = failure(Failure::status, status_error(t.status_line_code, t.reason));
        r.status = t.status_line_code;
        r.reason = t.reason;
        return r;
    }
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return failure(Failure::too_large, _f("The answer is larger than %d bytes", t.request->max_body));
    }
    if (t.write_failed) {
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
    const std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    return failure(Failure::connection, _f("Network error with the server %s: %s", host, text));
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The one place a request is made: GET when `post_body` is null, else a
// form POST of it.
Response perform(const Request& request, Sink sink, const std::string* post_body) {
    const std::string url = encode_address(request.url);
    const bool is_https = curl_strnequal(url.c_str(), "https://", 8) != 0;
    const bool is_http = curl_strnequal(url.c_str(), "http://", 7) != 0;
    if (!is_https && !(is_http && request.allow_http)) {
        return failure(Failure::address, _f("Unsupported address: %s", request.url));
    }
    std::string ca_error;
    const auto tls = _make_ssl_context(ca_error);
    if (!tls) return failure(Failure::ca_file, ca_error);

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return failure(Failure::connection, _("The network library cannot be started"));
    CURL* e = easy.get();

    Transfer t;
    t.easy = e;
    t.request = &request;
    t.sink = std::move(sink);
    t.last_activity = Clock::now();
    char detail[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.allow_http ? "http,https" : "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "VontraBasicInterpreter");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
    // Trust: the CA file and nothing else, for the server and for an https
    // proxy alike; chain and host name always checked.
    const std::string ca_file = tls->ca_file.string();
    curl_easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, 0L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_OPTIONS, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Time-out: curl bounds the connection; the loop below each wait for data.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (post_body) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, post_body->c_str());
    }

    curl_multi_add_handle(multi.get(), e);
    bool cancelled = false;
    bool idle = false;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (!running) break;
        if (request.cancel && request.cancel->load()) {
            cancelled = true;
            break;
        }
        if (t.connected && Clock::now() - t.last_activity > request.timeout) {
            idle = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(POLL_SLICE.count()), nullptr);
    }
    CURLcode code = CURLE_OK;
    bool done = false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
            code = msg->data.result;
            done = true;
        }
    }
    curl_multi_remove_handle(multi.get(), e);

    if (cancelled) return failure(Failure::cancelled, _("The transfer was cancelled"));
    if (idle) return failure(Failure::timeout, _f("The server %s did not answer in time", host_of(url)));
    if (!done) code = CURLE_FAILED_INIT;
    // A declared length over the cap stops libcurl before the body; an
    // error status still counts first.
    if (code == CURLE_FILESIZE_EXCEEDED && is_failing_status(t.status_line_code, request.success_only)) {
        t.status_failed = true;
    }
    if (code != CURLE_OK) return describe(code, t, url, detail, *tls);
    Response r;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
    r.reason = r.status == t.status_line_code ? t.reason : std::string();
    r.body_size = t.received;
    if (is_failing_status(r.status, request.success_only)) {
        r.failure = Failure::status;
        r.error = status_error(r.status, r.reason);
    }
    return r;
}

bool write_all(int fd, const char* data, std::size_t size) {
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

bool is_address_safe(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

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

void global_init() { curl_global_init(CURL_GLOBAL_DEFAULT); }

std::optional<TlsContext> _make_ssl_context(std::string& error) {
    TlsContext context{get_app_path("cacert.pem")};
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(context.ca_file, ec);
    std::ifstream in(context.ca_file, std::ios::binary);
    char first = 0;
    if (!regular || !in || !in.get(first)) {
        error = _f("The CA file %s cannot be read", context.ca_file.string());
        return std::nullopt;
    }
    return context;
}

Response get(const Request& request) {
    std::string body;
    Response r = perform(
        request,
        [&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        },
        nullptr);
    if (r.ok()) r.body = std::move(body);
    return r;
}

Response get_to_fd(const Request& request, int fd) {
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    Response r = perform(
        request, [fd](const char* data, std::size_t size) { return write_all(fd, data, size); }, nullptr);
    if (r.failure == Failure::too_large && regular && ::ftruncate(fd, before.st_size) == 0 && offset >= 0) {
        ::lseek(fd, offset, SEEK_SET);
    }
    return r;
}

Response post_form(const Request& request, const FormFields& fields) {
    const std::string body = form_encode(fields);
    return perform(request, nullptr, &body);
}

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
        if (!out.empty()) out += '&';
        out += percent_encode(name, is_form_kept, true);
        out += '=';
        out += percent_encode(value, is_form_kept, true);
    }
    return out;
}

}  // namespace vontra::https
