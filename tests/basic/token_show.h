// Test helper: a readable form of a token list, so that tables of cases can
// state expected tokens as one short text.
#pragma once

#include <ostream>
#include <string>

#include "basic/tokens.h"

namespace vontra {

// How a failed expectation shows a token.
inline void PrintTo(const Token& token, std::ostream* out) {
    *out << (token.is_text() ? "[" + std::string(token.text()) + "]"
                             : (token.is_integer() ? "i" : "d") + token_text(token));
}

}  // namespace vontra

namespace vontra::test {

// Texts in [brackets], integers as i5, doubles as d2.5, separated by blanks.
inline std::string show(const TokenList& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        if (t.is_text())
            out += "[" + std::string(t.text()) + "]";
        else if (t.is_integer())
            out += "i" + token_text(t);
        else
            out += "d" + token_text(t);
    }
    return out;
}

}  // namespace vontra::test
