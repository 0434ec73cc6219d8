/*
 * Evaluates BASIC expressions straight from a token span, one look-ahead token at a time. Control
 * descends from OR through AND, sums, products and powers to parse_factor, which consumes a token,
 * decides what it is and climbs back to parse_bitwise_or for parentheses, indices and arguments.
 * The operators in expression_ops do the arithmetic and raise the type and range errors.
 * Variables, arrays, user functions, the nesting depth and the journal of side effects belong to
 * the interpreter context, so nested evaluations share them, while the read position belongs to
 * one evaluator.
 */
#include "basic/expression_evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "basic/errors.h"
#include "basic/random.h"
#include "basic/statement_words.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

using namespace expression_ops;

// A constructor that throws gets no destructor call, so the count is taken back by hand before the
// error leaves. Otherwise each refused expression would leave the shared depth one too high and
// later ones would fail sooner.
EvalDepthGuard::EvalDepthGuard(EvaluationState& state) : state_(state) {
    if (++state_.depth > InterpreterContext::MAX_EVAL_DEPTH) {
        --state_.depth;
        throw RecursionError(_("Expression nested too deeply."));
    }
}

// Two-character operators are "<=", ">=" and "<>" only: a second "=" is accepted after "<" or ">"
// but not after "=", and ">" only after "<". So "==" and "><" are refused.
bool is_relational_operator(const Token& token) {
    const auto s = token_string(token);
    if (!s || s->empty() || s->size() > 2) return false;
    const char a = (*s)[0];
    if (a != '<' && a != '>' && a != '=') return false;
    if (s->size() == 1) return true;
    const char b = (*s)[1];
    return b == '=' ? a != '=' : (a == '<' && b == '>');
}

namespace {

// The longest text (in bytes) that "+" or a "*" repetition may build: a
// program that keeps doubling a text stops with an error instead of taking
// all the machine's memory.
constexpr std::size_t MAX_TEXT_BYTES = std::size_t{1} << 24;

[[noreturn]] void text_too_long() { throw OverflowError(_("The text would be too long.")); }

// Being noreturn, this may stand as the last statement of a function that returns a value, as in
// compare_strict.
[[noreturn]] void type_mismatch(std::string_view op) { throw TypeError(_f("Type mismatch for operator %s.", op)); }

// std::get throws std::bad_variant_access for a number, which is no BasicError, so callers test
// is_text first.
const std::string& text_of(const Value& v) { return std::get<std::string>(v); }

// Integer arithmetic stays exact; a result beyond 64 bits becomes a double.
template <typename IntOp, typename DoubleOp>
Value arithmetic(const Value& a, const Value& b, IntOp int_op, DoubleOp double_op) {
    // Both operands must be integers for the exact path; one double sends the pair to double_op.
    const auto* x = std::get_if<long long>(&a);
    const auto* y = std::get_if<long long>(&b);
    if (x && y) {
        long long r = 0;
        // The overflow builtins return true when the result did not fit. The wrapped r is then
        // dropped and the sum is done again in doubles: 9223372036854775807 + 1 gives
        // 9223372036854775808.0.
        if (!int_op(*x, *y, &r)) return r;
    }
    return double_op(as_double(a), as_double(b));
}

}  // namespace

// The limit counts bytes, not characters, and a text of exactly 16777216 bytes still passes. The
// test comes before the join, so a refused join leaves the left text as it was.
void check_text_join(const std::string& left, const Value& right) {
    if (!is_text(right)) type_mismatch("+");
    if (left.size() + text_of(right).size() > MAX_TEXT_BYTES) text_too_long();
}

