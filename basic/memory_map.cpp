#include "basic/memory_map.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "basic/errors.h"
#include "core/atomic_file.h"
#include "core/user_folder.h"
#include "lang/lang.h"

namespace vontra {

namespace fs = std::filesystem;

namespace {

std::string default_memory_file() { return (fs::path(get_base_config_dir()) / "ram.dat").string(); }

// A JSON member key as a decimal integer: optional blanks and sign around
// digits, as the memory file's keys are written.
bool parse_address_key(const std::string& key, long long& out) {
    size_t i = 0, n = key.size();
    while (i < n && std::isspace(static_cast<unsigned char>(key[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(key[n - 1]))) --n;
    bool negative = false;
    if (i < n && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    if (i == n) return false;
    long long value = 0;
    for (; i < n; ++i) {
        const char c = key[i];
        if (c < '0' || c > '9') return false;
        if (value < 1'000'000'000'000LL) value = value * 10 + (c - '0');  // larger keys stay out of range
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

MemoryMap::MemoryMap(std::optional<std::string> file)
    : filename(file ? std::move(*file) : default_memory_file()) {
    order_.reserve(1024);
    load();
}

void MemoryMap::store_locked(int address, int value) {
    if (!present_.test(address)) {
        present_.set(address);
        order_.push_back(static_cast<std::uint16_t>(address));
    }
    values_[address] = static_cast<std::uint8_t>(value);
}

void MemoryMap::clear_locked() {
    for (std::uint16_t address : order_) values_[address] = 0;
    present_.reset();
    order_.clear();
}

void MemoryMap::poke(long long address, long long value) {
    if (address < 0 || address >= MEMORY_SIZE)
        throw ValueError(_("The address must be an integer in the range 0-65535."));
    if (value < 0 || value > 255) throw ValueError(_("The value must be an integer in the range 0-255"));
    std::lock_guard<std::mutex> lock(mutex_);
    store_locked(static_cast<int>(address), static_cast<int>(value));
}

int MemoryMap::peek(long long address) const {
    if (address < 0 || address >= MEMORY_SIZE)
        throw ValueError(_("The address must be an integer in the range 0-65535."));
    std::lock_guard<std::mutex> lock(mutex_);
    return values_[static_cast<size_t>(address)];
}

void MemoryMap::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
}

std::vector<std::pair<int, int>> MemoryMap::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<int, int>> result;
    result.reserve(order_.size());
    for (std::uint16_t address : order_) result.emplace_back(address, values_[address]);
    return result;
}

size_t MemoryMap::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_.size();
}

std::string MemoryMap::to_ram_dat_text() const {
    std::string text = "{";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text.reserve(2 + order_.size() * 12);
        bool first = true;
        for (std::uint16_t address : order_) {
            if (address > SAVED_ADDRESS_LIMIT) continue;
            if (!first) text += ", ";
            first = false;
            text += '"';
            text += std::to_string(address);
            text += "\": ";
            text += std::to_string(values_[address]);
        }
    }
    text += '}';
    return text;
}

void MemoryMap::save() {
    try {
        write_file_atomically(filename, to_ram_dat_text());
    } catch (const std::exception& e) {
        if (notify) notify(_f("Memory saving error: %s", std::string(e.what())));
    }
}

void MemoryMap::load() {
    std::error_code ec;
    if (!fs::exists(filename, ec)) {
        clear();
        return;
    }
    std::vector<std::pair<int, int>> cells;
    bool readable = false;
    try {
        std::ifstream in(filename, std::ios::binary);
        if (in) {
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.bad()) {
                // Member order matters: it is the order save() writes again.
                const auto parsed = nlohmann::ordered_json::parse(text);
                if (parsed.is_object()) {
                    readable = true;
                    for (const auto& [key, value] : parsed.items()) {
                        long long address = 0;
                        if (!parse_address_key(key, address)) {
                            readable = false;
                            break;
                        }
                        // Only what poke could have stored is kept.
                        if (address < 0 || address >= MEMORY_SIZE) continue;
                        if (!value.is_number_integer()) continue;
                        const long long byte = value.get<long long>();
                        if (byte < 0 || byte > 255) continue;
                        cells.emplace_back(static_cast<int>(address), static_cast<int>(byte));
                    }
                }
            }
        }
    } catch (const std::exception&) {
        readable = false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    if (!readable) {
        // Keep the unreadable file for the user instead of losing it at the next save.
        fs::rename(filename, filename + ".bad", ec);
        return;
    }
    for (const auto& [address, value] : cells) store_locked(address, value);
}

}  // namespace vontra
