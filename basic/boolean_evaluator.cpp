/*
 * Turns runs of tokens into values and truth values. A condition is cut at its top-level AND and
 * OR words, each operand goes to _eval_simple_comparison, and the two sides of its operator go to
 * _eval_expr_from_tokens. That function comes back to BooleanEvaluator when its tokens still hold
 * a relational operator, so the two levels recurse until plain arithmetic is left for
 * ExpressionEvaluator. The spans are views, so the caller's tokens must outlive the evaluation.
 * evaluation_state is shared by all levels and carries the depth and the record of built-in
 * results.
 */
#include "basic/boolean_evaluator.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>

#include "basic/compiled_expression.h"
#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statement_words.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

// NOT is left out because it opens an operand instead of joining two: in A = NOT B the comparison
// has to run on past it.
bool is_logical_word(const Token& token) {
    const KeywordKey word = word_of(token);
    return word == "AND" || word == "OR";
}

namespace {

std::string joined_text(TokenSpan tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        append_token_text(out, t);
    }
    return out;
}

}  // namespace

// Brings both sides to one type where it can. Text against a number is read as a decimal first, so
// "12" = 12 compares two numbers. Text that is no number, as in "A" < 5, makes both sides text;
// for = and <> the types stay different and compare_strict decides.
bool compare_loose(Value left, std::string_view op, Value right) {
    if (is_number(left) && is_number(right)) {
        left = as_double(left);
        right = as_double(right);
    } else if (is_text(left) != is_text(right)) {
        // A reference, so that the number read replaces whichever of the two operands was the
        // text.
        Value& text = is_text(left) ? left : right;
        if (auto d = read_decimal(std::get<std::string>(text))) text = *d;
    }
    if (is_text(left) != is_text(right) && op != "=" && op != "<>")
        return compare_strict(Value(to_str(left)), op, Value(to_str(right)));
    return compare_strict(left, op, right);
}

bool has_surrounding_space(const Token& t) {
    const auto s = token_string(t);
    if (!s || s->empty()) return false;
    const auto first = static_cast<unsigned char>(s->front()), last = static_cast<unsigned char>(s->back());
    // Quick exit for the usual token. A byte from 0x80 up may belong to a multi-byte blank, which
    // only strip_space can judge; without the unsigned casts such bytes could come out negative
    // and pass as ASCII.
    if (first < 0x80 && last < 0x80 && !is_space(first) && !is_space(last)) return false;
    return strip_space(*s).size() != s->size();
}

// ---------------------------------------------------------------------------

BooleanEvaluator::BooleanEvaluator(TokenSpan tokens, InterpreterContext& interpreter_instance, LocalVars local_vars)
    : tokens_(tokens), interpreter_(interpreter_instance), local_vars_(local_vars) {
    // Null stands for the end of the tokens. Code that sets pos_ must set current_token with it,
    // since the word tests read only the pointer.
    current_token = tokens_.empty() ? nullptr : &tokens_[0];
}

void BooleanEvaluator::next_token() {
    if (pos_ < tokens_.size()) ++pos_;
    current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

bool BooleanEvaluator::lookahead_word(std::string_view upper) const {
    return current_token && word_of(*current_token) == upper;
}

bool BooleanEvaluator::parse() { return parse_or_expression(); }

bool BooleanEvaluator::parse_or_expression() {
    bool result = parse_and_expression();
    while (lookahead_word("OR")) {
        next_token();
        // Parsed into a variable of its own before the two are joined: inside the || a true left
        // side would skip the call and leave pos_ in front of an unread operand. AND binds
        // tighter, so 1=1 OR 2=3 AND 4=5 is true OR (false AND false), which is true.
        const bool right = parse_and_expression();
        result = result || right;
    }
    return result;
}

bool BooleanEvaluator::parse_and_expression() {
    bool result = parse_not_expression();
    while (lookahead_word("AND")) {
        next_token();
        const bool right = parse_not_expression();
        result = result && right;
    }
    return result;
}

// NOT binds tighter than AND but looser than a comparison, so NOT A = B negates the whole
// comparison. Each NOT in a chain recurses and holds one more depth guard.
bool BooleanEvaluator::parse_not_expression() {
    EvalDepthGuard guard(interpreter_.evaluation_state);
    if (lookahead_word("NOT")) {
        next_token();
        return !parse_not_expression();
    }
    return parse_primary();
}

std::size_t BooleanEvaluator::take_comparison(std::size_t from) const { return comparison_end(tokens_, from); }

// Stops in front of the token that ends the run and leaves it to the caller. In A = (B OR C) AND D
// the OR lies at depth 1 and is passed over, and the result is 7, the index of AND.
std::size_t comparison_end(TokenSpan tokens, std::size_t from) {
    int depth = 0;
    std::size_t i = from;
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (token_is(t, "(")) {
            ++depth;
        } else if (token_is(t, ")")) {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && is_logical_word(t)) {
            break;
        }
    }
    return i;
}

