// Test helper: a readable form of a token list, so that tables of cases can
// state expected tokens as one short text.
#pragma once

#include <string>

#include "basic/tokens.h"

namespace vontra::test {

// Texts in [brackets], integers as i5, doubles as d2.5, separated by blanks.
inline std::string show(const TokenList& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        if (auto s = std::get_if<std::string>(&t))
            out += "[" + *s + "]";
        else if (std::holds_alternative<long long>(t))
            out += "i" + token_text(t);
        else
            out += "d" + token_text(t);
    }
    return out;
}

}  // namespace vontra::test
