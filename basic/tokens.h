// Tokens of program lines: plain values, not records. A text token holds a
// keyword, name, operator or punctuation as written, a string literal with
// its quotes, or the comment after REM; numbers are integers or doubles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/value.h"

namespace vontra {

using Token = Value;
using TokenList = std::vector<Token>;

// The eleven token types.
enum class TokenType {
    OPERATOR,
    COMMAND,
    FUNCTION,
    CONSTANTS,
    KEYWORD_FUNCTION,
    NUMBER,
    STRING,
    USER_FUNCTION,
    STRING_VAR,
    NUMERIC_VAR,
    UNKNOWN,
};

// Classifies a token: keyword classes first (in any letter case), then
// numbers, string literals, user functions (FN + letters), string variables
// (ending in "$") and numeric variables (one letter, or a letter and a digit).
TokenType get_token_type(const Token& token);
// The type's name as text ("NUMERIC_VAR").
std::string_view token_type_name(TokenType type);

// The text of a token: itself for a text, decimal digits for an integer,
// the shortest round-trip form for a double ("1000.0", "1e+16", "inf").
inline std::string token_text(const Token& token) { return plain_text(token); }

// The token's text when it is a text token, else nullptr.
inline const std::string* token_string(const Token& token) { return std::get_if<std::string>(&token); }
// True when the token is the text `s` exactly.
inline bool token_is(const Token& token, std::string_view s) {
    const auto* t = std::get_if<std::string>(&token);
    return t && *t == s;
}

}  // namespace vontra
