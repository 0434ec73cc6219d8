#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vontra {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view data) {
    const std::filesystem::path target(path);
    std::string pattern = path + ".XXXXXX";
    std::vector<char> temp_name(pattern.begin(), pattern.end());
    temp_name.push_back('\0');

    const int fd = mkstemp(temp_name.data());
    if (fd < 0) fail(errno, path);
    const std::string temp_path(temp_name.data());

    auto abandon = [&](int error) {
        close(fd);
        unlink(temp_path.c_str());
        fail(error, path);
    };

    // The new file keeps the old one's permissions; a first one gets those
    // of an ordinary user file rather than mkstemp's 0600.
    struct stat old_stat {};
    fchmod(fd, stat(path.c_str(), &old_stat) == 0 ? (old_stat.st_mode & 07777) : 0644);

    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) abandon(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temp_path.c_str());
        fail(error, path);
    }
    if (rename(temp_path.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp_path.c_str());
        fail(error, path);
    }
    // Make the rename itself durable.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
}

}  // namespace vontra
