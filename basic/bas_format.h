// The machine's tokenised program format: the line records of the program
// image in emulated memory and of .bas files, the tokenisers that turn a
// line's tokens into its body bytes, the .bas writers, and the readers that
// turn bodies and whole files back into program lines.
//
// A .bas file is the byte 0xC2, the 2-byte little-endian length of the
// program part, the program part, then optional 0x1A padding. The program
// part is laid out as if it stood in memory from address 257: line records
// (next-record address, line number, body, 0x00) and an end marker whose
// address field is 0. All multi-byte numbers are unsigned little-endian.
//
// Everything here is pure and any thread may use it. The readers never fail
// on bad content: every read is bounds-checked, and problems become message
// texts beside the lines that could be read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "basic/program_text.h"
#include "basic/tokens.h"

namespace vontra {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Address of the first line record, in memory and (nominally) in a file.
inline constexpr int PROGRAM_START_ADDRESS = 257;
inline constexpr std::uint8_t BAS_HEADER_BYTE = 0xC2;
inline constexpr std::uint8_t BAS_PADDING_BYTE = 0x1A;
// The image-copy writer pads files to a multiple of this many bytes.
inline constexpr std::size_t BAS_PADDING_BLOCK = 128;

// Packed numeric constants, read but never written.
inline constexpr std::uint8_t SHORT_CONSTANT_MARKER = 0x0E;  // 1 byte, signed
inline constexpr std::uint8_t INT_CONSTANT_MARKER = 0x0F;    // 2 bytes, signed LE
inline constexpr std::uint8_t FLOAT_CONSTANT_MARKER = 0x1C;  // exponent + 4 mantissa bytes

// `n` as an unsigned 16-bit little-endian value; outside 0-65535 it fails
// with an OverflowError.
std::array<std::uint8_t, 2> to_le16(long long n);
void append_le16(Bytes& out, long long n);

// The value of a float constant from its exponent byte and 32-bit
// two's-complement mantissa (bytes after the 0x1C marker).
double float_constant_value(std::uint8_t exponent, std::uint32_t mantissa);

// One line of a program as records hold it: its number and its body.
struct TokenizedLine {
    long long line_number = 0;
    Bytes body;
};

// ---- Writing -------------------------------------------------------------

// The body of one line with formatting blanks between tokens: the form of
// the program image in memory.
Bytes tokenize_line_tokens_to_bytes(const TokenList& tokens);
// The same bytes without any formatting blank: the form the re-tokenising
// .bas writer uses.
Bytes tokenize_line_tokens(const TokenList& tokens);

// A complete .bas file for records given in order, laid out from address 257
// with the end marker 00 00 and padded with 0x1A to a multiple of 128 bytes:
// the writer that copies the program image. Fails with an OverflowError when
// a line number or an address does not fit 16 bits.
Bytes serialize_tokenized_program_lines(std::span<const TokenizedLine> lines);

// A complete .bas file made by tokenising lines (in ascending line-number
// order, without blanks, end marker 00 00 00 00, no padding); an empty
// program is C2 00 00. Fails with an OverflowError when a line number, an
// address or the program length does not fit 16 bits.
Bytes serialize_program_lines(std::vector<std::pair<long long, const TokenList*>> lines);

// The same for a map from line number to line (the interpreter's
// `program_lines`).
template <typename LineMap>
Bytes serialize_program_lines(const LineMap& program_lines) {
    std::vector<std::pair<long long, const TokenList*>> lines;
    lines.reserve(program_lines.size());
    for (const auto& [number, line] : program_lines) lines.emplace_back(static_cast<long long>(number), &line.tokens);
    return serialize_program_lines(std::move(lines));
}

// ---- Reading -------------------------------------------------------------

struct BasParseResult {
    std::vector<VontraBasicLine> lines_list;     // in file order, raw_line = body
    std::vector<std::string> parsing_errors;     // translated, filled in
};

// Reads the bytes of a .bas file. Never fails.
BasParseResult parse_bas_bytes(ByteView file_bytes);

// Reads a .bas file. Only opening or reading the file can fail; that throws
// std::system_error naming the cause and the path. At most the header and
// the program part are read.
BasParseResult parse_bas_file(const std::string& filename);

// Decodes one line body taken from the program image. Never fails and
// reports nothing: an unknown token code becomes the text "{0xEC}", an
// unterminated string is closed, an incomplete packed constant ends the line.
TokenList detokenize_line_bytes_to_tokens(ByteView line_bytes);

}  // namespace vontra
