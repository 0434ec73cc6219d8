// Test helpers: bytes written and compared as hexadecimal text ("C2 0B 00").
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace vontra::test {

// Pairs are split at white space, so blank text gives no bytes. A word that does not start as a
// hexadecimal number makes std::stoul throw.
inline std::vector<std::uint8_t> hex_bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

// Writes two digits per byte, so 0x0B gives "0B"; no bytes give "".
inline std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += DIGITS[b >> 4];
        out += DIGITS[b & 0xF];
    }
    return out;
}

}  // namespace vontra::test
