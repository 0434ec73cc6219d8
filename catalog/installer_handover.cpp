/*
 * Fetches the update installer into a private temporary folder, compares its SHA-256 with the
 * published one and starts it detached. download_installer works in a fixed order: folder, file,
 * body, checksum, comparison, execute permission. A step that fails returns with `error` set and
 * leaves the removal to the DownloadPlace destructor. `path` is filled only after the last step,
 * so a caller that has a path has a file whose checksum matched.
 */
#include "catalog/installer_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "lang/lang.h"
#include "platform/detached_process.h"
#include "platform/https.h"
#include "platform/shared_library.h"

namespace vontra {

namespace {

// The digits take 64 bytes; the rest leaves room for white space and a file name after them.
constexpr std::uint64_t kChecksumMaxBytes = 4096;

// The private folder and the file in it, removed unless kept.
struct DownloadPlace {
    // Empty until mkdtemp has succeeded, so the destructor removes only a folder made here.
    std::filesystem::path folder;
    std::filesystem::path file;
    int fd = -1;
    // Set after the last step that can fail; until then every return removes the download.
    bool keep = false;

    // The file goes before the folder, because rmdir removes only an empty folder.
    ~DownloadPlace() {
        if (fd >= 0) ::close(fd);
        if (keep) return;
        if (!file.empty()) ::unlink(file.c_str());
        if (!folder.empty()) ::rmdir(folder.c_str());
    }
};

std::string system_error(int error) { return std::strerror(error); }

}  // namespace

std::optional<std::string> checksum_of(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string digits;
    // Reading stops at the first white space, so a line of digits followed by a file name is
    // accepted and the name ignored.
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (!std::isxdigit(c)) return std::nullopt;
        digits.push_back(static_cast<char>(std::tolower(c)));
    }
    // A blank text arrives here with 0 digits and is refused like one with 63 or 65.
    if (digits.size() != 64) return std::nullopt;
    return digits;
}

// OpenSSL's digest calls. libcrypto, some 3 MB resident, is opened only
// when an installer is checked.
#define VONTRA_DIGEST_CALLS(X)                                                                           \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_sha256) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) \
    X(EVP_DigestFinal_ex)

struct Digests {
    VONTRA_DIGEST_CALLS(VONTRA_LIBRARY_CALL)
};

// The calls, bound once; null when libcrypto or one of them is missing.
const Digests* digests() {
    return library_calls<Digests>("libcrypto.so.3", [](const SharedLibrary& library, Digests& calls) {
        return true VONTRA_DIGEST_CALLS(VONTRA_BIND_LIBRARY_CALL);
    });
}

// Reads the file in pieces of 64 KiB, so its size does not matter for memory. Any failure, a
// missing libcrypto included, gives none and never a partial digest.
std::optional<std::string> sha256_of_file(const std::filesystem::path& path) {
    const Digests* api = digests();
    if (!api) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)> ctx(api->EVP_MD_CTX_new(), api->EVP_MD_CTX_free);
    bool ok = ctx && api->EVP_DigestInit_ex(ctx.get(), api->EVP_sha256(), nullptr) == 1;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        // Zero is the end of the file and leaves `ok` true; an error has just made it false.
        if (n <= 0) break;
        ok = api->EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || api->EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int k = 0; k < length; ++k) {
        // The high half of the byte comes first: 0xA7 gives "a7". The lower-case digits match what
        // checksum_of returns, so the two texts can be compared directly.
        text.push_back(hex[digest[k] >> 4]);
        text.push_back(hex[digest[k] & 15]);
    }
    return text;
}

InstallerDownload download_installer(const std::string& installer_url, const std::atomic<bool>* cancel) {
    InstallerDownload result;
    DownloadPlace place;

    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    std::string pattern = (temp / "vontra_update_XXXXXX").string();
    // mkdtemp replaces the six X in place, so `pattern` must be writable and holds the real folder
    // name afterwards.
    if (!::mkdtemp(pattern.data())) {
        result.error = system_error(errno);
        return result;
    }
    place.folder = pattern;
    place.file = place.folder / INSTALLER_FILE_NAME;
    place.fd = ::open(place.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (place.fd < 0) {
        result.error = system_error(errno);
        // The file was not made by this call, so the destructor must not unlink it; the folder is
        // still removed.
        place.file.clear();
        return result;
    }

    auto request = https::request_for(https::Purpose::installer, installer_url);
    request.cancel = cancel;
    const https::Response body = https::get_to_fd(request, place.fd);
    if (!body.ok()) {
        result.error = body.error;
        return result;
    }
    // The descriptor leaves `place` before the close, so the destructor cannot close the same
    // number a second time. The close is checked because a write error may be reported only there,
    // and Linux refuses to execute a file still open for writing.
    const int fd = std::exchange(place.fd, -1);
    if (::close(fd) != 0) {
        result.error = system_error(errno);
        return result;
    }

    auto checksum_request = https::request_for(https::Purpose::installer, installer_url + std::string(CHECKSUM_SUFFIX));
    checksum_request.cancel = cancel;
    checksum_request.max_body = kChecksumMaxBytes;
    const https::Response checksum = https::get(checksum_request);
    // A refused or oversized checksum reply does not return here: it leaves `published` empty and
    // ends in the mismatch message below. Other failures, such as a lost connection, report their
    // own text.
    if (!checksum.ok() && checksum.failure != https::Failure::status &&
        checksum.failure != https::Failure::too_large) {
        result.error = checksum.error;
        return result;
    }
    const std::optional<std::string> published = checksum.ok() ? checksum_of(checksum.body) : std::nullopt;
    const std::optional<std::string> actual = sha256_of_file(place.file);
    if (!published || !actual || *published != *actual) {
        result.error = _("the installer's checksum does not match");
        return result;
    }
    if (::chmod(place.file.c_str(), 0700) != 0) {
        result.error = system_error(errno);
        return result;
    }
    place.keep = true;
    result.path = place.file;
    return result;
}

std::vector<std::string> installer_arguments(const std::filesystem::path& installer) {
    return {installer.string(), "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"};
}

bool start_installer(const std::filesystem::path& installer, std::string& error) {
    return start_detached(installer_arguments(installer), error);
}

}  // namespace vontra
