// Small helpers the statement code shares for looking at tokens: the
// keyword a token spells (in any letter case), finding a keyword in a
// statement, blank tokens and the "=" of an assignment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "basic/interpreter_context.h"
#include "basic/token_tables.h"
#include "basic/tokens.h"
#include "core/codepoints.h"

namespace vontra {

// The upper-case word of a text token (empty for numbers and for texts
// that cannot be keywords); compare it with `==` against "GOTO" and the like.
inline KeywordKey word_of(const Token& token) { return KeywordKey(token.text()); }

// The index of the first token that spells `upper_word`.
inline std::optional<std::size_t> find_word(TokenSpan tokens, std::string_view upper_word) {
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (word_of(tokens[i]) == upper_word) return i;
    return std::nullopt;
}

inline bool holds_equals_sign(TokenSpan statement) {
    return std::any_of(statement.begin(), statement.end(), [](const Token& t) { return token_is(t, "="); });
}

}  // namespace vontra
