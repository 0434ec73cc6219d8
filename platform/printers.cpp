#include "platform/printers.h"

#include <cups/cups.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "lang/lang.h"
#include "platform/shared_library.h"

namespace vontra {

namespace {

// The libcups calls made here. libcups is opened on the first look-up or
// job: with it come GnuTLS, Kerberos and more, some 3.5 MB that a session
// that never prints would hold for nothing.
#define VONTRA_CUPS_CALLS(X)                                                                                    \
    X(httpConnect2) X(httpSetTimeout) X(httpClose) X(httpAssembleURIf) X(httpSeparateURI) X(cupsServer)        \
    X(cupsEncryption) X(cupsUser) X(cupsLastError) X(cupsLastErrorString) X(cupsDoRequest) X(cupsDoFileRequest) \
    X(cupsGetDefault2) X(ippPort) X(ippNewRequest) X(ippAddString) X(ippDelete) X(ippFindAttribute)             \
    X(ippFindNextAttribute) X(ippGetString)

struct Cups {
    VONTRA_CUPS_CALLS(VONTRA_LIBRARY_CALL)
};

// The calls, bound once; null when libcups or one of them is missing.
const Cups* cups() {
    return library_calls<Cups>("libcups.so.2", [](const SharedLibrary& library, Cups& calls) {
        return true VONTRA_CUPS_CALLS(VONTRA_BIND_LIBRARY_CALL);
    });
}

struct FakeState {
    std::vector<std::string> names;
    std::string default_name;
    std::vector<FakePrinters::Job> jobs;
    std::string refusal;
};

std::mutex fake_mutex;
std::optional<FakeState> fake;  // under fake_mutex

// A connection of our own to the server. libcups waits for answers in
// several steps per request, one of them a fixed second; each step that
// finds the server silent for kSilenceStep calls silence(). A look-up gives
// up once kPrintServerTimeout has passed since it connected; a job, which
// may take longer to send, once the server has been silent that long in all.
constexpr std::chrono::milliseconds kSilenceStep{250};

struct Connection {
    enum class Limit { total_time, total_silence };

    const Cups& api;
    http_t* http = nullptr;
    Limit limit;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::milliseconds silent{0};

    Connection(const Cups& calls, Limit how) : api(calls), limit(how) {
        http = api.httpConnect2(api.cupsServer(), api.ippPort(), nullptr, AF_UNSPEC, api.cupsEncryption(), 1,
                                static_cast<int>(kPrintServerTimeout.count()), nullptr);
        if (http) api.httpSetTimeout(http, kSilenceStep.count() / 1000.0, silence, this);
    }
    ~Connection() { api.httpClose(http); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    explicit operator bool() const { return http != nullptr; }
    http_t* get() const { return http; }

    static int silence(http_t*, void* data) {
        auto* self = static_cast<Connection*>(data);
        self->silent += kSilenceStep;
        if (self->limit == Limit::total_silence) return self->silent < kPrintServerTimeout ? 1 : 0;
        return std::chrono::steady_clock::now() - self->start < kPrintServerTimeout ? 1 : 0;
    }
};

struct IppClose {
    const Cups* api;
    void operator()(ipp_t* ipp) const { api->ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppClose>;

// The server's reply to one request, null when it gave none or refused.
Ipp answer(const Cups& api, ipp_t* reply) {
    Ipp owned(reply, IppClose{&api});
    if (!owned || api.cupsLastError() > IPP_STATUS_OK_CONFLICTING) return Ipp(nullptr, IppClose{&api});
    return owned;
}

// Why the last request failed: the server's words, else ours.
std::string failure_reason(const Cups& api, const std::string& ours) {
    const char* why = api.cupsLastErrorString();
    return api.cupsLastError() > IPP_STATUS_OK_CONFLICTING && why && *why ? why : ours;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::string> get_available_printer_names() {
    {
        std::lock_guard<std::mutex> lock(fake_mutex);
        if (fake) return fake->names;
    }
    std::vector<std::string> names;
    const Cups* api = cups();
    if (!api) return names;
    Connection http(*api, Connection::Limit::total_time);
    if (!http) return names;
    // Printers and classes, in the server's order.
    ipp_t* request = api->ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    api->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const Ipp reply = answer(*api, api->cupsDoRequest(http.get(), request, "/"));
    if (!reply) return names;
    for (ipp_attribute_t* a = api->ippFindAttribute(reply.get(), "printer-name", IPP_TAG_NAME); a;
         a = api->ippFindNextAttribute(reply.get(), "printer-name", IPP_TAG_NAME))
        if (const char* name = api->ippGetString(a, 0, nullptr)) names.emplace_back(name);
    return names;
}

std::string get_default_printer_name() {
    {
        std::lock_guard<std::mutex> lock(fake_mutex);
        if (fake) return fake->default_name;
    }
    const Cups* api = cups();
    if (!api) return "";
    Connection http(*api, Connection::Limit::total_time);
    if (!http) return "";
    // The user's own default (LPDEST, PRINTER, lpoptions), else the server's.
    const char* name = api->cupsGetDefault2(http.get());
    return name ? name : "";
}

std::string print_file(const std::string& printer, const std::string& path, const std::string& title) {
    {
        std::lock_guard<std::mutex> lock(fake_mutex);
        if (fake) {
            if (!fake->refusal.empty()) return fake->refusal;
            fake->jobs.push_back({printer, title, read_file(path)});
            return "";
        }
    }
    const Cups* api = cups();
    if (!api) return _("the printing library cannot be loaded");
    const std::string no_answer = _("the print server does not answer");
    Connection http(*api, Connection::Limit::total_silence);
    if (!http) return no_answer;
    // One Print-Job request: a job made with Create-Job and its document
    // sent after it (cupsPrintFile2) waits on a silent server for minutes
    // whatever the time-out.
    char uri[HTTP_MAX_URI];
    api->httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", api->ippPort(),
                          "/printers/%s", printer.c_str());
    ipp_t* request = api->ippNewRequest(IPP_OP_PRINT_JOB);
    api->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    api->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, api->cupsUser());
    api->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    char scheme[32], user[256], host[HTTP_MAX_HOST], resource[HTTP_MAX_URI];
    int port = 0;
    api->httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                         resource, sizeof resource);
    if (answer(*api, api->cupsDoFileRequest(http.get(), request, resource, path.c_str()))) return "";
    return failure_reason(*api, no_answer);
}

FakePrinters::FakePrinters(std::vector<std::string> names, std::string default_name) {
    std::lock_guard<std::mutex> lock(fake_mutex);
    fake = FakeState{std::move(names), std::move(default_name), {}, {}};
}

FakePrinters::~FakePrinters() {
    std::lock_guard<std::mutex> lock(fake_mutex);
    fake.reset();
}

std::vector<FakePrinters::Job> FakePrinters::jobs() const {
    std::lock_guard<std::mutex> lock(fake_mutex);
    return fake ? fake->jobs : std::vector<Job>{};
}

void FakePrinters::refuse_jobs(const std::string& reason) {
    std::lock_guard<std::mutex> lock(fake_mutex);
    if (fake) fake->refusal = reason;
}

}  // namespace vontra
