// Writing a file the system owns so that a failure never leaves it half
// written: the data goes to a temporary file in the same folder, is flushed
// and forced to disk, and then replaces the old file in one rename.
#pragma once

#include <string>
#include <string_view>

namespace vontra {

// Replaces the file at `path` with `data`. On failure the old file is left
// as it was, the temporary file is removed, and std::system_error is thrown
// whose text names the cause and the path.
void write_file_atomically(const std::string& path, std::string_view data);

}  // namespace vontra
