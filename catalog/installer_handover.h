// The update installer: fetched from the web server, checked, and started
// as a program of its own that replaces this one.
//
//     InstallerDownload got = download_installer(installer_url, &cancelled);
//     if (!got.path || !start_installer(*got.path, error)) report(...);
//
// The installer is a Linux program that the maker publishes at the address
// the update check found, with its SHA-256 at the same address plus
// ".sha256" (a text whose first word is the 64 hexadecimal digits). It is
// saved as vontra_update_setup.exe in a new folder of the system temporary
// folder (TMPDIR, else /tmp) that only we may enter (mkdtemp, 0700), in a
// file made for this download alone (O_EXCL, O_NOFOLLOW), and written only
// once the server has answered with success. Nothing runs unless its
// checksum matches; then it becomes executable by us alone (0700). On any
// failure the file and its folder are removed.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vontra {

inline constexpr std::string_view INSTALLER_FILE_NAME = "vontra_update_setup.exe";
inline constexpr std::string_view CHECKSUM_SUFFIX = ".sha256";

struct InstallerDownload {
    // The checked, executable installer; none on failure.
    std::optional<std::filesystem::path> path;
    // Of a failure: its description, translated, for the "%s" of "Error
    // downloading or launching the installer: %s".
    std::string error;
};

// GETs the installer and its checksum (60 s time-out each) on the calling
// thread. `cancel` (may be null) ends it early as a failure.
InstallerDownload download_installer(const std::string& installer_url, const std::atomic<bool>* cancel = nullptr);

// The installer's command line: its path and the four switches.
std::vector<std::string> installer_arguments(const std::filesystem::path& installer);

// Starts the installer detached (platform/detached_process.h) with its
// command line; false with `error` when it could not be started.
bool start_installer(const std::filesystem::path& installer, std::string& error);

// The SHA-256 of the file at `path` in lower-case hexadecimal; none when it
// cannot be read.
std::optional<std::string> sha256_of_file(const std::filesystem::path& path);

// The 64 hexadecimal digits at the start of a checksum file's text (white
// space before them allowed, a blank or the end after them), in lower
// case; none when the text does not begin so.
std::optional<std::string> checksum_of(std::string_view text);

}  // namespace vontra
