// The program's own folder: the executable and the data shipped beside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace vontra {

// The folder that holds the running executable (from /proc/self/exe, so a
// start through a symbolic link or the PATH still finds the data), unless
// set_app_dir chose another.
std::filesystem::path get_app_dir();
// `relative_path` joined to the program's folder; not checked for existence.
std::filesystem::path get_app_path(std::string_view relative_path);
// Makes `dir` the program's folder (for tests and tools that lay out a
// program folder elsewhere); an empty path returns to the executable's folder.
void set_app_dir(const std::filesystem::path& dir);

}  // namespace vontra
