// Program lines and program text: the line record, the listing form of a
// token list, and the reader that turns program text (typed lines, a .txt
// file, the editor's text) into numbered lines of tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/tokens.h"

namespace vontra {

// One program line.
class VontraBasicLine {
public:
    VontraBasicLine() = default;
    VontraBasicLine(std::optional<long long> line_number, TokenList tokens,
                    std::optional<std::vector<std::uint8_t>> raw_line = std::nullopt)
        : line_number(line_number), tokens(std::move(tokens)), raw_line(std::move(raw_line)) {}

    // The line number, one blank and the listing form of the tokens; a line
    // without a number gives the listing form alone.
    std::string to_text() const;

    // None for a line read without a number (a direct-mode command).
    std::optional<long long> line_number;
    TokenList tokens;
    // The tokenised body (without record head and terminator) of a line read
    // from a .bas file or rebuilt from the program image; written back
    // unchanged. None for lines read from text; a typed line gets the bytes
    // it was tokenised to once, when it is stored.
    std::optional<std::vector<std::uint8_t>> raw_line;
};

// The listing form of a token list: the tokens' texts with blanks between
// them, except around ":" , ";" , ")" , after "(" and before the "(" that
// follows a function or variable name; a comment after REM always keeps its
// blank.
std::string detokenize_line(const TokenList& tokens);

// Reads program text into line records, in text order; duplicates are not
// merged and nothing is sorted. A line that does not begin with a number and
// a blank comes back without a line number. Never fails: characters that
// begin no token are dropped.
std::vector<VontraBasicLine> text_to_lines(std::string_view text);

}  // namespace vontra
