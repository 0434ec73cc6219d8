// The expression evaluator: a recursive-descent parser that evaluates while
// it parses (no syntax tree). A fresh evaluator serves one evaluation; only
// InterpreterContext::_eval_expr_from_tokens makes one.
//
// Grammar, loosest first: OR; AND; + -; * /; ^ (left-associative, operands
// are factors); factors: unary - and +, numbers, "%" hexadecimal, a
// parenthesised expression with at most one relation (-1.0 or 0.0), the
// built-in constants and functions, user functions (FN), string literals,
// array elements and plain variables.
#pragma once

#include <cstddef>
#include <optional>

#include "basic/builtin_functions.h"
#include "basic/interpreter_context.h"

namespace vontra {

// The value of a built-in read without an argument list (PI, EU, TIME$,
// DATE$, POS, XPOS, YPOS, KEY$, TIC, TIF); none for any other. `site` is
// the name's token: KEY$, TIC and TIF run once for it even when the
// expression is evaluated a second time (see EvaluationState).
std::optional<Value> builtin_without_arguments(InterpreterContext& context, const Builtin& builtin, const Token* site);
// A built-in without a row, on its arguments read (`argc` of them as
// written, `call` holding the first three): RND and INP run once for
// `site` as above. None for the names that compute nothing.
std::optional<Value> builtin_by_rule(InterpreterContext& context, const Builtin& builtin, const Token* site,
                                     const BuiltinArgs& call, std::size_t argc);

// The ")" that closes an argument list whose first argument is at `from`:
// its place, or the end of the tokens when none does.
std::size_t list_end(TokenSpan tokens, std::size_t from);
// FN followed by `next`: the key of the function whose name is written
// apart, when `next` is all letters.
std::optional<std::string> fn_key_apart(const Token& next);
// FN: the body of `function` on its argument.
Value call_user_function(InterpreterContext& context, const UserFunction& function, Value argument);

class ExpressionEvaluator {
public:
    ExpressionEvaluator(TokenSpan tokens, InterpreterContext& interpreter, LocalVars local_vars = {});

    // current_token becomes the next token, or none at the end.
    void next_token();

    // The entry point: the longest expression that begins at current_token.
    // Whatever follows it is left unread.
    Value parse_bitwise_or();
    Value parse_bitwise_and();
    Value parse_expression();
    Value parse_term();
    Value parse_power();
    Value parse_factor();

    // The look-ahead token; nullptr once the list is exhausted.
    const Token* current_token = nullptr;

private:
    // The value of a built-in constant or function, by its row or its rule
    // (builtin_functions.h); none for the function names that compute
    // nothing (their argument list has been read; the name is then read as
    // a variable or array).
    std::optional<Value> parse_builtin(const Token* site, const Builtin& builtin);
    std::optional<Value> parse_user_function_call(std::string_view name);
    Value parse_array_element(std::string_view name);
    Value read_variable(std::string_view name);
    bool lookahead_is(std::string_view text) const;

    TokenSpan tokens_;
    std::size_t pos_ = 0;
    InterpreterContext& interpreter_;
    LocalVars local_vars_;
};

// Guards one level of evaluator nesting: fails with a BASIC error instead of
// exhausting the stack.
class EvalDepthGuard {
public:
    explicit EvalDepthGuard(EvaluationState& state);
    ~EvalDepthGuard() { --state_.depth; }
    EvalDepthGuard(const EvalDepthGuard&) = delete;
    EvalDepthGuard& operator=(const EvalDepthGuard&) = delete;

private:
    EvaluationState& state_;
};

// Helpers shared with the condition evaluator.
// True for the six relational operators "=", "<>", "<", ">", "<=", ">=".
bool is_relational_operator(const Token& token);
// What "+" checks before it joins the text `left` and `right`: a type
// error when `right` is no text, an overflow error when the joined text
// would be too long.
void check_text_join(const std::string& left, const Value& right);
// Compares two values with a relational operator as parenthesised
// expressions do: numbers by value, texts by code point; a number and a
// text are unequal, and ordering them is a type error.
bool compare_strict(const Value& left, std::string_view op, const Value& right);
// Compares the two sides of a condition: texts that read as numbers are
// compared with numbers numerically; an ordering that still mixes a number
// and a text compares their texts.
bool compare_loose(Value left, std::string_view op, Value right);
// Whether a text token can read as a number by the decimal reading rule
// (digits, a point, a sign, blanks, or the words inf, infinity and nan).
bool may_spell_a_number(std::string_view s);
// Whether a text token has white space around it (evaluated trimmed).
bool has_surrounding_space(const Token& t);

// The operators of expressions, with their errors; compiled expressions
// use the same ones.
namespace expression_ops {
// "+": joins texts (in place into `left`) or adds numbers.
void add_into(Value& left, const Value& right);
Value subtract(const Value& left, const Value& right);
Value multiply(const Value& left, const Value& right);
Value divide(const Value& left, const Value& right);
Value power(const Value& base, const Value& exponent);
Value negate(const Value& v);
Value bitwise_or(const Value& a, const Value& b);
Value bitwise_and(const Value& a, const Value& b);
}  // namespace expression_ops

}  // namespace vontra