// The token at `start` must be the "(" itself, since the count begins there. For ( A ) = 1 the
// result is 3.
std::optional<std::size_t> group_end(TokenSpan tokens, std::size_t start) {
    int depth = 0;
    for (std::size_t end = start; end < tokens.size();) {
        const Token& t = tokens[end++];
        if (token_is(t, "(")) ++depth;
        if (token_is(t, ")") && --depth == 0) return end;
    }
    return std::nullopt;
}

// A leading "(" may group a condition or just begin arithmetic, and the token after its ")"
// decides. At the end or before AND/OR the inside is a condition of its own, with logical AND and
// OR; otherwise, as in (A + 1) * 2 = 6, the group is part of a longer comparison.
bool BooleanEvaluator::parse_primary() {
    const std::size_t start = pos_;
    if (current_token && token_is(*current_token, "(")) {
        // The group: up to the ")" that closes this "(", or to the end.
        const std::size_t end = group_end(tokens_, start).value_or(tokens_.size());
        if (end >= tokens_.size() || is_logical_word(tokens_[end])) {
            pos_ = end;
            current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
            // Leaves out both parentheses: ( A = 1 ) spans 5 tokens and has 3 inside. The test
            // keeps the unsigned subtraction from wrapping when "(" stands alone. An empty group
            // makes the nested parse throw.
            const std::size_t inner = end - start >= 2 ? end - start - 2 : 0;
            return BooleanEvaluator(tokens_.subspan(start + 1, inner), interpreter_, local_vars_).parse();
        }
        // Scanning goes on behind the group, at depth 0 again, but the comparison evaluated below
        // still begins at the "(".
        const std::size_t stop = take_comparison(end);
        pos_ = stop;
        current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
        return interpreter_._eval_simple_comparison(tokens_.subspan(start, stop - start), local_vars_);
    }
    const std::size_t stop = take_comparison(start);
    // Reached when an operand is absent, as after a trailing AND or NOT.
    if (stop == start) throw ValueError(_("Expected expression in condition."));
    pos_ = stop;
    current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
    return interpreter_._eval_simple_comparison(tokens_.subspan(start, stop - start), local_vars_);
}

// ---------------------------------------------------------------------------
// The evaluation entry points of the interpreter.

std::tm InterpreterContext::context_local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

Value InterpreterContext::_eval_expr_from_tokens(TokenSpan tokens, LocalVars local_vars) {
    if (tokens.empty()) return 0.0;
    EvalDepthGuard guard(evaluation_state);

    // Text tokens with white space around them are evaluated trimmed; the
    // readers never make such tokens, so a copy is rarely needed.
    TokenList trimmed;
    if (std::any_of(tokens.begin(), tokens.end(), has_surrounding_space)) {
        trimmed.assign(tokens.begin(), tokens.end());
        for (Token& t : trimmed)
            if (t.is_text()) t = Token(strip_space(t.text()));
        // `trimmed` is declared outside the block because the spans passed on below point into it.
        tokens = trimmed;
    }

    if (tokens.size() == 1) {
        const Token& t = tokens[0];
        if (t.is_number()) return t.number();
        const std::string_view s = t.text();
        // A quoted literal stays text even when it holds digits. Other text that reads as a
        // decimal is a constant, and a stray quote is forgiven: 12" gives 12.
        const bool quoted_literal = !s.empty() && s.front() == '"' && s.back() == '"';
        if (!quoted_literal) {
            if (auto d = read_decimal(s)) return *d;
            if (s.find('"') != std::string::npos) {
                std::string unquoted;
                for (char c : strip_space(s))
                    if (c != '"') unquoted += c;
                if (auto d = read_decimal(unquoted)) return *d;
            }
        }
    }

    if (std::any_of(tokens.begin(), tokens.end(), is_relational_operator)) {
        // A condition first (1.0 or 0.0); on a value error the same tokens as
        // arithmetic. Built-ins with side effects that the first attempt ran
        // give the same results to the second instead of running again.
        RetryScope scope(evaluation_state);
        // Saved for each call, since nested comparisons pass through here too. Putting the cursor
        // back lets the second attempt read the recorded results from where the first one began.
        const std::size_t mark = evaluation_state.cursor;
        try {
            return BooleanEvaluator(tokens, *this, local_vars).parse() ? 1.0 : 0.0;
        } catch (const ValueError&) {
            evaluation_state.cursor = mark;
        }
        return ExpressionEvaluator(tokens, *this, local_vars).parse_bitwise_or();
    }
    return ExpressionEvaluator(tokens, *this, local_vars).parse_bitwise_or();
}

