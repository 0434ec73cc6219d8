// The files the system owns (saved programs, settings.json, ram.dat).
//
// Writing never leaves a file half written: the data goes to a temporary
// file in the same folder, is flushed and forced to disk, and then replaces
// the old file in one rename. Reading never blocks on, or takes in, what is
// not an ordinary file. A file that cannot be used is kept aside under a
// name of its own, never over an earlier kept copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vontra {

// Replaces the file at `path` with `data`. A new file gets the permissions
// the user's umask leaves of 0666; a replaced one keeps its own. A file that
// is write-protected (the user may not write it, or nobody may) is refused
// with EACCES, as a write into it would be. On failure the old file is left
// as it was, the temporary file is removed, and std::system_error is thrown
// whose text names the cause and the path.
//
// The temporary file is ".<name>.vontra-tmp-XXXXXX" beside the file and is
// locked while it is written; ones that a killed write left behind for the
// same file are removed before the next write to it.
void write_file_atomically(const std::string& path, std::string_view data);

// The name prefix of the temporary files write_file_atomically uses for
// the file `file_name` (a name without folders).
std::string atomic_write_temp_prefix(std::string_view file_name);

struct OwnedFileContent {
    enum class Status {
        READ,        // `content` holds the whole file
        MISSING,     // nothing is at the path
        NOT_A_FILE,  // a folder, a FIFO, a device or a socket: never opened for reading
        TOO_LARGE,   // larger than the limit; nothing was read
        FAILED,      // `error` says why
    };
    Status status = Status::FAILED;
    std::string content;
    std::error_code error;
};

// Reads the file at `path` whole, when it is a regular file of at most
// `max_size` bytes. Never throws for a file problem and never blocks on a
// FIFO.
OwnedFileContent read_owned_file(const std::string& path, std::size_t max_size = SIZE_MAX);

// Renames the unusable file (or folder) at `path` aside, to the first of
// "<path>.bad", "<path>.bad.2", "<path>.bad.3", ... that does not exist, so
// that an earlier kept copy is never replaced. Returns the new path, or
// nullopt when the rename failed (the file then stays where it is).
std::optional<std::string> keep_file_aside(const std::string& path);

}  // namespace vontra
