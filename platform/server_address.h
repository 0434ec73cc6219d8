// The web server the program talks to. Its base address comes from
// `server.json` beside the program, {"base_url": "https://host"}, which the
// build writes (CMake cache variable VONTRA_SERVER_BASE_URL); every address
// of the program hangs off it. A missing or unreadable file, or a base_url
// that is not an https:// address, gives DEFAULT_BASE_URL, a placeholder
// under the reserved .invalid domain that no request can reach.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vontra::server {

inline constexpr std::string_view DEFAULT_BASE_URL = "https://vontra.invalid";

// The base address that `file` names, without trailing "/"; DEFAULT_BASE_URL
// when the file cannot be read or does not hold an https:// base_url.
std::string read_base_url(const std::filesystem::path& file);

// Reads `server.json` beside the program and keeps its base address. The
// program calls it once at start; a test calls it again after putting its
// own file in place.
void load_base_url();
// The kept base address (loaded on first use when load_base_url was not
// called). Safe from every thread.
std::string base_url();

// The base address followed by `path`, which begins with "/".
std::string url(std::string_view path);
// The address of `name` in the interpreter's folder on the server:
// base + "/vontra/interpreter/" + name ("catalog.json", "version.txt",
// "analytics/track.php", ...).
std::string interpreter_url(std::string_view name);
// The program folder on the server, base + "/vontra/interpreter/programs/",
// ending with "/": the prefix of relative program and text addresses.
std::string programs_url();

// The address of a catalog program or text: `address` without white space
// at either end is used unchanged when it begins with "http://" or
// "https://" (in any letter case); otherwise its leading "/" are removed and
// it is appended to programs_url(). Nothing else is changed.
std::string resolve_program_address(std::string_view address);

}  // namespace vontra::server