// Splits at the first relational operator, so a chain groups to the right: 1 < 2 < 3 evaluates 2 <
// 3 to 1.0 and then finds 1 < 1 false.
bool InterpreterContext::_eval_simple_comparison(TokenSpan tokens, LocalVars local_vars) {
    const auto op_it = std::find_if(tokens.begin(), tokens.end(), is_relational_operator);
    if (op_it == tokens.end()) {
        // Without this check an empty operand would evaluate to 0.0 and pass as false.
        if (tokens.empty()) throw ValueError(_("Empty expression in condition."));
        return truth(_eval_expr_from_tokens(tokens, local_vars));
    }
    const std::size_t i = static_cast<std::size_t>(op_it - tokens.begin());
    if (i == 0 || i + 1 == tokens.size())
        throw ValueError(lang::format_message(
            _("Missing %(target)s in %(context)s: %(tokens)s"),
            lang::NamedArgs{{"target", "operand"}, {"context", "comparison"}, {"tokens", joined_text(tokens)}}));
    const std::string_view op = op_it->text();
    // Left before right, in two statements, so that side effects of built-ins keep the order of
    // the text.
    Value left = _eval_expr_from_tokens(tokens.first(i), local_vars);
    Value right = _eval_expr_from_tokens(tokens.subspan(i + 1), local_vars);
    return compare_loose(std::move(left), op, std::move(right));
}

bool InterpreterContext::eval_bool(TokenSpan condition_tokens) { return eval_bool(condition_tokens, nullptr); }

// With a compiled form the tokens are not looked at. Errors other than the two rethrown below
// leave as ValueError, whatever standard exception they began as.
bool InterpreterContext::eval_bool(TokenSpan condition_tokens, const CompiledExpression* form) {
    try {
        if (form) return form->condition(*this);
        return BooleanEvaluator(condition_tokens, *this).parse();
    } catch (const BasicShutdown&) {
        // Must stand before the std::exception handler, so that a shutdown can't be turned into an
        // error of the condition.
        throw;
    } catch (const std::bad_alloc&) {
        throw;  // reported as itself, not as a fault of the condition
    } catch (const std::exception& e) {
        throw ValueError(_f("Error in logical expression: %s", e.what()));
    }
}

// A small scanner for expressions given as text. Blank input gives empty text, unlike an empty
// token list, which gives 0.0. Characters that no branch takes are dropped.
Value InterpreterContext::eval_expr(std::string_view expr_str) {
    const std::string_view s = strip_space(expr_str);
    if (s.empty()) return std::string();
    TokenList tokens;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '"') {
            // The token keeps its quotes, which mark it as a literal later on. A quote that is
            // never closed is skipped, and the rest is scanned as ordinary text.
            const std::size_t close = s.find('"', i + 1);
            if (close != std::string_view::npos) {
                tokens.emplace_back(std::string(s.substr(i, close - i + 1)));
                i = close + 1;
                continue;
            }
        } else if (is_ascii_letter(c) || c == '_') {
            std::size_t j = i + 1;
            while (j < s.size() && (is_ascii_letter(s[j]) || is_ascii_digit(s[j]) || s[j] == '_')) ++j;
            if (j < s.size() && s[j] == '$') ++j;
            tokens.emplace_back(std::string(s.substr(i, j - i)));
            i = j;
            continue;
        } else if (is_ascii_digit(c)) {
            // Takes digits, a fraction and an exponent as one token; a sign in front is a token of
            // its own.
            std::size_t j = digits_end(s, i);
            if (j < s.size() && s[j] == '.') j = digits_end(s, j + 1);
            j = exponent_end(s, j);
            tokens.emplace_back(std::string(s.substr(i, j - i)));
            i = j;
            continue;
        } else if (std::string_view("+-*/^(),").find(c) != std::string_view::npos) {
            tokens.emplace_back(std::string(1, c));
        }
        ++i;
    }
    return _eval_expr_from_tokens(tokens);
}

std::vector<TokenSpan> InterpreterContext::_split_by_comma_outside_parens(TokenSpan tokens) {
    std::vector<TokenSpan> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (token_is(t, "(")) {
            ++depth;
        } else if (token_is(t, ")")) {
            --depth;
        } else if (depth == 0 && token_is(t, ",")) {
            // Empty parts are dropped, so A,,B gives two parts, while the comma in MID$(B,1,2)
            // lies at depth 1 and does not split. The parts are views into the caller's tokens.
            if (i > start) parts.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    if (tokens.size() > start) parts.push_back(tokens.subspan(start));
    return parts;
}

}  // namespace vontra
