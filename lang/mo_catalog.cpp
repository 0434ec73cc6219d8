/*
 * Turns the bytes of a gettext .mo file into a hash map from id to translation. load reads the
 * whole file and hands it to parse, which checks the header, then the extent of both string
 * tables, then each string before copying it. One string out of bounds rejects the whole catalog,
 * so callers get either a complete one or nullopt with a reason.
 */
#include "lang/mo_catalog.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lang {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

// Copies four bytes, so the position needs no alignment; the caller must have checked that they
// lie inside the data.
std::uint32_t read_u32(std::string_view bytes, std::size_t at, bool swapped) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    if (swapped) v = __builtin_bswap32(v);
    return v;
}

}  // namespace

std::optional<MoCatalog> MoCatalog::load(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Read error";
        return std::nullopt;
    }
    return parse(bytes, error);
}

std::optional<MoCatalog> MoCatalog::parse(std::string_view bytes, std::string& error) {
    // The header's seven 32-bit fields take 28 bytes, so the fixed reads below stay inside.
    if (bytes.size() < 28) {
        error = "File too short for a message catalog";
        return std::nullopt;
    }
    std::uint32_t magic;
    std::memcpy(&magic, bytes.data(), 4);
    if (magic != kMagic && magic != kMagicSwapped) {
        error = "Bad magic number";
        return std::nullopt;
    }
    const bool swapped = magic == kMagicSwapped;
    const std::uint32_t revision = read_u32(bytes, 4, swapped);
    // The major version is the upper half: 0 and 1 pass, with any minor number.
    if ((revision >> 16) > 1) {
        error = "Unsupported catalog version";
        return std::nullopt;
    }
    const std::uint64_t count = read_u32(bytes, 8, swapped);
    const std::uint64_t originals = read_u32(bytes, 12, swapped);
    const std::uint64_t translations = read_u32(bytes, 16, swapped);
    // The sums are 64-bit, so 32-bit fields from the file cannot wrap them. Each table entry takes
    // 8 bytes: 10 entries at offset 28 need a file of at least 108 bytes.
    if (originals + count * 8 > bytes.size() || translations + count * 8 > bytes.size()) {
        error = "Catalog tables reach past the end of the file";
        return std::nullopt;
    }
    // One string of the catalog: its length and offset, checked against
    // the file's size (the terminating NUL is not required).
    auto string_at = [&](std::uint64_t table, std::uint64_t index, std::string_view& out) {
        const std::uint64_t length = read_u32(bytes, table + index * 8, swapped);
        const std::uint64_t offset = read_u32(bytes, table + index * 8 + 4, swapped);
        if (offset + length > bytes.size()) return false;
        out = bytes.substr(offset, length);
        return true;
    };

    MoCatalog catalog;
    catalog.entries_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view id, text;
        if (!string_at(originals, i, id) || !string_at(translations, i, text)) {
            error = "Catalog string reaches past the end of the file";
            return std::nullopt;
        }
        // Plural entries hold "singular\0plural" and "form0\0form1...":
        // the translation of the singular id is the first form.
        id = id.substr(0, id.find('\0'));
        text = text.substr(0, text.find('\0'));
        if (id.empty() || text.empty()) continue;  // the header, or an untranslated entry
        // Copied, because the views point into bytes that load frees on return; a repeated id
        // keeps its first translation.
        catalog.entries_.emplace(std::string(id), std::string(text));
    }
    return catalog;
}

const std::string* MoCatalog::find(std::string_view message_id) const {
    // The transparent hash takes the view as it is, without building a string.
    auto it = entries_.find(message_id);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace lang
