// vontra-https: makes one HTTPS transfer for the program's client
// (platform/https.h) and ends. The request comes encoded on standard input,
// the body goes to descriptor 3 and the encoded outcome to standard output;
// see platform/https_transfer.h. Exits with 2 on a request it cannot read.
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/https_transfer.h"

namespace {

bool read_all(int fd, std::string& out) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

int main() {
    std::string input;
    if (!read_all(0, input)) return 2;
    const auto request = vontra::https::decode<vontra::https::TransferRequest>(input);
    if (!request) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const vontra::https::TransferOutcome outcome = vontra::https::run_transfer(*request, 3);
    const std::string encoded = vontra::https::encode(outcome);
    return vontra::https::write_all(1, encoded.data(), encoded.size()) ? 0 : 1;
}
