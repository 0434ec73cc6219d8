/*
 * Holds a 64 KB byte memory behind one mutex and carries it to and from a JSON file. Stores from
 * poke, poke_block and load all go through store_locked, which keeps the bytes, the order of first
 * writes and the change count in step. The *_locked helpers take no lock themselves, so their
 * callers must hold it. Loading parses the file into a RamDatReader first and replaces the
 * contents under the lock afterwards; saving builds the text under the lock and writes the file
 * after releasing it.
 */
#include "basic/memory_map.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "basic/errors.h"
#include "core/atomic_file.h"
#include "core/user_folder.h"
#include "lang/file_error.h"
#include "lang/json_error.h"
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
    // Nothing is left after the blanks and sign, as in an empty key or a lone "-".
    if (i == n) return false;
    long long value = 0;
    for (; i < n; ++i) {
        const char c = key[i];
        if (c < '0' || c > '9') return false;
        // The value stops growing at thirteen digits, so a key of any length cannot overflow.
        if (value < 1'000'000'000'000LL) value = value * 10 + (c - '0');  // larger keys stay out of range
    }
    out = negative ? -value : value;
    return true;
}

// The memory file read as it is parsed. (An ordered JSON object looks its
// keys up one by one, which made reading a full file quadratic.) The
// members' order is the order save() writes again; a repeated address
// keeps its first place and its last value, as poke would.
class RamDatReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // In file order with repeats left in; store_locked settles the repeats when load() copies
    // them.
    std::vector<std::pair<int, int>> cells;
    // Members whose value cannot be stored or would not be saved again.
    std::size_t dropped = 0;
    // Why the file cannot be used at all.
    std::optional<std::string> problem;

    bool null() override { return other_value(); }
    bool boolean(bool) override { return other_value(); }
    bool number_integer(number_integer_t value) override { return integer_value(value); }
    bool number_unsigned(number_unsigned_t value) override {
        // Anything over 255 becomes 256 before the cast, so a number too big for long long cannot
        // turn negative; integer_value drops it either way.
        return integer_value(value > 255 ? 256 : static_cast<long long>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return other_value(); }
    bool string(string_t&) override { return other_value(); }
    bool binary(binary_t&) override { return other_value(); }
    bool start_object(std::size_t) override { return open_nested(); }
    bool start_array(std::size_t) override { return depth_ > 0 ? open_nested() : not_an_object(); }
    bool end_object() override { return --depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool key(string_t& key) override {
        // Only keys of the outer object are addresses. Keys inside a nested value pass unread, and
        // address_ holds the last outer key until its value arrives.
        if (depth_ == 1 && !parse_address_key(key, address_))
            return problem = _("the file holds a key that is not a memory address"), false;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        problem = json_error_text(error);
        return false;
    }

private:
    bool not_an_object() {
        problem = _("the file does not hold a JSON object");
        return false;
    }
    // An object or a list: the file itself, or a member's value.
    bool open_nested() {
        // A nested value counts as one dropped member however much it holds, since its contents
        // lie at depth 2 or deeper.
        if (depth_ == 1) ++dropped;
        ++depth_;
        return true;
    }
    bool other_value() {
        if (depth_ == 0) return not_an_object();
        if (depth_ == 1) ++dropped;
        return true;
    }
    bool integer_value(long long value) {
        // A number deeper down is ignored, and one that is the whole file is refused.
        if (depth_ != 1) return other_value();
        // Only what poke could have stored is kept.
        if (address_ < 0 || address_ >= MemoryMap::MEMORY_SIZE || value < 0 || value > 255) return ++dropped, true;
        // The cell is still stored below, so it can be read until the next start, but it counts as
        // dropped because a save leaves it out: 44800 is not counted, 44801 is.
        if (address_ > MemoryMap::SAVED_ADDRESS_LIMIT) ++dropped;
        cells.emplace_back(static_cast<int>(address_), static_cast<int>(value));
        return true;
    }

    // 0 before the outer object opens, 1 among its members, more inside a nested value.
    int depth_ = 0;
    long long address_ = 0;
};

}  // namespace

MemoryMap::MemoryMap(std::optional<std::string> file)
    : filename(file ? std::move(*file) : default_memory_file()) {
    order_.reserve(1024);
    load();
}

