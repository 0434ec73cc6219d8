#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

namespace vontra {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// The random part of a temporary file's name.
constexpr std::size_t TEMP_SUFFIX_LENGTH = 6;

struct Place {
    std::string folder;     // "." for a bare name
    std::string file_name;  // the last component
};

Place place_of(const std::string& path) {
    const std::filesystem::path target(path);
    return {target.has_parent_path() ? target.parent_path().string() : ".", target.filename().string()};
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "." ? name : (std::filesystem::path(folder) / name).string();
}

// A file the user cannot write, or that nobody may write (which root would
// otherwise write regardless).
bool is_write_protected(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

int open_for_lock(const std::string& path) {
    for (const int mode : {O_RDONLY, O_WRONLY}) {
        const int fd = open(path.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Removes the temporary files of earlier writes to the file that ended
// before their rename (the program was killed). A write in progress holds
// the lock on its file, so only abandoned ones are taken.
void remove_stale_temp_files(const Place& place) {
    const std::string prefix = atomic_write_temp_prefix(place.file_name);
    DIR* dir = opendir(place.folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + TEMP_SUFFIX_LENGTH || !name.starts_with(prefix)) continue;
        const std::string path = join(place.folder, std::string(name));
        const int fd = open_for_lock(path);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
            S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

struct TempFile {
    int fd = -1;
    std::string path;
};

// A new temporary file beside the target, created with `mode` (the umask
// applies) and locked, so that no other writer takes it for a stale one.
TempFile create_temp_file(const Place& place, const std::string& target, mode_t mode) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof ALPHABET - 2);
    const std::string prefix = join(place.folder, atomic_write_temp_prefix(place.file_name));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (std::size_t i = 0; i < TEMP_SUFFIX_LENGTH; ++i) path += ALPHABET[pick(random)];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(errno, target);
        }
        struct stat st {};
        // Between the open and the lock another writer may have taken the
        // new, unlocked file for a stale one and removed it.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return {fd, std::move(path)};
        close(fd);
    }
    fail(EEXIST, target);
}

}  // namespace

std::string atomic_write_temp_prefix(std::string_view file_name) {
    std::string prefix = ".";
    prefix += file_name;
    prefix += ".vontra-tmp-";
    return prefix;
}

void write_file_atomically(const std::string& path, std::string_view data) {
    const Place place = place_of(path);

    struct stat old_stat {};
    const bool replacing = stat(path.c_str(), &old_stat) == 0;
    if (replacing && is_write_protected(path, old_stat)) fail(EACCES, path);

    remove_stale_temp_files(place);
    // A replaced file's permissions are kept exactly (the umask could take
    // some away); a new one gets what the umask leaves of 0666.
    const TempFile temp = create_temp_file(place, path, replacing ? (old_stat.st_mode & 0777) : 0666);
    auto abandon = [&](int error) {
        close(temp.fd);
        unlink(temp.path.c_str());
        fail(error, path);
    };
    if (replacing && fchmod(temp.fd, old_stat.st_mode & 07777) != 0) abandon(errno);

    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = write(temp.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(temp.fd) != 0) abandon(errno);
    // The lock is held until the rename is done.
    if (rename(temp.path.c_str(), path.c_str()) != 0) abandon(errno);
    // The data is on disk and in place; closing can no longer lose it.
    close(temp.fd);
    // Make the rename itself durable.
    const int dir_fd = open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
}

OwnedFileContent read_owned_file(const std::string& path, std::size_t max_size) {
    using Status = OwnedFileContent::Status;
    OwnedFileContent result;
    const auto failed = [&](int error) {
        result.status = error == ENOENT ? Status::MISSING : Status::FAILED;
        result.error = std::error_code(error, std::generic_category());
        return result;
    };
    const auto checked = [&](const struct stat& st) {
        if (!S_ISREG(st.st_mode)) return result.status = Status::NOT_A_FILE, false;
        if (static_cast<std::uintmax_t>(st.st_size) > max_size) return result.status = Status::TOO_LARGE, false;
        return true;
    };
    // Looked at before it is opened: opening a FIFO or a device can block
    // or act on the device.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return failed(errno);
    if (!checked(st)) return result;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(errno);
    if (fstat(fd, &st) != 0 || !checked(st)) {
        const int error = errno;
        close(fd);
        return result.status == Status::FAILED ? failed(error) : result;
    }
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t used = 0;
    for (;;) {
        // One byte more than allowed, to see a file that grew meanwhile.
        const std::size_t room = max_size < SIZE_MAX ? max_size + 1 : max_size;
        if (used == content.size()) content.resize(std::min(room, std::max<std::size_t>(used * 2, 4096)));
        if (used == content.size()) break;
        const ssize_t n = read(fd, content.data() + used, content.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return failed(error);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    close(fd);
    if (used > max_size) {
        result.status = Status::TOO_LARGE;
        return result;
    }
    content.resize(used);
    result.status = Status::READ;
    result.content = std::move(content);
    return result;
}

std::optional<std::string> keep_file_aside(const std::string& path) {
    for (int number = 1; number < 10000; ++number) {
        std::string kept = path + ".bad";
        if (number > 1) kept += "." + std::to_string(number);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system without the no-replace rename: look first.
        struct stat st {};
        if (lstat(kept.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return std::nullopt;
        return rename(path.c_str(), kept.c_str()) == 0 ? std::optional<std::string>(kept) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vontra
