/*
 * Keeps one process-wide count of charged bytes against an adjustable budget. Each MemoryCharge
 * remembers its own share, and grow and shrink move that share and the total together.
 */
#include "basic/program_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace vontra {

namespace {

constexpr std::size_t FIXED_BUDGET = std::size_t{256} << 20;

// Being local to the function, the cell is set up on first use, whichever static initializer asks
// first.
std::atomic<std::size_t>& budget_cell() {
    static std::atomic<std::size_t> cell{program_memory::default_budget()};
    return cell;
}

std::atomic<std::size_t> bytes_in_use{0};

}  // namespace

namespace program_memory {

std::size_t default_budget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return FIXED_BUDGET;
    const std::size_t machine = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
    // A machine with 512 MiB gets 128 MiB; from 1 GiB up the fixed budget applies.
    return std::min(FIXED_BUDGET, machine / 4);
}

std::size_t budget() { return budget_cell().load(std::memory_order_relaxed); }

std::size_t set_budget(std::size_t bytes) { return budget_cell().exchange(bytes); }

std::size_t in_use() { return bytes_in_use.load(std::memory_order_relaxed); }

}  // namespace program_memory

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
    if (this != &other) {
        clear();
        // The share moves without touching the total; zeroing the source keeps it from being given
        // back twice.
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

void MemoryCharge::grow(std::size_t bytes) {
    if (bytes == 0) return;
    const std::size_t before = bytes_in_use.fetch_add(bytes, std::memory_order_relaxed);
    // Adding before checking stops two threads from claiming the same room. The first test catches
    // wraparound.
    if (before + bytes < before || before + bytes > program_memory::budget()) {
        bytes_in_use.fetch_sub(bytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    bytes_ += bytes;
}

void MemoryCharge::shrink(std::size_t bytes) noexcept {
    // Never gives back more than this object holds.
    bytes = std::min(bytes, bytes_);
    bytes_in_use.fetch_sub(bytes, std::memory_order_relaxed);
    bytes_ -= bytes;
}

}  // namespace vontra
