// The memory budget of BASIC programs. What a program stores (the texts of
// its variables, the elements of its arrays and their texts) is counted as
// it is stored and released; storing past the budget fails with
// std::bad_alloc, which a run reports as "Out of memory." and survives.
// Linux overcommits, so without a budget no allocation fails first: a
// program that grows without end takes all of the machine's memory until
// the kernel kills the process, and in the window the unsaved program dies
// with it.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "basic/value.h"

namespace vontra {

namespace program_memory {

// 256 MiB, or a quarter of the machine's memory when that is less.
std::size_t default_budget();
// The budget now, for every interpreter of the process together.
std::size_t budget();
// Sets the budget (tests set a small one); returns the one before.
std::size_t set_budget(std::size_t bytes);
// The bytes counted now.
std::size_t in_use();

}  // namespace program_memory

// Bytes counted against the budget while their holder lives: a member of
// each store of program values. A copy counts its bytes again; a move
// hands them over.
class MemoryCharge {
public:
    MemoryCharge() = default;
    MemoryCharge(const MemoryCharge& other) { grow(other.bytes_); }
    MemoryCharge(MemoryCharge&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    MemoryCharge& operator=(const MemoryCharge& other) {
        replace(bytes_, other.bytes_);
        return *this;
    }
    MemoryCharge& operator=(MemoryCharge&& other) noexcept;
    ~MemoryCharge() { clear(); }

    // Something of `old_bytes` stored replaced by something of `new_bytes`.
    // A growth past the budget throws std::bad_alloc and counts nothing.
    void replace(std::size_t old_bytes, std::size_t new_bytes) {
        if (new_bytes > old_bytes) {
            grow(new_bytes - old_bytes);
        } else if (new_bytes < old_bytes) {
            shrink(old_bytes - new_bytes);
        }
    }
    void clear() noexcept { shrink(bytes_); }
    std::size_t bytes() const { return bytes_; }

private:
    void grow(std::size_t bytes);
    void shrink(std::size_t bytes) noexcept;

    std::size_t bytes_ = 0;
};

// What a stored value counts besides its own place: a text's bytes.
inline std::size_t stored_text_bytes(const Value& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? text->size() : 0;
}

}  // namespace vontra
