// The condition evaluator: a recursive-descent evaluator whose operands are
// comparisons. OR, AND and NOT at the top level of a condition are logical
// (both sides of AND and OR always run); inside the operands of a
// comparison they are the bitwise operators of expressions.
#pragma once

#include <cstddef>
#include <optional>

#include "basic/interpreter_context.h"

namespace vontra {

// The end of the comparison that begins at `from`: the end of the tokens,
// a ")" that would close more than was opened, or AND/OR at depth 0.
std::size_t comparison_end(TokenSpan tokens, std::size_t from);
// Where the group that opens with the "(" at `start` ends: right after the
// ")" that closes it; none when nothing closes it.
std::optional<std::size_t> group_end(TokenSpan tokens, std::size_t start);
// AND or OR, the words that join the operands of a condition.
bool is_logical_word(const Token& token);

class BooleanEvaluator {
public:
    BooleanEvaluator(TokenSpan tokens, InterpreterContext& interpreter_instance, LocalVars local_vars = {});

    void next_token();
    // The condition that begins at the first token; tokens after it are ignored.
    bool parse();
    bool parse_or_expression();
    bool parse_and_expression();
    bool parse_not_expression();
    bool parse_primary();

    const Token* current_token = nullptr;

private:
    bool lookahead_word(std::string_view upper) const;
    // Takes tokens from `pos_` on up to the end, a ")" that would close more
    // than was opened, or AND/OR at depth 0; returns the end of the run.
    std::size_t take_comparison(std::size_t from) const;

    TokenSpan tokens_;
    std::size_t pos_ = 0;
    InterpreterContext& interpreter_;
    LocalVars local_vars_;
};

}  // namespace vontra
