// vontra-soundgen <folder>: writes the program's sound samples into the
// folder (created when missing). Run by the build for the program folder's
// Sounds/.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/soundgen/sounds.h"
#include "tools/soundgen/wav.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vontra-soundgen FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "vontra-soundgen: %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& sound : vontra::soundgen::all_sounds()) {
        std::string error;
        if (!vontra::soundgen::write_wav(dir / sound.file_name, sound.samples, vontra::soundgen::kRate, error)) {
            std::fprintf(stderr, "vontra-soundgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
