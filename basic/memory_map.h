// The emulated machine's 64 KB memory, shared by the interpreter (PEEK,
// POKE, the program image) and the front end, and kept from one start of
// the application to the next in `ram.dat` in the per-user data folder.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vontra {

class MemoryMap {
public:
    static constexpr int MEMORY_SIZE = 65536;
    // Cells above this address are not kept in ram.dat.
    static constexpr int SAVED_ADDRESS_LIMIT = 44800;

    // Reads `filename` (default: ram.dat in the per-user data folder).
    explicit MemoryMap(std::optional<std::string> filename = std::nullopt);
    MemoryMap(const MemoryMap&) = delete;
    MemoryMap& operator=(const MemoryMap&) = delete;

    // Full path of the memory file.
    const std::string filename;

    // How save() reports a failure: the front end posts the text to the GUI
    // thread's notify. Unset, failures are silent.
    std::function<void(const std::string& message)> notify;

    // Stores a byte. A value error for an address outside 0-65535 (checked
    // first) or a value outside 0-255; the memory is then unchanged.
    void poke(long long address, long long value);
    // The cell's value, 0 for a cell never written; the same address check.
    int peek(long long address) const;
    // Stores `bytes` from `address` on under one lock, as a poke of each
    // byte in turn would (a value error, before anything is stored, when
    // they do not fit below 65536). With `unless_changed_since`, stores
    // nothing and gives none when the memory changed after that count.
    // Else gives the change count after the store: a count that every
    // change of the memory moves on (each stored cell, each clear and load).
    std::optional<std::uint64_t> poke_block(long long address, std::span<const std::uint8_t> bytes,
                                            std::optional<std::uint64_t> unless_changed_since = std::nullopt);

    // Writes the cells 0-44800 to `filename`, atomically. Never throws for a
    // file problem: it reports "Memory saving error: %s" through `notify`.
    void save();
    // The same, handing the report back instead (none when written), for a
    // caller that must have it heard before it goes on.
    std::optional<std::string> save_reporting();
    // Replaces the memory with the contents of `filename`, read in one pass:
    // empty when the file is missing; empty when it cannot be used (not a
    // regular file, larger than MAX_FILE_SIZE, unreadable, or not a JSON
    // object with integer keys), the file then kept aside (keep_file_aside).
    // Cells outside 0-65535 and values that are not integers 0-255 are
    // dropped; when anything is dropped, or held above SAVED_ADDRESS_LIMIT
    // (which the next save leaves out), the file is kept aside as well. What
    // went wrong is in load_problem(). Never throws.
    void load();
    // The message for the user about the last load: why the file could not
    // be used or what of it was left out, and where it was kept. The front
    // end reports it once it can (the constructor loads before `notify` is
    // set). None when the file was read whole or was missing.
    const std::optional<std::string>& load_problem() const { return load_problem_; }

    // Far larger than any memory file save() writes (about 620 KB); a
    // larger file is refused unread.
    static constexpr std::size_t MAX_FILE_SIZE = std::size_t{4} << 20;

    // Empties the memory in place ("Clear memory"); ram.dat is not touched.
    void clear();

    // The stored cells in the order each first received a value.
    std::vector<std::pair<int, int>> entries() const;
    // The number of stored cells.
    size_t size() const;

private:
    // The exact text save() writes for the current memory.
    std::string to_ram_dat_text() const;
    void store_locked(int address, int value);
    void clear_locked();

    mutable std::mutex mutex_;
    std::array<std::uint8_t, MEMORY_SIZE> values_{};
    std::bitset<MEMORY_SIZE> present_;
    std::vector<std::uint16_t> order_;
    std::uint64_t changes_ = 0;
    std::optional<std::string> load_problem_;
};

}  // namespace vontra
