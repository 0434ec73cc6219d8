// A stand-in for the desktop's opener (xdg-open) first on PATH while it
// lives: it writes each argument it receives as "[argument]" on a line of
// its own, so that a test sees exactly what the toolkit handed over.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace vontra::testing {

class FakeDesktopOpener {
public:
    FakeDesktopOpener() {
        const std::filesystem::path bin = place_.path() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '"
                                        << args_file().string() << "'; done\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
    }
    ~FakeDesktopOpener() { setenv("PATH", old_path_.c_str(), 1); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // What the opener has received so far.
    std::string received() const { return read_whole_file(args_file()); }
    // A folder of the test's own, for files to open.
    const std::filesystem::path& place() const { return place_.path(); }

private:
    std::filesystem::path args_file() const { return place_.path() / "args"; }

    TempDir place_;
    std::string old_path_;
};

}  // namespace vontra::testing