namespace expression_ops {

// Appending in place means a chain such as A$+B$+C$ grows one string instead of copying the text
// so far for each "+". A number on either side of a text is a type error, found by check_text_join
// or by the test after the text branch.
void add_into(Value& left, const Value& right) {
    if (is_text(left)) {
        std::string& joined = std::get<std::string>(left);
        check_text_join(joined, right);
        joined += text_of(right);
        return;
    }
    if (is_text(right)) type_mismatch("+");
    left = arithmetic(
        left, right, [](long long x, long long y, long long* r) { return __builtin_add_overflow(x, y, r); },
        [](double x, double y) { return x + y; });
}

Value subtract(const Value& left, const Value& right) {
    if (is_text(left) || is_text(right)) type_mismatch("-");
    return arithmetic(
        left, right, [](long long x, long long y, long long* r) { return __builtin_sub_overflow(x, y, r); },
        [](double x, double y) { return x - y; });
}

// A count of zero or less gives an empty text, not an error. The empty text must also leave here,
// because the limit test divides by its size.
Value repeat_text(const std::string& text, long long count) {
    if (count <= 0 || text.empty()) return std::string();
    // Dividing the limit avoids a product that could overflow. For a text of 3 bytes the quotient
    // is 5592405, so that count is accepted (16777215 bytes) and 5592406 is refused.
    if (static_cast<unsigned long long>(count) > MAX_TEXT_BYTES / text.size()) text_too_long();
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) out += text;
    return out;
}

// The text may stand on either side, but the count must be held as an integer: a double is a type
// error even when it is whole, and so are two texts.
Value multiply(const Value& left, const Value& right) {
    if (is_text(left) || is_text(right)) {
        if (is_text(left) && std::holds_alternative<long long>(right))
            return repeat_text(text_of(left), std::get<long long>(right));
        if (is_text(right) && std::holds_alternative<long long>(left))
            return repeat_text(text_of(right), std::get<long long>(left));
        type_mismatch("*");
    }
    return arithmetic(
        left, right, [](long long x, long long y, long long* r) { return __builtin_mul_overflow(x, y, r); },
        [](double x, double y) { return x * y; });
}

// The zero test comes first, so a text divided by 0 reports the division by zero and not the type.
// The quotient is a double even for two integers: 6 / 2 gives 3.0.
Value divide(const Value& left, const Value& right) {
    if (is_number(right) && as_double(right) == 0.0) throw ZeroDivisionError(_("Division by zero."));
    if (is_text(left) || is_text(right)) type_mismatch("/");
    return as_double(left) / as_double(right);
}

// Integers with an exponent of zero or more are tried exactly first; other operands, and results
// beyond 64 bits, go through std::pow. Anything to the power 0 is 1 on the exact path, 0 included.
Value power(const Value& base, const Value& exponent) {
    if (is_text(base) || is_text(exponent)) type_mismatch("^");
    const auto* ib = std::get_if<long long>(&base);
    const auto* ie = std::get_if<long long>(&exponent);
    if (ib && ie && *ie >= 0) {
        // Exact by repeated squaring while it fits in 64 bits.
        long long result = 1, b = *ib, e = *ie;
        bool overflow = false;
        // For 3^5 the exponent bits are 101: result becomes 3 and b 9, then b becomes 81 with
        // result unchanged, then result becomes 243 and the loop ends.
        while (e > 0 && !overflow) {
            if (e & 1) overflow = __builtin_mul_overflow(result, b, &result);
            e >>= 1;
            // The base is squared only while exponent bits remain. For 2^32 the last step has b =
            // 4294967296, and one more squaring would overflow and throw away a result that fits.
            if (e > 0 && !overflow) overflow = __builtin_mul_overflow(b, b, &b);
        }
        if (!overflow) return result;
    }
    // After an overflow the partial result is useless, so the power starts again from the original
    // operands.
    const double b = as_double(base), e = as_double(exponent);
    if (b == 0.0 && e < 0.0) throw ZeroDivisionError(_("Zero cannot be raised to a negative power."));
    // std::pow would return NaN here, which would then spread silently through the rest of the
    // expression.
    if (b < 0.0 && std::isfinite(b) && std::isfinite(e) && std::trunc(e) != e)
        throw ValueError(_("A negative number cannot be raised to a fractional power."));
    const double r = std::pow(b, e);
    // An infinite result is an error only when both operands were finite; an infinity that was
    // already in an operand passes through.
    if (std::isinf(r) && std::isfinite(b) && std::isfinite(e)) throw OverflowError(_("Numeric overflow."));
    return r;
}

Value negate(const Value& v) {
    if (is_text(v)) type_mismatch("-");
    if (const auto* i = std::get_if<long long>(&v)) {
        // The smallest 64-bit integer has no positive counterpart, so negating it as an integer
        // would overflow; it becomes the double 9223372036854775808.0 instead.
        if (*i != std::numeric_limits<long long>::min()) return -*i;
        return -static_cast<double>(*i);
    }
    return -std::get<double>(v);
}

