// Splitting a line's tokens into statements.
#include "basic/codepoints.h"
#include "basic/interpreter.h"

namespace vontra {

std::vector<TokenList> VontraInterpreter::_split_commands_by_colon(const TokenList& tokens) {
    std::vector<TokenList> statements;
    TokenList current;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (const std::string* text = token_string(token); text && text->size() == 3 && to_upper(*text) == "REM") {
            if (!current.empty()) statements.push_back(std::move(current));
            statements.emplace_back(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
            return statements;
        }
        if (token_is(token, ":")) {
            if (!current.empty()) statements.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(token);
    }
    if (!current.empty()) statements.push_back(std::move(current));
    return statements;
}

}  // namespace vontra
