// Builds the bytes of a .mo message catalog for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Lays out seven header words (28 bytes), the id table, the translation table and the strings.
// Entries keep the caller's order.
inline std::string make_mo(const std::vector<std::pair<std::string, std::string>>& entries, bool big_endian = false) {
    auto u32 = [&](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Byte 0 comes from the top bits (shift 24) in big-endian order and from the lowest
            // (shift 0) otherwise.
            const int shift = big_endian ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<char>((v >> shift) & 0xff));
        }
    };
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    // Strings begin after both tables, 8 bytes per entry each: for one entry at 28 + 8 + 8 = 44.
    std::uint32_t data = translations + 8 * n;
    std::string header, tables, strings;
    u32(header, 0x950412de);
    u32(header, 0);
    u32(header, n);
    u32(header, originals);
    u32(header, translations);
    u32(header, 0);
    u32(header, 0);
    std::string orig_table, trans_table;
    for (const auto& e : entries) {
        u32(orig_table, static_cast<std::uint32_t>(e.first.size()));
        // The offset must be taken before the string is appended; the stored length leaves out the
        // closing zero byte.
        u32(orig_table, data + static_cast<std::uint32_t>(strings.size()));
        strings += e.first + '\0';
    }
    for (const auto& e : entries) {
        u32(trans_table, static_cast<std::uint32_t>(e.second.size()));
        u32(trans_table, data + static_cast<std::uint32_t>(strings.size()));
        strings += e.second + '\0';
    }
    return header + orig_table + trans_table + strings;
}
