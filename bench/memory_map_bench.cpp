// The emulated memory at start-up: reading a ram.dat that holds every cell
// the memory file keeps (44,801 of them), as the window and the headless
// front end do when they create their memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/memory_map.h"

using namespace vontra;

namespace {

// A folder of its own with a full ram.dat written by MemoryMap::save.
class FullMemoryFile {
public:
    FullMemoryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vontra-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        MemoryMap memory(path());
        for (int address = 0; address <= MemoryMap::SAVED_ADDRESS_LIMIT; ++address) memory.poke(address, address % 256);
        memory.save();
    }
    ~FullMemoryFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string path() const { return (folder_ / "ram.dat").string(); }

private:
    std::filesystem::path folder_;
};

void BM_LoadFullMemoryFile(benchmark::State& state) {
    const FullMemoryFile file;
    for (auto _ : state) {
        MemoryMap memory(file.path());
        if (memory.size() != MemoryMap::SAVED_ADDRESS_LIMIT + 1u) state.SkipWithError("cells lost");
        benchmark::DoNotOptimize(memory.size());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.path()));
}
BENCHMARK(BM_LoadFullMemoryFile)->Unit(benchmark::kMillisecond);

}  // namespace
