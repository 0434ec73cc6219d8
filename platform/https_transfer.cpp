/*
 * Makes one transfer with libcurl and records how it went. run_transfer() sets the handle up and
 * drives it in a loop, while the callbacks share a Transfer with that loop: on_connected() starts
 * the idle timer, on_header() and on_body() restart it with each piece that arrives and fill the
 * outcome. When on_body() gives up, it sets a flag before it stops libcurl, whose code alone would
 * not tell why. The callbacks run inside curl_multi_perform() on the calling thread, so the shared
 * state needs no lock.
 */
#include "platform/https_transfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace vontra::https {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A sixth redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS.
constexpr long MAX_REDIRECTS = 5;
// How often the transfer looks at its idle timer while it waits for the
// network.
constexpr auto POLL_SLICE = 20ms;

// The state the callbacks share with the loop.
struct Transfer {
    // The pointers here are borrowed: run_transfer() or its caller owns what they point to, and
    // the Transfer ends with that call.
    CURL* easy = nullptr;
    const TransferRequest* request = nullptr;
    int body_fd = -1;
    // The idle timer runs once the connection stands; before that the
    // connection time-out holds.
    bool connected = false;
    // On the steady clock, so that setting the system time neither triggers nor delays the
    // time-out.
    Clock::time_point last_activity;
    TransferOutcome* outcome = nullptr;
};

// A reason phrase as it may be spoken: printable ASCII, at most 80 characters.
std::string clean_reason(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        // A header line arrives with its CR and LF, which this test drops along with other control
        // and non-ASCII bytes.
        if (c >= 0x20 && c < 0x7F && out.size() < 80) out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// libcurl calls this when the connection and its TLS handshake are done, just before it sends a
// request, so again for a redirect it follows. Another return value than CURL_PREREQFUNC_OK would
// abort the transfer.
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
            // For "HTTP/1.1 404 Not Found" `rest` starts at "404", `code` is "404" and the reason
            // "Not Found". Without a phrase there is no second blank, so `code` runs on into the
            // line end and the loop below stops at the first byte that is no digit.
            std::string_view rest = line.substr(first + 1);
            const auto second = rest.find(' ');
            const std::string_view code = rest.substr(0, second);
            long value = 0;
            for (const char c : code) {
                if (c < '0' || c > '9') break;
                value = value * 10 + (c - '0');
            }
            t->outcome->status_line_code = value;
            t->outcome->reason =
                second == std::string_view::npos ? std::string() : clean_reason(rest.substr(second + 1));
        }
    }
    // libcurl takes any other number than the bytes it passed as an error and ends the transfer.
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    TransferOutcome& o = *t->outcome;
    const std::size_t n = size * count;
    t->last_activity = Clock::now();
    long status = 0;
    // At this point the headers of the answer are in, so the status is known before a byte of the
    // body is written.
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (is_failing_status(status, t->request->success_only)) {
        // The body of an error is of no use: stop here.
        o.status_failed = true;
        return 0;
    }
    // Tested before the write, so the file never gets more than the cap, and a body of exactly the
    // cap passes. With a cap of 65536 and 60000 bytes received, a piece of 8192 is refused whole.
    if (o.received + n > t->request->max_body) {
        o.too_large = true;
        return 0;
    }
    o.received += n;
    if (t->request->write_body && !write_all(t->body_fd, data, n)) {
        o.write_failed = true;
        // Taken at once, before another call can change errno.
        o.write_errno = errno;
        return 0;
    }
    return n;
}

// If any step fails, the whole address is returned, so that messages still name something. `part`
// is allocated by libcurl: it is copied first, then released with curl_free(), which accepts null.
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

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

TransferOutcome run_transfer(const TransferRequest& request, int body_fd) {
    TransferOutcome outcome;
    outcome.host = host_of(request.url);
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return outcome;  // code: NOT_STARTED
    CURL* e = easy.get();

    Transfer t;
    t.easy = e;
    t.request = &request;
    t.body_fd = body_fd;
    t.outcome = &outcome;
    t.last_activity = Clock::now();
    char detail[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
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
    curl_easy_setopt(e, CURLOPT_CAINFO, request.ca_file.c_str());
    // Null overrides the folder libcurl may have been built with; without this line that default
    // would count as trusted too.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, 0L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_OPTIONS, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // This is the lowest version accepted; TLS 1.3 is still used where both sides support it.
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Time-out: curl bounds the connection; the loop below each wait for data.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout_ms));
    // Refuses a declared length over the cap before the body comes. For an answer that declares
    // none, the count in on_body() is what holds the cap.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (request.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. CURLOPT_POSTFIELDS does not copy the
        // data, so `request` must stay alive and unchanged until the transfer is over.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.post_body.c_str());
    }

    const auto timeout = std::chrono::milliseconds(request.timeout_ms);
    curl_multi_add_handle(multi.get(), e);
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (!running) break;
        // Measured from the last piece received, not from the start: with 5 s, a server that sends
        // something every 4 s is never cut off.
        if (t.connected && Clock::now() - t.last_activity > timeout) {
            outcome.idle = true;
            break;
        }
        // Returns early when the network has something to do; the slice only limits how late the
        // idle test can run.
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(POLL_SLICE.count()), nullptr);
    }
    // A transfer that never ended counts as one libcurl could not make.
    CURLcode ended = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) ended = msg->data.result;
    }
    // Comes after the messages are read, as they do not survive the removal, and before the two
    // owners clean up, so that neither handle still refers to the other.
    curl_multi_remove_handle(multi.get(), e);
    // Asked for after a failure as well; it stays 0 when no answer came.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.code = ended;
    // libcurl does not fill the buffer for each error; when it is empty, the general text for the
    // code is used.
    outcome.detail = detail[0] != 0 ? detail : curl_easy_strerror(ended);
    return outcome;
}

}  // namespace vontra::https