// The caller holds mutex_ and has checked both arguments. A first write, even of 0, marks the cell
// and appends its address; later writes change only the value, so writing to 5, 9 and 5 again
// leaves the order 5, 9.
void MemoryMap::store_locked(int address, int value) {
    if (!present_.test(address)) {
        present_.set(address);
        order_.push_back(static_cast<std::uint16_t>(address));
    }
    values_[address] = static_cast<std::uint8_t>(value);
    // Moves on even when the byte stays the same.
    ++changes_;
}

void MemoryMap::clear_locked() {
    // A cell missing from order_ is still 0, so wiping the listed ones is enough; this must come
    // before the list is emptied.
    for (std::uint16_t address : order_) values_[address] = 0;
    present_.reset();
    order_.clear();
    ++changes_;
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

std::optional<std::uint64_t> MemoryMap::poke_block(long long address, std::span<const std::uint8_t> bytes,
                                                   std::optional<std::uint64_t> unless_changed_since) {
    // The range tests come first, so the subtraction cannot go negative. Address 65530 takes 6
    // bytes and refuses 7; address 65536 passes only with no bytes.
    if (address < 0 || address > MEMORY_SIZE || bytes.size() > static_cast<size_t>(MEMORY_SIZE - address))
        throw ValueError(_("The address must be an integer in the range 0-65535."));
    std::lock_guard<std::mutex> lock(mutex_);
    // Compared under the same lock as the stores, so no other thread's change can slip in between.
    if (unless_changed_since && *unless_changed_since != changes_) return std::nullopt;
    int cell = static_cast<int>(address);
    for (std::uint8_t value : bytes) store_locked(cell++, value);
    // With no bytes this is simply the current count.
    return changes_;
}

void MemoryMap::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
}

// The result is a copy, so a caller can walk it while other threads poke.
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
        // An estimate, not a limit: an entry with a five-digit address, a three-digit value and
        // its separator takes 14 characters.
        text.reserve(2 + order_.size() * 12);
        bool first = true;
        for (std::uint16_t address : order_) {
            if (address > SAVED_ADDRESS_LIMIT) continue;
            // The flag is needed because skipped cells may come first: with 50000 and then 7
            // stored, the text starts at 7 without a comma.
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
    const std::optional<std::string> problem = save_reporting();
    // No lock is held here, so notify may itself read the memory.
    if (problem && notify) notify(*problem);
}

std::optional<std::string> MemoryMap::save_reporting() {
    try {
        write_file_atomically(filename, to_ram_dat_text());
        return std::nullopt;
    } catch (const std::exception& e) {
        return _f("Memory saving error: %s", std::string(e.what()));
    }
}

void MemoryMap::load() {
    // A message from an earlier load must not outlive this one.
    load_problem_.reset();
    const OwnedFileContent file = read_owned_file(filename, MAX_FILE_SIZE);
    RamDatReader reader;
    std::optional<std::string> reason;
    if (file.status == OwnedFileContent::Status::READ) {
        try {
            nlohmann::json::sax_parse(file.content, &reader);
            // A callback that stops the parse leaves its reason in the reader, so the result of
            // sax_parse is not needed.
            reason = reader.problem;
        } catch (const std::exception& e) {
            reason = e.what();
        }
    } else if (file.status != OwnedFileContent::Status::MISSING) {
        reason = unreadable_file_reason(file, MAX_FILE_SIZE);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Runs on failure too, and cells read before an error are not stored: a broken file gives
        // an empty memory, never half of one.
        clear_locked();
        if (!reason)
            for (const auto& [address, value] : reader.cells) store_locked(address, value);
    }
    // A missing file also ends here, with no reason and nothing dropped.
    if (!reason && reader.dropped == 0) return;

    // Kept for the user instead of being lost at the next save.
    std::string message =
        reason ? _f("Error reading the memory file, starting with empty memory: %s", *reason)
               : _f("Some entries of the memory file cannot be kept (an address outside 0-44800 or a value that is "
                    "not a whole number 0-255): %s",
                    static_cast<long long>(reader.dropped));
    load_problem_ = std::move(message) + kept_aside_note(keep_file_aside(filename));
}

}  // namespace vontra
