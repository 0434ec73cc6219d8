// Splitting a line's tokens into statements, and statement arguments into
// their parts.
#include "basic/interpreter.h"
#include "basic/statement_words.h"
#include "core/codepoints.h"

namespace vontra {

// Blank tokens are dropped, except in the tail that a REM or IF takes over as it stands.
// Statements without tokens vanish, so A=1::B=2 gives two statements, not three.
std::vector<TokenList> VontraInterpreter::_split_line_into_commands(TokenSpan tokens) {
    std::vector<TokenList> statements;
    TokenList current;
    auto close = [&] {
        if (!current.empty()) statements.push_back(std::move(current));
        // A moved-from vector has no guaranteed content, so it is emptied before the next
        // statement is gathered in it.
        current.clear();
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (is_blank_token(token)) continue;
        const auto text = token_string(token);
        const KeywordKey word = word_of(token);
        if (word == "REM" || word == "IF") {
            // Inside DATA the words REM and IF are plain constants, so they neither end the
            // statement nor take the rest of the line.
            if (!current.empty() && word_of(current.front()) == "DATA") {
                current.push_back(token);
                continue;
            }
            // A comment keeps its colons, and an IF owns the rest of its line.
            close();
            statements.emplace_back(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
            return statements;
        }
        if (text && *text == ":") {
            close();
        } else if (text && text->size() > 1 && text->back() == ':') {
            // A colon may hang on the end of a token: X: adds X to the statement and then ends it.
            current.emplace_back(text->substr(0, text->size() - 1));
            close();
        } else {
            current.push_back(token);
        }
    }
    close();
    return statements;
}

// The parts are views into the caller's tokens and must not outlive them. Empty parts are left
// out, so A,,B gives two parts and a part's position does not tell how many delimiters came before
// it.
std::vector<TokenSpan> VontraInterpreter::_split_args_by_delimiter(TokenSpan tokens, std::string_view delimiter) {
    std::vector<TokenSpan> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token_is(token, "(")) {
            ++depth;
        } else if (token_is(token, ")")) {
            // A stray closing parenthesis leaves the depth at 0; a negative depth would hide the
            // delimiters after it.
            if (depth > 0) --depth;
        }
        // Delimiters inside parentheses belong to their part: A(1,2),B split at commas gives
        // A(1,2) and B.
        if (depth == 0 && token_is(token, delimiter)) {
            if (i > start) parts.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    if (tokens.size() > start) parts.push_back(tokens.subspan(start));
    return parts;
}

// Unlike _split_line_into_commands, this keeps blank tokens, lets an IF be cut at its colons, and
// takes REM as a comment even after DATA. Only a colon that is a token of its own separates.
std::vector<TokenList> VontraInterpreter::_split_commands_by_colon(const TokenList& tokens) {
    std::vector<TokenList> statements;
    TokenList current;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (const auto text = token_string(token); text && text->size() == 3 && to_upper(*text) == "REM") {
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