// Both sides are converted to integers, and the result goes back to a double, which holds integers
// exactly only up to 2^53. 6 OR 3 gives 7.0.
Value bitwise_or(const Value& a, const Value& b) { return static_cast<double>(to_integer(a) | to_integer(b)); }
// A true relation is -1.0, whose integer form has every bit set, so ANDing it with a value keeps
// that value and ANDing it with 0.0 gives 0.0. This lets the bitwise operators serve as logical
// ones.
Value bitwise_and(const Value& a, const Value& b) { return static_cast<double>(to_integer(a) & to_integer(b)); }

}  // namespace expression_ops

namespace {


// Compares two numbers exactly (integers and doubles mixed).
int compare_numbers(const Value& a, const Value& b, bool& unordered) {
    // A double cannot tell 9007199254740993 from 9007199254740992, so both sides are widened to
    // long double before they are compared. Exactness rests on a long double with at least 64
    // significant bits.
    const long double x = std::holds_alternative<long long>(a) ? static_cast<long double>(std::get<long long>(a))
                                                                : static_cast<long double>(std::get<double>(a));
    const long double y = std::holds_alternative<long long>(b) ? static_cast<long double>(std::get<long long>(b))
                                                                : static_cast<long double>(std::get<double>(b));
    // With a NaN both order tests below are false and the result would look like equality, so the
    // flag must be read before the returned number.
    unordered = std::isnan(x) || std::isnan(y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The last return stands for ">=", so op must already be known to be relational. A NaN is unequal
// to everything, itself included, and no ordering with it holds.
bool relation_holds(int cmp, bool unordered, std::string_view op) {
    if (unordered) return op == "<>";
    if (op == "=") return cmp == 0;
    if (op == "<>") return cmp != 0;
    if (op == "<") return cmp < 0;
    if (op == ">") return cmp > 0;
    if (op == "<=") return cmp <= 0;
    return cmp >= 0;
}

}  // namespace

// A cheap test of the first byte that spares most names the full number reader. A yes proves
// nothing: INDEX passes because of its I, and read_decimal has the last word. Bytes from 0x80 up
// are passed on undecided.
bool may_spell_a_number(std::string_view s) {
    if (s.empty()) return false;
    const char c = s[0];
    return is_ascii_digit(c) || c == '.' || c == '+' || c == '-' || c == 'i' || c == 'I' || c == 'n' ||
           c == 'N' || is_space(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

bool compare_strict(const Value& left, std::string_view op, const Value& right) {
    if (is_number(left) && is_number(right)) {
        bool unordered = false;
        const int cmp = compare_numbers(left, right, unordered);
        return relation_holds(cmp, unordered, op);
    }
    if (is_text(left) && is_text(right)) {
        // std::string compares bytes as unsigned values, and for UTF-8 that order is the code
        // point order.
        const int c = text_of(left).compare(text_of(right));
        return relation_holds(c < 0 ? -1 : (c > 0 ? 1 : 0), false, op);
    }
    // A number and a text can be tested for equality without an error; only the four ordering
    // operators reach the type mismatch.
    if (op == "=") return false;
    if (op == "<>") return true;
    type_mismatch(op);
}

// ---------------------------------------------------------------------------

ExpressionEvaluator::ExpressionEvaluator(TokenSpan tokens, InterpreterContext& interpreter, LocalVars local_vars)
    : tokens_(tokens), interpreter_(interpreter), local_vars_(local_vars) {
    current_token = nullptr;
    pos_ = 0;
    // The evaluator only views the tokens and local variables, so the caller must keep both alive
    // until the evaluation ends.
    current_token = tokens_.empty() ? nullptr : &tokens_[0];
}

// The position stops at the end of the list, so a further call there changes nothing and
// current_token stays null.
void ExpressionEvaluator::next_token() {
    if (pos_ < tokens_.size()) ++pos_;
    current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

// False at the end of the tokens, so loops and tests built on it need no null check of their own.
bool ExpressionEvaluator::lookahead_is(std::string_view text) const {
    return current_token && token_is(*current_token, text);
}

// Both sides are always evaluated, whatever the left one gives, so side effects on the right
// happen too. 1 OR 6 AND 3 takes the AND first, giving 2.0, and then 3.0. A relation outside
// parentheses is left unread for the caller.
Value ExpressionEvaluator::parse_bitwise_or() {
    Value left = parse_bitwise_and();
    while (current_token && word_of(*current_token) == "OR") {
        next_token();
        Value right = parse_bitwise_and();
        left = expression_ops::bitwise_or(left, right);
    }
    return left;
}

// Each operand is a whole sum, so 4 AND 2 + 2 is 4 AND 4, which is 4.0.
Value ExpressionEvaluator::parse_bitwise_and() {
    Value left = parse_expression();
    while (current_token && word_of(*current_token) == "AND") {
        next_token();
        Value right = parse_expression();
        left = expression_ops::bitwise_and(left, right);
    }
    return left;
}

// The loop folds each term into left at once, which makes the operators left-associative: 10 - 4 -
// 3 is 3, not 9.
Value ExpressionEvaluator::parse_expression() {
    Value left = parse_term();
    while (current_token) {
        if (lookahead_is("+")) {
            next_token();
            add_into(left, parse_term());
        } else if (lookahead_is("-")) {
            next_token();
            left = subtract(left, parse_term());
        } else {
            break;
        }
    }
    return left;
}

// Products and quotients share one loop and run in written order: 8 / 4 * 2 is 4.0.
Value ExpressionEvaluator::parse_term() {
    Value left = parse_power();
    while (current_token) {
        if (lookahead_is("*")) {
            next_token();
            left = multiply(left, parse_power());
        } else if (lookahead_is("/")) {
            next_token();
            left = divide(left, parse_power());
        } else {
            break;
        }
    }
    return left;
}

// 2 ^ 3 ^ 2 is 64, since the loop groups from the left. A sign belongs to the factor, so the
// tokens - 2 ^ 2 give 4, and an exponent may carry its own sign.
Value ExpressionEvaluator::parse_power() {
    Value left = parse_factor();
    while (lookahead_is("^")) {
        next_token();
        left = power(left, parse_factor());
    }
    return left;
}

Value ExpressionEvaluator::parse_factor() {
    // Parentheses, signs, arguments and function bodies all nest through this method, so a guard
    // here alone bounds the recursion. The depth lives in the shared state and therefore also
    // counts evaluators started for a function body.
    EvalDepthGuard guard(interpreter_.evaluation_state);
    if (!current_token) throw ValueError(_("Unexpected end of expression."));
    const Token* t = current_token;
    // The token is consumed before it is examined: from here on current_token is what follows it,
    // which is what the tests for "(" below rely on.
    next_token();

    if (t->is_number()) return t->number();
    const std::string_view s = t->text();

    if (s == "-") return negate(parse_factor());
    if (s == "+") return parse_factor();
    // This prefix raises no error of its own: a missing operand or text that is not hexadecimal
    // counts as 0.0. A number token is returned as it stands, and the text FF gives 255.0.
    if (s == "%") {
        if (!current_token) return 0.0;
        const Token* operand = current_token;
        next_token();
        if (operand->is_number()) return operand->number();
        auto hex = read_hexadecimal(operand->text());
        return hex ? as_double(*hex) : 0.0;
    }
    if (s == "(") {
        Value value = parse_bitwise_or();
        // One relation at most is read, so (1<2) gives -1.0, while (1<2<3) meets the second "<"
        // where ")" must stand and fails.
        if (current_token && is_relational_operator(*current_token)) {
            const std::string_view op = current_token->text();
            next_token();
            Value right = parse_bitwise_or();
            value = compare_strict(value, op, right) ? -1.0 : 0.0;
        }
        if (!lookahead_is(")"))
            throw ValueError(_f("Expected ')', found '%s' after parenthesized expression.",
                                current_token ? token_text(*current_token) : std::string("None")));
        next_token();
        return value;
    }
    // Numbers are tried before names, so a text that reads as a number is never looked up as a
    // function or variable.
    if (may_spell_a_number(s))
        if (auto number = read_decimal(s)) return *number;

    // An empty result from parse_builtin is not an error: the name goes on to the steps below, as
    // an array if "(" follows and otherwise as a variable.
    if (const Builtin* builtin = builtin_named(s))
        if (auto v = parse_builtin(t, *builtin)) return std::move(*v);

    // Setting bit 0x20 folds ASCII capitals to small letters. A name that begins with FN but
    // matches no defined function stays an ordinary variable or array name.
    if (s.size() >= 2 && (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'n')
        if (auto v = parse_user_function_call(s)) return std::move(*v);

    if (!s.empty() && s[0] == '"') {
        std::string_view body = s.substr(1);
        // The closing quote is optional, so an unterminated literal runs to the end of its token.
        // A lone quote leaves an empty body, which must not be asked for its last character.
        if (!body.empty() && body.back() == '"') body.remove_suffix(1);
        return std::string(body);
    }
    if (lookahead_is("(")) return parse_array_element(s);
    return read_variable(s);
}

// A function parameter hides a program variable with the same key. The default handed to
// get_or_add depends on the name: an empty text for a string name, 0.0 for the rest.
Value ExpressionEvaluator::read_variable(std::string_view name) {
    std::string key = normalize_var_name(name);
    for (const LocalVar& local : local_vars_)
        if (local.key == key) return local.value;
    return interpreter_.context_scalar_vars().get_or_add(key,
                                                         is_string_var_name(name) ? Value(std::string()) : Value(0.0));
}

Value ExpressionEvaluator::parse_array_element(std::string_view name) {
    next_token();  // the "("
    // Index lists are short; keep them off the heap.
    std::array<long long, 16> inline_indices{};
    std::vector<long long> more_indices;
    std::size_t count = 0;
    auto push = [&](long long index) {
        if (count < inline_indices.size()) {
            inline_indices[count++] = index;
            return;
        }
        // On the seventeenth index the sixteen kept inline are copied over first, so the vector
        // holds the complete list and not just the excess. Later indices find it filled and are
        // only appended.
        if (more_indices.empty()) more_indices.assign(inline_indices.begin(), inline_indices.end());
        more_indices.push_back(index);
        ++count;
    };
    // An empty list and a comma just before the ")" both end the loop without an error, so A(1,)
    // reads the same element as A(1). If the tokens run out, parse_bitwise_or throws, so the loop
    // cannot spin.
    while (!lookahead_is(")")) {
        push(to_integer(parse_bitwise_or()));
        if (lookahead_is(",")) {
            next_token();
            continue;
        }
        if (lookahead_is(")")) break;
        throw ValueError(_("Expected ',' or ')' in array index list."));
    }
    next_token();  // the ")"
    // The span points into this call's local storage and is valid only until the method returns.
    const std::span<const long long> indices =
        more_indices.empty() ? std::span<const long long>(inline_indices.data(), count) : std::span(more_indices);

    const std::string key = normalize_var_name(name);
    return auto_dimensioned_array(interpreter_.context_array_vars(), key, is_string_var_name(name), indices.size())
        .get_value(indices);
}

// A single digit, "$" or bracket in the token rules it out. Upper-casing and normalising after
// "FN" is put in front gives FN AB the same key as FNAB.
std::optional<std::string> fn_key_apart(const Token& next) {
    const auto name = token_string(next);
    if (!name || name->empty()) return std::nullopt;
    // There is no step in the loop header: next_code_point moves p past the character it reads.
    for (std::size_t p = 0; p < name->size();)
        if (!is_letter(next_code_point(*name, p))) return std::nullopt;
    return normalize_fn_name("FN" + to_upper(*name));
}

// The opening "(" lies before from, so depth starts at 0 and the closing one is the first to take
// it below zero. For the tokens X ( 1 ) ) depth goes 1, 0, -1, and the last token is the answer.
std::size_t list_end(TokenSpan tokens, std::size_t from) {
    int depth = 0;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (token_is(tokens[i], "(")) ++depth;
        if (token_is(tokens[i], ")") && --depth < 0) return i;
    }
    return tokens.size();
}

// Returns nothing before any token is consumed, so parse_factor can still read the name as an
// array or variable. Once a function is found, a missing parenthesis is an error.
std::optional<Value> ExpressionEvaluator::parse_user_function_call(std::string_view name) {
    const UserFunctions& functions = interpreter_.context_user_functions();
    const std::string upper = to_upper(name);
    std::string key = normalize_fn_name(upper);
    auto found = functions.end();
    if (upper == "FN" && current_token) {
        // FN AB(3): the name written apart from FN.
        if (std::optional<std::string> joined = fn_key_apart(*current_token)) {
            // The name written apart is consumed only when such a function exists; otherwise the
            // plain key is looked up and the token stays in place.
            if (auto it = functions.find(*joined); it != functions.end()) {
                next_token();
                key = std::move(*joined);
                found = it;
            }
        }
    }
    if (found == functions.end()) found = functions.find(key);
    if (found == functions.end()) return std::nullopt;

    if (!lookahead_is("(")) throw ValueError(_f("Expected '(' after function call '%s'.", key));
    next_token();
    Value argument = parse_bitwise_or();
    if (!lookahead_is(")")) throw ValueError(_f("Expected ')' after argument for function '%s'.", key));
    next_token();
    // The table entry found above is used after the argument has been evaluated, so evaluating an
    // expression must not remove functions from the table.
    return call_user_function(interpreter_, found->second, std::move(argument));
}

// The parameter lives on this stack frame and the evaluation gets a view of it. It is the only
// local the body receives: the parameter of a calling function is not visible inside, though the
// argument was computed with it.
Value call_user_function(InterpreterContext& context, const UserFunction& function, Value argument) {
    const LocalVar parameter{function.param_name, std::move(argument)};
    return context._eval_expr_from_tokens(function.expression_tokens, LocalVars(&parameter, 1));
}

namespace {

// Runs a built-in with a side effect once, even when the expression is
// evaluated a second time (see EvaluationState).
template <typename F>
Value with_effect(InterpreterContext& context, EvaluationState::Effect effect, const Token* site, F&& call) {
    // Outside a retry scope the call simply runs. Inside one, the journal keeps results in order
    // of evaluation, and a pass that starts again at cursor 0 takes them back one by one.
    EvaluationState& state = context.evaluation_state;
    if (state.retry_scopes == 0) return call();
    if (state.cursor < state.journal.size()) {
        const auto& entry = state.journal[state.cursor];
        // Effect and site must both match. The site is compared by address, so a repeated
        // evaluation must use the same token storage.
        if (entry.effect == effect && entry.site == site) {
            ++state.cursor;
            return entry.result;
        }
    }
    Value result = call();
    // Inserting at the cursor, not at the end, keeps the entries still to be replayed behind the
    // new one. If call throws, nothing is recorded and the cursor stays.
    state.journal.insert(state.journal.begin() + static_cast<std::ptrdiff_t>(state.cursor), {effect, site, result});
    ++state.cursor;
    return result;
}

}  // namespace

std::optional<Value> builtin_without_arguments(InterpreterContext& context, const Builtin& builtin, const Token* site) {
    using Effect = EvaluationState::Effect;
    // A built-in with a function in its row needs an argument list; checking this first keeps its
    // rule from being looked at.
    if (builtin.function) return std::nullopt;
    switch (builtin.rule) {
        case BuiltinRule::PI: return 3.141592653589793;
        case BuiltinRule::EU: return 2.718281828459045;
        case BuiltinRule::TIME: return time_text(context.context_local_time());
        case BuiltinRule::DATE: return date_text(context.context_local_time());
        case BuiltinRule::POS: return context.context_print_col();
        case BuiltinRule::YPOS: return context.context_print_row();
        // Reading a key or a timer is journaled because a second call could give another answer;
        // the constants and positions above are simply read again.
        case BuiltinRule::KEY:
            return with_effect(context, Effect::KEY, site, [&] { return Value(context.context_read_key()); });
        case BuiltinRule::TIC:
            return with_effect(context, Effect::TIC, site, [&] { return Value(context.context_tic()); });
        case BuiltinRule::TIF:
            return with_effect(context, Effect::TIF, site, [&] { return Value(context.context_tif()); });
        default: return std::nullopt;
    }
}

std::optional<Value> builtin_by_rule(InterpreterContext& context, const Builtin& builtin, const Token* site,
                                     const BuiltinArgs& call, std::size_t argc) {
    using Effect = EvaluationState::Effect;
    switch (builtin.rule) {
        case BuiltinRule::RND: {
            // argc is the count as written, not the capped one, so surplus arguments are noticed
            // here.
            if (argc != 1)
                throw ValueError(_("Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."));
            double v = 0.0;
            try {
                v = to_number(call.values[0]);
            } catch (const BasicError&) {
                throw ValueError(_("The argument for function RND must be a number (e.g., RND(1))."));
            }
            Value result = with_effect(context, Effect::RND, site, [&] {
                // A zero repeats the last number, or draws a new one when there is none yet. A
                // negative argument reseeds from its value before drawing; a positive one just
                // draws the next number.
                const std::optional<double>& last = context.context_last_rnd_value();
                if (v == 0.0 && last) return Value(*last);
                if (v < 0.0) random_seed(v);
                return Value(random_uniform());
            });
            // Stored outside the journaled call, so a replayed result also becomes the last number
            // and a following RND(0) repeats it.
            context.context_last_rnd_value() = as_double(result);
            return result;
        }
        case BuiltinRule::INP:
        case BuiltinRule::INP_HEX: {
            // Only the low 16 bits select the port: 65537 reads port 1 and -1 reads port 65535.
            const long long port = call.integer(0) & 0xFFFF;
            // The raw byte is journaled and formatted afterwards, so the numeric and the
            // hexadecimal form can share one effect; the site keeps two calls apart.
            const Value byte = with_effect(context, Effect::INP, site,
                                           [&] { return Value(static_cast<long long>(context._inp_port(port))); });
            if (builtin.rule == BuiltinRule::INP) return as_double(byte);
            return hex_digits(std::get<long long>(byte), 2);
        }
        case BuiltinRule::DEC: return hexadecimal_value(call);
        case BuiltinRule::HEX: return hexadecimal_text(call);
        default: break;
    }
    // LGD, DVM, TEC and TEF compute nothing: the name is read as a variable.
    return std::nullopt;
}

std::optional<Value> ExpressionEvaluator::parse_builtin(const Token* site, const Builtin& builtin) {
    const std::string_view name = builtin.name;
    // The names read without an argument list; a "(" after one is not part
    // of it.
    if (auto value = builtin_without_arguments(interpreter_, builtin, site)) return value;

    if (!lookahead_is("("))
        throw ValueError(
            lang::format_message(_("Function %(func)s requires parentheses and arguments (e.g., %(func)s(...))."),
                                 lang::NamedArgs{{"func", std::string(name)}}));
    next_token();

    // Functions read at most three arguments; further ones are evaluated
    // and dropped.
    std::array<Value, 3> args;
    // Counts every argument written, even those that find no place in args. The surplus ones are
    // still evaluated, so their errors and side effects occur.
    std::size_t argc = 0;
    const bool raw_argument =
        !builtin.function && (builtin.rule == BuiltinRule::DEC || builtin.rule == BuiltinRule::HEX);
    // An empty list is accepted here; whether zero arguments will do is decided further on, as RND
    // does.
    if (!lookahead_is(")")) {
        if (raw_argument) {
            // The raw tokens up to the ")" that closes the list, as one expression.
            const std::size_t start = pos_;
            // The position moves past the argument before it is evaluated, because a separate
            // evaluator reads the slice and cannot advance this one. A comma stays inside the
            // slice, so this form has one argument.
            pos_ = list_end(tokens_, start);
            current_token = pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
            // The local variables are passed along so that a function parameter can be used inside
            // the argument.
            args[argc++] = interpreter_._eval_expr_from_tokens(tokens_.subspan(start, pos_ - start), local_vars_);
        } else {
            while (true) {
                Value v = parse_bitwise_or();
                if (argc < args.size()) args[argc] = std::move(v);
                ++argc;
                if (!lookahead_is(",")) break;
                next_token();
            }
        }
    }
    if (!lookahead_is(")"))
        throw ValueError(_f("Expected ')' at the end of the argument list for function '%s'.", name));
    next_token();

    // The count is capped to the values really stored, so a built-in is not told of a fourth
    // argument that args cannot hold. The values are borrowed for this call only.
    const BuiltinArgs call{name, args.data(), std::min(argc, args.size()), interpreter_};
    if (builtin.function) return builtin.function(call);
    // The uncapped count goes along separately because the capped one in call would hide surplus
    // arguments.
    return builtin_by_rule(interpreter_, builtin, site, call, argc);
}

}  // namespace vontra
