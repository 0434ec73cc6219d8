// Readable reasons why a file the system owns could not be read, for the
// messages that report it (beside json_error.h for the files' JSON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/atomic_file.h"

namespace vontra {

// Why `read` (which did not read the file) failed, translated: the file
// system's own text, or that the path holds no regular file, or that the
// file is larger than `max_size` bytes.
std::string unreadable_file_reason(const OwnedFileContent& read, std::size_t max_size = SIZE_MAX);

// What a report of an unusable file adds about the copy keep_file_aside
// made: ". The file was kept as <path>", or nothing when none was made. The
// reports end without a full stop, as the error box and the console add
// their own.
std::string kept_aside_note(const std::optional<std::string>& kept_path);

}  // namespace vontra
