// Opening a file in the program that the desktop associates with it (the
// Linux side of the system's "shell open"), through the toolkit. The file
// is handed over as a file URL, which the toolkit gives the desktop's
// opener as one argument: no shell ever reads the path.
#pragma once

#include <filesystem>
#include <string>

namespace vontra {

// The file URL of `file` (made absolute), with every character that a URL
// may not carry escaped: "/a b/ř" gives "file:///a%20b/%c5%99".
std::string file_url(const std::filesystem::path& file);

// Opens `file` with the desktop's default program for it; false when no
// program could be started. GUI thread.
bool open_in_default_program(const std::filesystem::path& file);

}  // namespace vontra
