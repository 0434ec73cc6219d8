/*
 * Compiles the tokens of an expression into a tree of nodes and evaluates that tree without
 * reading the tokens again. ExpressionCompiler appends nodes and refers to them by index;
 * flatten() then gives numeric subtrees straight-line steps for a small stack of doubles. At run
 * time value() and condition() try the number path first; a false there means "not settled as
 * numbers", and evaluate() or decide() start over on Values and report the errors. What the number
 * path runs must therefore be repeatable, so constructs with effects are kept off it. When
 * compiling yields null, the expression has no tree and stays with the token evaluators.
 */
#include "basic/compiled_expression.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "basic/boolean_evaluator.h"
#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statement_words.h"
#include "basic/token_tables.h"
#include "basic/variables.h"
#include "core/codepoints.h"

namespace vontra {

namespace {

// Why tokens get no compiled form: they do not parse (the evaluators give
// the error when the statement runs), or the tree does not cover them.
struct NotCompiled {
    // True where the tokens break the grammar, false where the tree merely does not cover them.
    // comparison() turns just the first kind into an early failure; the second kind passes through
    // each catch and ends the whole compile.
    bool syntax = false;
    // A condition that fails this way has evaluated nothing but what the
    // arithmetic of the same tokens evaluates first.
    bool early = false;
};

// Deeper than this the evaluators' own depth limit may come into play;
// such tokens keep the token evaluator, which reports it.
constexpr int MAX_COMPILE_DEPTH = 100;

// Nodes keep views of these literals, which live as long as the program, so a node's relation does
// not depend on the text of the token it came from.
constexpr std::array<std::string_view, 6> RELATIONS = {"=", "<>", "<", ">", "<=", ">="};

// Gives back the table's view, not the token's. The result is empty for a token that is no
// relation, so callers test the token with is_relational_operator first.
std::string_view relation_of(const Token& token) {
    const std::string_view s = token.text();
    for (std::string_view r : RELATIONS)
        if (s == r) return r;
    return {};
}

// Whatever matches none of the first five counts as >=, an empty view included, so this must be
// called with one of the six relations.
CompiledExpression::Relation relation_kind(std::string_view r) {
    using R = CompiledExpression::Relation;
    if (r == "=") return R::EQUAL;
    if (r == "<>") return R::UNEQUAL;
    if (r == "<") return R::LESS;
    if (r == ">") return R::GREATER;
    if (r == "<=") return R::LESS_OR_EQUAL;
    return R::GREATER_OR_EQUAL;
}

// x to the power y as the number path gives it; false for the cases
// power() refuses, which are evaluate()'s to report.
bool power_of(double x, double y, double& out) {
    // The square of a whole number up to 2^26 is a whole number below 2^53,
    // which both the product and pow() give exactly; the product costs a
    // tenth of the call.
    if (y == 2.0 && std::fabs(x) <= 67108864.0 && static_cast<double>(static_cast<long long>(x)) == x) {
        // The size test stands before the cast in the condition, so the conversion to long long
        // stays in range; NaN fails that test and goes on to pow().
        out = x * x;
        return true;
    }
    // Zero to a negative power, such as 0 ^ -1, would come out of pow() as an infinity; it is
    // refused, with out left as it was.
    if (x == 0.0 && y < 0.0) return false;
    // A negative base needs a whole exponent: -8 ^ 3 gives -512, while -8 ^ 0.5 has no real result
    // and is refused.
    if (x < 0.0 && std::isfinite(x) && std::isfinite(y) && std::trunc(y) != y) return false;
    const double r = std::pow(x, y);
    // An infinity from two finite operands is an overflow, as in 10 ^ 400. An operand that is
    // itself infinite passes, and its result stands.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return false;
    out = r;
    return true;
}

}  // namespace

using Op = CompiledExpression::Op;
using Node = CompiledExpression::Node;

// Builds a form node by node, following the token evaluators' grammar step
// for step, so that the tree evaluates what they evaluate in their order.
class ExpressionCompiler {
public:
    // Writes straight into the caller's form. After a NotCompiled that form is half built, and the
    // compile functions throw it away.
    explicit ExpressionCompiler(CompiledExpression& form) : form_(form) {}

    // _eval_expr_from_tokens.
    std::uint32_t value(TokenSpan tokens) {
        // Counts this level for as long as the call lasts. negation() and factor() count on the
        // same counter, so brackets, signs, NOT and nested expressions add up together.
        Depth depth(*this);
        // No tokens at all have the value 0, and this is settled before tokens[0] is looked at.
        if (tokens.empty()) return constant(0.0);
        if (std::any_of(tokens.begin(), tokens.end(), has_surrounding_space)) throw NotCompiled{};
        if (tokens.size() == 1) {
            const Token& t = tokens[0];
            if (t.is_number()) return constant(t.number());
            const std::string_view s = t.text();
            // A token with a quote at both ends stays text even when it spells a number: "12"
            // becomes a string constant further down. With the opening quote alone, the same token
            // is read as the number 12 by the lines below.
            const bool quoted_literal = !s.empty() && s.front() == '"' && s.back() == '"';
            if (!quoted_literal) {
                if (auto d = read_decimal(s)) return constant(*d);
                if (s.find('"') != std::string::npos) {
                    std::string unquoted;
                    // Drops each quote, wherever it stands, and tries the rest as a number. If
                    // that fails too, the token goes on through chosen() like a longer expression.
                    for (char c : strip_space(s))
                        if (c != '"') unquoted += c;
                    if (auto d = read_decimal(unquoted)) return constant(*d);
                }
            }
        }
        return chosen(tokens);
    }

    // Each function whose name stands apart after FN in the tokens, read
    // both ways, one function after another: the expression as
    // parse_user_function_call reads it when the function is defined, and
    // when it is not.
    std::uint32_t chosen(TokenSpan tokens) {
        // Takes the first FN whose name has no reading yet, fixes that reading and compiles the
        // same tokens again. The recursion finds the next undecided name; once none is left,
        // parsed() builds the tree. Two such names give four trees below two levels of FN_CHOICE.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::optional<std::string> key = fn_apart_key(tokens, i);
            if (!key || reading_of(*key)) continue;
            // Twice the code for every function: a few at most.
            if (fn_readings_.size() >= MAX_FN_CHOICES) throw NotCompiled{};
            // Takes the choice off again on the way out, also when one of the compiles below
            // throws NotCompiled, so that the readings of the enclosing calls are once more at the
            // back.
            struct Reading {
                std::vector<std::pair<std::string, bool>>& readings;
                ~Reading() { readings.pop_back(); }
            } reading{fn_readings_};
            fn_readings_.push_back({*key, true});
            const std::uint32_t joined = chosen(tokens);
            // The recursion has removed the readings it added, so the last entry is again the one
            // pushed here.
            fn_readings_.back().second = false;
            const std::uint32_t apart = chosen(tokens);
            form_.numeric_ = false;
            // Serves as a holder for the key: the node finds it through first_argument, and
            // evaluate() looks the key up on each run. The depth of 0 is not used for a choice.
            form_.user_calls_.push_back({std::move(*key), 0});
            return add({.op = Op::FN_CHOICE,
                        .a = joined,
                        .b = apart,
                        .first_argument = static_cast<std::uint32_t>(form_.user_calls_.size() - 1)});
        }
        return parsed(tokens);
    }

    // The reading chosen for the function of `key`: true when it is
    // defined; none before chosen() chose.
    const bool* reading_of(const std::string& key) const {
        // The pointer leads into fn_readings_ and is good until that list next changes; fn_apart()
        // reads it at once.
        for (const auto& [chosen_key, joined] : fn_readings_)
            if (chosen_key == key) return &joined;
        return nullptr;
    }

    // FN at `i` with the name of a function apart after it (all letters),
    // as parse_user_function_call tries it: the joined name's key.
    static std::optional<std::string> fn_apart_key(TokenSpan tokens, std::size_t i) {
        const auto fn = token_string(tokens[i]);
        // Exactly the two letters, in either case, with a token after them. A name written
        // together with its FN, such as FNA, is left to user_call().
        if (!fn || fn->size() != 2 || to_upper(*fn) != "FN" || i + 1 >= tokens.size()) return std::nullopt;
        return fn_key_apart(tokens[i + 1]);
    }

    // value() past its one-token forms.
    std::uint32_t parsed(TokenSpan tokens) {
        if (std::any_of(tokens.begin(), tokens.end(), is_relational_operator)) {
            // The arithmetic is compiled first and must succeed: it is the fallback when the
            // condition fails, here or at run time. It stops at the first token it cannot use, so
            // for A = 5 it is just A.
            const std::uint32_t arithmetic = Parser(*this, tokens).whole_arithmetic();
            std::uint32_t condition = 0;
            try {
                // For (A = 5) * 2 the condition splits at the "=", and its left side "(A" does not
                // parse. That failure is early, so the arithmetic alone remains: with A at 5 the
                // brackets give -1 and the whole gives -2. Nodes the failed attempt added stay in
                // the form, but nothing refers to them.
                condition = Parser(*this, tokens).whole_condition();
            } catch (const NotCompiled& failure) {
                // The condition fails before it evaluates anything the
                // arithmetic would not evaluate first: the value is the
                // arithmetic's.
                if (failure.early) return arithmetic;
                throw NotCompiled{failure.syntax};
            }
            // Operand a is tried first as the expression runs, and b takes over when a raises a
            // ValueError.
            return add({.op = Op::CONDITION_OR_ARITHMETIC, .a = condition, .b = arithmetic});
        }
        return Parser(*this, tokens).whole_arithmetic();
    }

    // Does not go through chosen() itself: comparison() compiles its operands with value(), and
    // the readings of FN are chosen there, separately for each operand.
    std::uint32_t condition(TokenSpan tokens) { return Parser(*this, tokens).whole_condition(); }

private:
    // Three names already mean eight compiled readings of the same tokens; a fourth leaves the
    // expression to the token evaluator.
    static constexpr std::size_t MAX_FN_CHOICES = 3;

    class Depth {
    public:
        explicit Depth(ExpressionCompiler& c) : c_(c) {
            // Carries no syntax flag, so no catch on the way recovers from it: the compile ends
            // here.
            if (++c_.depth_ > MAX_COMPILE_DEPTH) throw NotCompiled{};
        }
        ~Depth() { --c_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        ExpressionCompiler& c_;
    };

    // Reads one span from its start with its own position, while nodes, slots and depth belong to
    // the shared compiler. Two parsers over the same tokens, as parsed() uses them, therefore fill
    // one form without disturbing each other's place.
    class Parser {
    public:
        Parser(ExpressionCompiler& c, TokenSpan tokens) : c_(c), tokens_(tokens) {}

        // Does not check that the tokens are used up; whatever follows the longest arithmetic
        // expression is ignored.
        std::uint32_t whole_arithmetic() { return bitwise_or(); }

        // BooleanEvaluator::parse; tokens after the condition are ignored.
        std::uint32_t whole_condition() {
            // Marks that the condition has evaluated nothing so far. primary() takes the mark
            // away, so a failure in a later operand cannot count as early.
            first_primary_ = true;
            return any();
        }

    private:
        const Token* current() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
        void next() {
            if (pos_ < tokens_.size()) ++pos_;
        }
        bool at(std::string_view text) const { return current() && token_is(*current(), text); }
        // Compares the token's word with a word in upper case, so the argument must be given in
        // upper case; at() above compares the text as it is.
        bool at_word(std::string_view upper) const { return current() && word_of(*current()) == upper; }
        [[noreturn]] static void syntax() { throw NotCompiled{true}; }

        // --- Conditions ---
        std::uint32_t any() {
            // OR is looser than AND, and repeated operators group to the left: A OR B OR C becomes
            // ANY(ANY(A, B), C). The nodes keep the operands in source order, which is the order
            // decide() evaluates them in.
            std::uint32_t left = all();
            while (at_word("OR")) {
                next();
                const std::uint32_t right = all();
                left = c_.add({.op = Op::ANY, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t all() {
            std::uint32_t left = negation();
            while (at_word("AND")) {
                next();
                const std::uint32_t right = negation();
                left = c_.add({.op = Op::ALL, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t negation() {
            Depth depth(c_);
            // NOT stands above the comparison, so NOT A = 5 negates the whole of A = 5. A chain of
            // NOTs recurses, which is why this level is counted.
            if (at_word("NOT")) {
                next();
                return c_.add({.op = Op::NOT, .a = negation()});
            }
            return primary();
        }
        std::uint32_t primary() {
            // Read and cleared before anything is parsed, so this operand alone knows that it is
            // the first.
            const bool first = first_primary_;
            first_primary_ = false;
            const std::size_t start = pos_;
            if (at("(")) return group(start, first);
            const std::size_t stop = comparison_end(tokens_, start);
            // An empty operand, as in a condition that starts with OR.
            if (stop == start) fail_early(first);
            pos_ = stop;
            return comparison(tokens_.subspan(start, stop - start), first);
        }
        // BooleanEvaluator::parse_primary on a "(": the group up to the ")"
        // that closes it is a condition of its own when the condition goes
        // on with a logical word or ends there; else it starts a comparison.
        std::uint32_t group(std::size_t start, bool first) {
            const std::optional<std::size_t> closed = group_end(tokens_, start);
            // An unclosed group is read by the token evaluator's own rule.
            if (!closed) throw NotCompiled{};
            const std::size_t end = *closed;
            // The end is one past the closing bracket. In (A = 5) AND B it is 5, the place of AND,
            // so the three tokens from index 1 on are compiled as a condition and parsing goes on
            // at the AND. In (A + 1) * 2 > B a "*" stands there, and the bracket is part of a
            // comparison.
            if (end >= tokens_.size() || is_logical_word(tokens_[end])) {
                pos_ = end;
                // Whatever fails inside the group fails after the arithmetic
                // began to differ: never early.
                try {
                    return Parser(c_, tokens_.subspan(start + 1, end - start - 2)).whole_condition();
                } catch (const NotCompiled& failure) {
                    // Passes on whether it was a syntax failure but drops the early mark, which
                    // the inner parser set for its own first operand.
                    throw NotCompiled{failure.syntax};
                }
            }
            const std::size_t stop = comparison_end(tokens_, end);
            pos_ = stop;
            return comparison(tokens_.subspan(start, stop - start), first);
        }
        // _eval_simple_comparison.
        std::uint32_t comparison(TokenSpan tokens, bool first) {
            // Splits at the first relation, whatever brackets it stands in. The rest, further
            // relations included, is the right operand's own expression: in 3 = 3 = 3 the right
            // side has the value 1, so the whole is false.
            const auto op = std::find_if(tokens.begin(), tokens.end(), is_relational_operator);
            if (op == tokens.end()) return c_.add({.op = Op::TRUTH, .a = c_.value(tokens)});
            const std::size_t i = static_cast<std::size_t>(op - tokens.begin());
            // A relation with nothing before or after it.
            if (i == 0 || i + 1 == tokens.size()) fail_early(first);
            std::uint32_t left = 0;
            try {
                left = c_.value(tokens.first(i));
            } catch (const NotCompiled& failure) {
                // When the left operand does not parse, nothing of this comparison has been
                // evaluated, so the failure can still be early. Tokens that are merely not covered
                // are passed on unchanged.
                if (failure.syntax) fail_early(first);
                throw;
            }
            // Stands outside the try: by the time the right side fails, the left one has been
            // evaluated, so its failure is not an early one.
            const std::uint32_t right = c_.value(tokens.subspan(i + 1));
            const std::string_view relation = relation_of(*op);
            return c_.add({.op = Op::COMPARISON,
                           .relation_kind = relation_kind(relation),
                           .a = left,
                           .b = right,
                           .relation = relation});
        }
        // A failure of the condition that does not parse; early when
        // nothing has been evaluated before it but what the arithmetic of
        // the same tokens evaluates first.
        [[noreturn]] static void fail_early(bool first) { throw NotCompiled{true, first}; }

        // --- Arithmetic (ExpressionEvaluator) ---
        std::uint32_t bitwise_or() {
            // In arithmetic OR and AND combine values bit by bit, unlike the same words in any()
            // and all(). Which nodes they become depends on the entry point, whole_arithmetic() or
            // whole_condition(), not on the tokens.
            std::uint32_t left = bitwise_and();
            while (at_word("OR")) {
                next();
                const std::uint32_t right = bitwise_and();
                left = c_.add({.op = Op::BITWISE_OR, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t bitwise_and() {
            std::uint32_t left = sum();
            while (at_word("AND")) {
                next();
                const std::uint32_t right = sum();
                left = c_.add({.op = Op::BITWISE_AND, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t sum() {
            // Each finished node becomes the left operand of the next, so 10 - 3 - 2 is (10 - 3) -
            // 2, which is 5.
            std::uint32_t left = term();
            while (current()) {
                Op op;
                if (at("+"))
                    op = Op::ADD;
                else if (at("-"))
                    op = Op::SUBTRACT;
                else
                    break;
                next();
                const std::uint32_t right = term();
                left = c_.add({.op = op, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t term() {
            std::uint32_t left = power();
            while (current()) {
                Op op;
                if (at("*"))
                    op = Op::MULTIPLY;
                else if (at("/"))
                    op = Op::DIVIDE;
                else
                    break;
                next();
                const std::uint32_t right = power();
                left = c_.add({.op = op, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t power() {
            // Powers group to the left as well: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64. Signs
            // belong to factor() and bind tighter, so -2 ^ 2 is the square of -2, which is 4.
            std::uint32_t left = factor();
            while (at("^")) {
                next();
                const std::uint32_t right = factor();
                left = c_.add({.op = Op::POWER, .a = left, .b = right});
            }
            return left;
        }
        std::uint32_t factor() {
            Depth depth(c_);
            const Token* t = current();
            if (!t) syntax();
            // The token is consumed before its kind is known; from here on current() is the token
            // after it.
            next();
            if (t->is_number()) return c_.constant(t->number());
            const std::string_view s = t->text();
            if (s == "-") return c_.add({.op = Op::NEGATE, .a = factor()});
            if (s == "+") return factor();
            if (s == "%") {
                const Token* operand = current();
                // A "%" with nothing after it is 0, and so is one whose text read_hexadecimal()
                // refuses. An operand that is already a number keeps its value as it stands.
                if (!operand) return c_.constant(0.0);
                next();
                if (operand->is_number()) return c_.constant(operand->number());
                auto hex = read_hexadecimal(operand->text());
                return c_.constant(hex ? as_double(*hex) : 0.0);
            }
            if (s == "(") {
                std::uint32_t inner = bitwise_or();
                // Brackets inside arithmetic may hold one relation, which gives -1 or 0. A second
                // one finds no ")" where it must stand, so (1 < 2 < 3) is a syntax failure.
                if (current() && is_relational_operator(*current())) {
                    const std::string_view op = relation_of(*current());
                    next();
                    const std::uint32_t right = bitwise_or();
                    inner = c_.add({.op = Op::STRICT_RELATION,
                                    .relation_kind = relation_kind(op),
                                    .a = inner,
                                    .b = right,
                                    .relation = op});
                }
                if (!at(")")) syntax();
                next();
                return inner;
            }
            // The order of these tests decides what a name is: number, built-in, name starting
            // with FN, string literal, array element, and last a plain variable. Moving one of
            // them changes the meaning of existing programs.
            if (may_spell_a_number(s))
                if (auto number = read_decimal(s)) return c_.constant(*number);
            if (const Builtin* builtin = builtin_named(s)) return call(*builtin, t);
            if (s.size() >= 2 && (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'n') return user_call(s);
            if (!s.empty() && s[0] == '"') {
                std::string_view body = s.substr(1);
                // The closing quote is optional, and a lone quote gives an empty string. The size
                // is tested on what is left after the opening quote, so one quote is not taken for
                // both.
                if (!body.empty() && body.back() == '"') body.remove_suffix(1);
                c_.form_.numeric_ = false;
                return c_.constant(std::string(body));
            }
            if (at("(")) return array_element(s);
            return c_.add({.op = Op::VARIABLE, .a = c_.slot(s)});
        }
        std::uint32_t rule_call(const Builtin& builtin, const Token* site) {
            // The built-in and the token of its call go in as addresses, and evaluate() hands them
            // on when the call runs.
            c_.form_.rule_calls_.push_back({&builtin, site});
            return static_cast<std::uint32_t>(c_.form_.rule_calls_.size() - 1);
        }
        std::uint32_t call(const Builtin& builtin, const Token* site) {
            if (!builtin.function) {
                switch (builtin.rule) {
                    // A fixed value becomes a constant node, so it can take part in straight-line
                    // code.
                    case BuiltinRule::PI: return c_.constant(3.141592653589793);
                    case BuiltinRule::EU: return c_.constant(2.718281828459045);
                    case BuiltinRule::KEY:
                    case BuiltinRule::TIC:
                    case BuiltinRule::TIF:
                    case BuiltinRule::TIME:
                    case BuiltinRule::DATE:
                    case BuiltinRule::POS:
                    case BuiltinRule::YPOS:
                        // Read by the Value path alone, so that nothing runs
                        // twice.
                        c_.form_.numeric_ = false;
                        return c_.add({.op = Op::RULE_VALUE, .a = rule_call(builtin, site), .name = builtin.name});
                    case BuiltinRule::RND:
                    case BuiltinRule::INP:
                    case BuiltinRule::INP_HEX:
                        // As above.
                        c_.form_.numeric_ = false;
                        break;
                    case BuiltinRule::DEC:
                    case BuiltinRule::HEX: return raw_call(builtin, site);
                    // The names that compute nothing are read again as
                    // variables.
                    default: throw NotCompiled{};
                }
            }
            if (!at("(")) syntax();
            next();
            // Collected here first and put into the form in one piece afterwards. A nested call
            // stores its own list while these arguments are parsed, and would otherwise land in
            // the middle of this one.
            std::vector<std::uint32_t> arguments;
            if (!at(")")) {
                while (true) {
                    // An argument is arithmetic without a bare relation: after the A of A = 1
                    // neither "," nor ")" follows, and the list fails to parse.
                    arguments.push_back(bitwise_or());
                    if (!at(",")) break;
                    next();
                }
            }
            if (!at(")")) syntax();
            next();
            // A name ending in $ stands for text, so the number path could not finish and is not
            // tried.
            if (builtin.name.ends_with('$')) c_.form_.numeric_ = false;
            // Rows and rules with an argument list differ in what a means: a rule's node carries
            // the index of its rule call, a row's node carries its function and leaves a at 0.
            Node node{.op = builtin.function ? Op::CALL : Op::RULE_CALL,
                      .a = builtin.function ? 0 : rule_call(builtin, site),
                      .function = builtin.function,
                      .numeric = builtin.numeric,
                      .name = builtin.name};
            c_.arguments(node, arguments);
            return c_.add(std::move(node));
        }
        // DEC and HEX$: the raw tokens up to the ")" that closes the list
        // are one expression of their own.
        std::uint32_t raw_call(const Builtin& builtin, const Token* site) {
            if (!at("(")) syntax();
            next();
            std::vector<std::uint32_t> arguments;
            if (!at(")")) {
                const std::size_t start = pos_;
                // Moves past the argument without parsing it here; value() then gets the whole
                // stretch, so relations are allowed in it, unlike in the arguments of call().
                pos_ = list_end(tokens_, start);
                // Unclosed: the token evaluator reads the rest, then fails.
                if (!current()) throw NotCompiled{};
                arguments.push_back(c_.value(tokens_.subspan(start, pos_ - start)));
            }
            next();  // the ")"
            c_.form_.numeric_ = false;
            Node node{.op = Op::RULE_CALL, .a = rule_call(builtin, site), .name = builtin.name};
            c_.arguments(node, arguments);
            return c_.add(std::move(node));
        }
        // ExpressionEvaluator::parse_user_function_call for a name written
        // with its FN and one argument in parentheses: the function when
        // one of the name is defined as the call runs, else the array
        // element, which the same tokens spell.
        std::uint32_t user_call(std::string_view name) {
            const std::string upper = to_upper(name);
            if (upper == "FN") return fn_apart(name);
            // No argument list: read by the token evaluator's own rules.
            if (!at("(")) throw NotCompiled{};
            // Compiled as an array element first, which also parses the argument. The call then
            // borrows that argument's node as its operand b, and a run evaluates it through one of
            // the two readings, not both.
            const std::uint32_t element = array_element(name);
            if (c_.form_.nodes_[element].argument_count != 1) throw NotCompiled{};
            // Records how deep the call stands in the expression; evaluate() adds this to the
            // running depth while the function's body is read.
            c_.form_.user_calls_.push_back({normalize_fn_name(upper), c_.depth_});
            // Read by the Value path alone: the body may read a key, a port
            // or a random number, which must not run twice.
            c_.form_.numeric_ = false;
            // Here first_argument is the index of the array element's node, not a place in the
            // argument list. evaluate() goes there when no function of the name is defined.
            return c_.add({.op = Op::USER_CALL,
                           .a = static_cast<std::uint32_t>(c_.form_.user_calls_.size() - 1),
                           .b = c_.form_.arguments_[c_.form_.nodes_[element].first_argument],
                           .first_argument = element});
        }
        // FN with the name apart, in the reading chosen() made: the call of
        // the joined name, or the variable FN with the name left unread.
        std::uint32_t fn_apart(std::string_view fn) {
            // factor() has already moved past FN, so the FN is one token back.
            const std::optional<std::string> key = fn_apart_key(tokens_, pos_ - 1);
            const bool* joined = key ? c_.reading_of(*key) : nullptr;
            if (!joined) throw NotCompiled{};
            // The name and what follows it stay unread. At the top level the arithmetic simply
            // ends here; within brackets the missing ")" makes the compile fail.
            if (!*joined) return c_.add({.op = Op::VARIABLE, .a = c_.slot(fn)});
            next();  // the name
            // Without its argument in parentheses the call fails as it runs.
            if (!at("(")) throw NotCompiled{};
            next();
            const std::uint32_t argument = bitwise_or();
            if (!at(")")) throw NotCompiled{};
            next();
            c_.form_.user_calls_.push_back({*key, c_.depth_});
            c_.form_.numeric_ = false;
            // The function is defined in this reading: the element read when
            // it is not is never reached.
            return c_.add({.op = Op::USER_CALL,
                           .a = static_cast<std::uint32_t>(c_.form_.user_calls_.size() - 1),
                           .b = argument,
                           .first_argument = c_.constant(0.0)});
        }
        std::uint32_t array_element(std::string_view name) {
            next();  // the "("
            std::vector<std::uint32_t> indices;
            // An empty list gives no indices, and a comma right before the ")" is accepted: A(1,)
            // has one index. Running out of tokens ends in factor(), which throws, so the loop
            // cannot go on for ever.
            while (!at(")")) {
                indices.push_back(bitwise_or());
                if (at(",")) {
                    next();
                    continue;
                }
                if (at(")")) break;
                syntax();
            }
            next();  // the ")"
            Node node{.op = Op::ARRAY_ELEMENT, .a = c_.slot(name)};
            c_.arguments(node, indices);
            return c_.add(std::move(node));
        }

        ExpressionCompiler& c_;
        TokenSpan tokens_;
        std::size_t pos_ = 0;
        bool first_primary_ = false;
    };

    // Callers keep the returned index, not a reference, since the next push_back may move the
    // nodes. Operands are added before the node that uses them.
    std::uint32_t add(Node node) {
        form_.nodes_.push_back(std::move(node));
        return static_cast<std::uint32_t>(form_.nodes_.size() - 1);
    }
    std::uint32_t constant(Value v) { return add({.op = Op::CONSTANT, .constant = std::move(v)}); }
    void arguments(Node& node, const std::vector<std::uint32_t>& list) {
        // The list must go in as one contiguous run: a node remembers just its start and its
        // length.
        node.first_argument = static_cast<std::uint32_t>(form_.arguments_.size());
        node.argument_count = static_cast<std::uint32_t>(list.size());
        form_.arguments_.insert(form_.arguments_.end(), list.begin(), list.end());
    }
    std::uint32_t slot(std::string_view name) {
        std::string key = normalize_var_name(name);
        const bool is_string = is_string_var_name(name);
        if (is_string) form_.numeric_ = false;
        // One slot for each pair of key and kind, so repeated uses of a variable share what is
        // remembered about its place. A scalar and an array of the same name share a slot too,
        // which has separate fields for the two.
        for (std::size_t i = 0; i < form_.slots_.size(); ++i)
            if (form_.slots_[i].key == key && form_.slots_[i].is_string == is_string)
                return static_cast<std::uint32_t>(i);
        form_.slots_.push_back({std::move(key), is_string});
        return static_cast<std::uint32_t>(form_.slots_.size() - 1);
    }

    CompiledExpression& form_;
    int depth_ = 0;
    // The functions chosen() reads both ways, with the reading now made.
    std::vector<std::pair<std::string, bool>> fn_readings_;
};

std::unique_ptr<const CompiledExpression> CompiledExpression::compile_value(TokenSpan tokens) {
    auto form = std::make_unique<CompiledExpression>();
    try {
        form->root_ = ExpressionCompiler(*form).value(tokens);
    } catch (const NotCompiled&) {
        return nullptr;
    }
    // Needs the finished tree and root_, so it runs last. It adds steps and marks nodes but does
    // not change what the tree means.
    form->flatten();
    return form;
}

std::unique_ptr<const CompiledExpression> CompiledExpression::compile_condition(TokenSpan tokens) {
    auto form = std::make_unique<CompiledExpression>();
    try {
        form->root_ = ExpressionCompiler(*form).condition(tokens);
    } catch (const NotCompiled&) {
        return nullptr;
    }
    form->flatten();
    return form;
}

// ---------------------------------------------------------------------------

void CompiledExpression::flatten() {
    // Once something in the expression has ruled out the number path, no steps are made for any
    // part of it.
    if (numeric_) give_codes(root_);
}

// Gives straight-line code to the nodes number() is asked for from outside
// a flat subtree: the node itself when it can have one, else the operands
// number() or decide() evaluate as numbers.
void CompiledExpression::give_codes(std::uint32_t index) {
    const auto begin = static_cast<std::uint32_t>(steps_.size());
    std::size_t max_depth = 0;
    // On success the steps of the whole subtree stand in postfix order from begin on: A + B gives
    // A, B, ADD. No operand then needs code of its own.
    if (flatten_node(index, 0, max_depth)) {
        Node& node = nodes_[index];
        node.flat_begin = begin;
        node.flat_end = static_cast<std::uint32_t>(steps_.size());
        const Step* step = steps_.data() + begin;
        // These three operations have a result for any two doubles. Division and power can refuse
        // their operands, so they get a shape of their own.
        const auto joins = [](Op op) { return op == Op::ADD || op == Op::SUBTRACT || op == Op::MULTIPLY; };
        if (node.flat_end - begin == 1)
            node.shape = Shape::LEAF;
        else if (node.flat_end - begin == 3 && is_leaf(step[0]) && is_leaf(step[1]) && joins(step[2].op))
            node.shape = Shape::LEAVES_JOINED;
        else if (node.flat_end - begin == 3 && is_leaf(step[0]) && is_leaf(step[1]) &&
                 (step[2].op == Op::DIVIDE || step[2].op == Op::POWER))
            node.shape = Shape::LEAVES_OTHER;
        else if (node.flat_end - begin == 2 && is_leaf(step[0]) && step[1].op == Op::CALL && nodes_[step[1].node].numeric)
            node.shape = Shape::LEAF_CALLED;
        else
            node.shape = Shape::CODE;
        return;
    }
    // A failed attempt may have left some steps behind; they are cut off before the operands try
    // for themselves.
    steps_.resize(begin);
    const Node node = nodes_[index];
    switch (node.op) {
        case Op::NEGATE:
        case Op::NOT:
        case Op::TRUTH: give_codes(node.a); break;
        case Op::ADD:
        case Op::SUBTRACT:
        case Op::MULTIPLY:
        case Op::DIVIDE:
        case Op::POWER:
        case Op::STRICT_RELATION:
        case Op::ANY:
        case Op::ALL:
        case Op::COMPARISON:
            give_codes(node.a);
            give_codes(node.b);
            break;
        // Reached when the subtree is too deep for the stack, has more than 16 indices or contains
        // something without a step. Each argument can still get code of its own.
        case Op::ARRAY_ELEMENT:
        case Op::CALL:
            for (std::uint32_t i = 0; i < node.argument_count; ++i) give_codes(arguments_[node.first_argument + i]);
            break;
        default: break;
    }
}

bool CompiledExpression::flatten_node(std::uint32_t index, std::size_t depth, std::size_t& max_depth) {
    // The depth is the number of values already on the stack when this node starts, and its result
    // lands at that position. The test covers a call without arguments as well, which still pushes
    // one value. It is what keeps run_flat() within its fixed array.
    if (depth + 1 > MAX_FLAT_DEPTH) return false;
    max_depth = std::max(max_depth, depth + 1);
    const Node& node = nodes_[index];
    const auto emit = [&](Op op) {
        steps_.push_back({.op = op, .relation_kind = node.relation_kind, .node = index});
        return true;
    };
    const auto binary = [&](Op op) {
        // The left result stays on the stack while the right operand runs, hence depth + 1 there.
        // A + B * C needs three places, while A + B + C needs two, because the first sum has
        // already shrunk to one value.
        return flatten_node(node.a, depth, max_depth) && flatten_node(node.b, depth + 1, max_depth) && emit(op);
    };
    switch (node.op) {
        case Op::CONSTANT: {
            const double* d = std::get_if<double>(&node.constant);
            if (!d) return false;
            steps_.push_back({.op = Op::CONSTANT, .node = index, .constant = *d});
            return true;
        }
        case Op::VARIABLE:
            // Here the step's node field holds the index of the slot, not of the node as in the
            // other steps; run_flat() reads it that way.
            steps_.push_back({.op = Op::VARIABLE, .node = node.a});
            return true;
        case Op::NEGATE: return flatten_node(node.a, depth, max_depth) && emit(Op::NEGATE);
        case Op::ADD: return binary(Op::ADD);
        case Op::SUBTRACT: return binary(Op::SUBTRACT);
        case Op::MULTIPLY: return binary(Op::MULTIPLY);
        case Op::DIVIDE: return binary(Op::DIVIDE);
        case Op::POWER: return binary(Op::POWER);
        case Op::STRICT_RELATION: return binary(Op::STRICT_RELATION);
        case Op::ARRAY_ELEMENT:
            // The same limit as the fixed index array in run_flat_lookup().
            if (node.argument_count > 16) return false;
            for (std::uint32_t i = 0; i < node.argument_count; ++i) {
                if (!flatten_node(arguments_[node.first_argument + i], depth + i, max_depth)) return false;
                // Truncates and checks each index as soon as it is on the stack, so ARRAY_ELEMENT
                // can convert all of them without a further test.
                steps_.push_back({.op = Op::INDEX, .node = index});
            }
            return emit(Op::ARRAY_ELEMENT);
        case Op::CALL:
            for (std::uint32_t i = 0; i < node.argument_count; ++i)
                if (!flatten_node(arguments_[node.first_argument + i], depth + i, max_depth)) return false;
            return emit(Op::CALL);
        default: return false;
    }
}

bool CompiledExpression::run_code(const Node& node, Frame& frame, double& out) const {
    if (node.shape == Shape::LEAVES_OTHER) {
        // Two operands divided or raised, as the straight-line code does it.
        const Step* step = steps_.data() + node.flat_begin;
        double x = 0.0, y = 0.0;
        if (!leaf(step[0], frame, x) || !leaf(step[1], frame, y)) return false;
        if (step[2].op == Op::DIVIDE) {
            // Comparing with 0.0 catches a negative zero too.
            if (y == 0.0) return false;  // evaluate()'s to report
            out = x / y;
            return true;
        }
        return power_of(x, y, out);
    }
    if (node.shape == Shape::LEAF_CALLED) {
        // A function of one number of an operand; outside the function's
        // domain the code runs the function's row, which reports.
        const Step* step = steps_.data() + node.flat_begin;
        double x = 0.0;
        if (!leaf(step[0], frame, x)) return false;
        if (nodes_[step[1].node].numeric(x, out)) return true;
    }
    return run_flat(node.flat_begin, node.flat_end, frame, out);
}

bool CompiledExpression::run_flat(std::uint32_t begin, std::uint32_t end, Frame& frame, double& out) const {
    // For A + B * 2 with A at 1 and B at 3 the stack goes 1, then 1 3, then 1 3 2, then 1 6, then
    // 7. A false at any step drops all of it, which is harmless because nothing outside has to be
    // undone.
    double stack[MAX_FLAT_DEPTH];
    std::size_t top = 0;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Step& step = steps_[i];
        switch (step.op) {
            case Op::CONSTANT: stack[top++] = step.constant; break;
            case Op::VARIABLE: {
                // The variable's kind is looked at on each run; a value that is no double sends
                // the whole expression to evaluate().
                const double* d = std::get_if<double>(&variable(slots_[step.node], frame));
                if (!d) return false;
                stack[top++] = *d;
                break;
            }
            case Op::NEGATE: stack[top - 1] = -stack[top - 1]; break;
            case Op::ADD:
                --top;
                stack[top - 1] = stack[top - 1] + stack[top];
                break;
            case Op::SUBTRACT:
                --top;
                stack[top - 1] = stack[top - 1] - stack[top];
                break;
            case Op::MULTIPLY:
                --top;
                stack[top - 1] = stack[top - 1] * stack[top];
                break;
            case Op::DIVIDE:
                --top;
                // Division by zero is evaluate()'s to report.
                if (stack[top] == 0.0) return false;
                stack[top - 1] = stack[top - 1] / stack[top];
                break;
            case Op::POWER:
                --top;
                // The result goes into the place the base came from. That works because power_of()
                // takes both operands by value.
                if (!power_of(stack[top - 1], stack[top], stack[top - 1])) return false;
                break;
            case Op::STRICT_RELATION:
                --top;
                stack[top - 1] = relation_holds(step.relation_kind, stack[top - 1], stack[top]) ? -1.0 : 0.0;
                break;
            case Op::INDEX: {
                // Indices that do not convert are evaluate()'s to report.
                const double t = std::trunc(stack[top - 1]);
                // The bounds are 2^63 and -2^63: the upper one does not fit a long long, the lower
                // one does. Written as a negated test it refuses NaN too, and a cast outside this
                // range would be undefined.
                if (!(t < 9223372036854775808.0 && t >= -9223372036854775808.0)) return false;
                stack[top - 1] = t;
                break;
            }
            case Op::ARRAY_ELEMENT:
            case Op::CALL:
                if (!run_flat_lookup(step, stack, top, frame)) return false;
                break;
            default: return false;  // never in straight-line code
        }
    }
    // Each subtree leaves exactly one value, so the result is at the bottom.
    out = stack[0];
    return true;
}

bool CompiledExpression::numeric_element(const Node& node, std::span<const long long> indices, Frame& frame,
                                         double& out) const {
    const Slot& slot = slots_[node.a];
    // The lookup is given the variables' epoch, so what the slot remembers of the array can be
    // checked against it.
    BasicArray& array = slot.array.find(frame.context.context_array_vars(), frame.variables.epoch(), slot.key,
                                        slot.is_string, indices.size());
    const Value* element = array.element_if_in_range(indices);
    // Indices for which there is no element in range go to get_value(), the same call evaluate()
    // makes, so both paths treat them alike.
    const double* d = std::get_if<double>(element ? element : &array.get_value(indices));
    if (!d) return false;
    out = *d;
    return true;
}

bool CompiledExpression::run_flat_lookup(const Step& step, double* stack, std::size_t& top, Frame& frame) const {
    const Node& node = nodes_[step.node];
    const std::size_t count = node.argument_count;
    // Steps back over the operands: stack[top] is now the first of them, and the result will
    // overwrite it.
    top -= count;
    if (step.op == Op::ARRAY_ELEMENT) {
        std::array<long long, 16> indices{};
        for (std::size_t k = 0; k < count; ++k) indices[k] = static_cast<long long>(stack[top + k]);
        if (!numeric_element(node, std::span<const long long>(indices.data(), count), frame, stack[top])) return false;
        ++top;
        return true;
    }
    double result = 0.0;
    // Taken for exactly one argument. Where the numeric form declines, the row's function below
    // gets the same argument and gives the result or the error.
    if (node.numeric && count == 1 && node.numeric(stack[top], result)) {
        stack[top++] = result;
        return true;
    }
    std::array<Value, 3> args;
    // A row is handed three values at most. Arguments beyond that have been computed and are
    // dropped here, as in evaluate().
    for (std::size_t k = 0; k < count && k < args.size(); ++k) args[k] = stack[top + k];
    const BuiltinArgs call{node.name, args.data(), std::min(count, args.size()), frame.context};
    const Value value = node.function(call);
    const double* d = std::get_if<double>(&value);
    // A result that is no number makes evaluate() call the function a second time, so a row must
    // give the same answer again. Built-ins with effects are rules, not rows, and do not come this
    // way.
    if (!d) return false;
    stack[top++] = *d;
    return true;
}

// ---------------------------------------------------------------------------

Value CompiledExpression::value(InterpreterContext& context) const {
    Frame frame{context, context.context_scalar_vars()};
    double plain = 0.0;
    // A plain double is returned without building Values on the way. On false, evaluate() begins
    // again at the root and keeps nothing of the attempt.
    if (numeric_ && number_of(root_, frame, plain)) return plain;
    return evaluate(root_, frame);
}


bool CompiledExpression::condition(InterpreterContext& context) const {
    Frame frame{context, context.context_scalar_vars()};
    // The commonest condition, one comparison of two numbers, without the walk.
    bool holds = false;
    // The return value tells whether two numbers were compared, and holds carries the answer; a
    // false return does not mean that the condition is false.
    if (compare_numbers(nodes_[root_], frame, holds)) return holds;
    return decide(root_, frame);
}

const Value& CompiledExpression::refresh(const Slot& slot, Frame& frame) const {
    // Looks the variable up by key and remembers where it is. The default passed along is empty
    // text or 0, by the kind of name. The epoch is read after place(), so it belongs to the
    // pointer just stored.
    slot.place = &frame.variables.place(slot.key, slot.is_string ? Value(std::string()) : Value(0.0));
    slot.epoch = frame.variables.epoch();
    return *slot.place;
}

Value CompiledExpression::evaluate(std::uint32_t index, Frame& frame) const {
    using namespace expression_ops;
    const Node& node = nodes_[index];
    switch (node.op) {
        case Op::CONSTANT: return node.constant;
        case Op::VARIABLE: return variable(slots_[node.a], frame);
        case Op::NEGATE: return negate(evaluate(node.a, frame));
        case Op::ADD: {
            // The left operand is evaluated in a statement of its own, here and in the operations
            // below. C++ does not fix the order in which the arguments of one call are evaluated,
            // and reads with effects and errors must come from left to right.
            Value left = evaluate(node.a, frame);
            add_into(left, evaluate(node.b, frame));
            return left;
        }
        case Op::SUBTRACT: {
            Value left = evaluate(node.a, frame);
            return subtract(left, evaluate(node.b, frame));
        }
        case Op::MULTIPLY: {
            Value left = evaluate(node.a, frame);
            return multiply(left, evaluate(node.b, frame));
        }
        case Op::DIVIDE: {
            Value left = evaluate(node.a, frame);
            return divide(left, evaluate(node.b, frame));
        }
        case Op::POWER: {
            Value left = evaluate(node.a, frame);
            return power(left, evaluate(node.b, frame));
        }
        case Op::BITWISE_AND: {
            Value left = evaluate(node.a, frame);
            return bitwise_and(left, evaluate(node.b, frame));
        }
        case Op::BITWISE_OR: {
            Value left = evaluate(node.a, frame);
            return bitwise_or(left, evaluate(node.b, frame));
        }
        case Op::STRICT_RELATION: {
            Value left = evaluate(node.a, frame);
            // A relation in brackets gives -1 for true, the value with all bits set as an integer,
            // while a condition used as a value gives 1.
            return compare_strict(left, node.relation, evaluate(node.b, frame)) ? -1.0 : 0.0;
        }
        case Op::ARRAY_ELEMENT: {
            std::array<long long, 16> inline_indices{};
            std::vector<long long> more_indices;
            const std::size_t count = node.argument_count;
            long long* indices = inline_indices.data();
            // Up to 16 indices need no allocation. More than that are legal too, but are handled
            // in this path alone.
            if (count > inline_indices.size()) {
                more_indices.resize(count);
                indices = more_indices.data();
            }
            for (std::size_t i = 0; i < count; ++i)
                indices[i] = to_integer(evaluate(arguments_[node.first_argument + i], frame));
            const Slot& slot = slots_[node.a];
            return auto_dimensioned_array(frame.context.context_array_vars(), slot.key, slot.is_string, count)
                .get_value(std::span<const long long>(indices, count));
        }
        case Op::CALL:
        case Op::RULE_CALL: {
            std::array<Value, 3> args;
            const std::size_t count = node.argument_count;
            for (std::size_t i = 0; i < count; ++i) {
                Value v = evaluate(arguments_[node.first_argument + i], frame);
                // Arguments past the third are still evaluated, for their errors and effects, and
                // then dropped.
                if (i < args.size()) args[i] = std::move(v);
            }
            const BuiltinArgs call{node.name, args.data(), std::min(count, args.size()), frame.context};
            if (node.op == Op::RULE_CALL) {
                const RuleCall& rule = rule_calls_[node.a];
                // The rule also gets the full argument count, which call.count does not show above
                // three.
                return *builtin_by_rule(frame.context, *rule.builtin, rule.site, call, count);
            }
            return node.function(call);
        }
        case Op::FN_CHOICE:
            // Decided anew on each run, so defining the function later switches the reading
            // without a new compile.
            return evaluate(frame.context.context_user_functions().contains(user_calls_[node.first_argument].key)
                                ? node.a
                                : node.b,
                            frame);
        case Op::USER_CALL: {
            const UserCall& user = user_calls_[node.a];
            const UserFunctions& functions = frame.context.context_user_functions();
            const auto found = functions.find(user.key);
            if (found == functions.end()) return evaluate(node.first_argument, frame);
            // Evaluated before the depth is raised, since the argument belongs to the caller's
            // expression and not to the function's body.
            Value argument = evaluate(node.b, frame);
            // The body is read by the token evaluators, nested as deeply as
            // they would be here.
            struct Nesting {
                EvaluationState& state;
                int depth;
                // Takes back exactly what was added, also when the body throws, so that an error
                // caught further up does not leave the depth raised.
                ~Nesting() { state.depth -= depth; }
            } nesting{frame.context.evaluation_state, user.depth};
            nesting.state.depth += user.depth;
            return call_user_function(frame.context, found->second, std::move(argument));
        }
        case Op::RULE_VALUE: {
            const RuleCall& rule = rule_calls_[node.a];
            return *builtin_without_arguments(frame.context, *rule.builtin, rule.site);
        }
        case Op::CONDITION_OR_ARITHMETIC: {
            // As _eval_expr_from_tokens: the arithmetic gets the results of
            // the effects the condition ran.
            EvaluationState& state = frame.context.evaluation_state;
            const RetryScope scope(state);
            // The position in the journal before the condition runs. After a ValueError the cursor
            // returns here, and the arithmetic reads the recorded results instead of asking for a
            // second key or random number. Errors of other types are not caught.
            const std::size_t mark = state.cursor;
            try {
                return decide(node.a, frame) ? 1.0 : 0.0;
            } catch (const ValueError&) {
                state.cursor = mark;
            }
            return evaluate(node.b, frame);
        }
        // Takes the logical operations, comparisons and TRUTH. decide() sends what it does not
        // know back to evaluate(), so a new operation must be handled in one of the two, or they
        // would call each other without end.
        default: return decide(index, frame) ? 1.0 : 0.0;
    }
}

bool CompiledExpression::decide(std::uint32_t index, Frame& frame) const {
    const Node& node = nodes_[index];
    switch (node.op) {
        case Op::ANY: {
            // Both sides are evaluated before they are combined, without a shortcut: the right
            // side's effects and errors occur even when the left side has settled the answer. The
            // same holds for ALL.
            const bool left = decide(node.a, frame);
            const bool right = decide(node.b, frame);
            return left || right;
        }
        case Op::ALL: {
            const bool left = decide(node.a, frame);
            const bool right = decide(node.b, frame);
            return left && right;
        }
        case Op::NOT: return !decide(node.a, frame);
        case Op::COMPARISON: {
            bool holds = false;
            if (compare_numbers(node, frame, holds)) return holds;
            // Reached when the two sides did not compare as numbers, for example with text on one
            // side. Two statements keep the left side first.
            Value left = evaluate(node.a, frame);
            Value right = evaluate(node.b, frame);
            return compare_loose(std::move(left), node.relation, std::move(right));
        }
        case Op::TRUTH: {
            double x = 0.0;
            // Any number but zero is true, and NaN counts as true as well.
            if (numeric_ && number_of(node.a, frame, x)) return x != 0.0 || std::isnan(x);
            return truth(evaluate(node.a, frame));
        }
        default: return truth(evaluate(index, frame));
    }
}

bool CompiledExpression::number(std::uint32_t index, Frame& frame, double& out) const {
    // Walks the tree for nodes without steps, under the same rules as run_flat(): a false leaves
    // the work to evaluate(), and out has a meaning only after a true.
    const Node& node = nodes_[index];
    double x = 0.0, y = 0.0;
    switch (node.op) {
        case Op::CONSTANT: {
            const double* d = std::get_if<double>(&node.constant);
            if (!d) return false;
            out = *d;
            return true;
        }
        case Op::VARIABLE: {
            const double* d = std::get_if<double>(&variable(slots_[node.a], frame));
            if (!d) return false;
            out = *d;
            return true;
        }
        case Op::NEGATE:
            if (!number_of(node.a, frame, x)) return false;
            out = -x;
            return true;
        case Op::ADD:
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y)) return false;
            out = x + y;
            return true;
        case Op::SUBTRACT:
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y)) return false;
            out = x - y;
            return true;
        case Op::MULTIPLY:
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y)) return false;
            out = x * y;
            return true;
        case Op::DIVIDE:
            // Division by zero is evaluate()'s to report.
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y) || y == 0.0) return false;
            out = x / y;
            return true;
        case Op::POWER:
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y)) return false;
            return power_of(x, y, out);
        case Op::STRICT_RELATION:
            if (!number_of(node.a, frame, x) || !number_of(node.b, frame, y)) return false;
            out = relation_holds(node.relation_kind, x, y) ? -1.0 : 0.0;
            return true;
        case Op::ARRAY_ELEMENT: {
            std::array<long long, 16> indices{};
            const std::size_t count = node.argument_count;
            if (count > indices.size()) return false;
            for (std::size_t i = 0; i < count; ++i) {
                if (!number_of(arguments_[node.first_argument + i], frame, x)) return false;
                // Indices that do not convert are evaluate()'s to report.
                const double t = std::trunc(x);
                // The same bounds as in the INDEX step, and NaN is refused here too; the cast
                // below relies on this test.
                if (!(t < 9223372036854775808.0 && t >= -9223372036854775808.0)) return false;
                indices[i] = static_cast<long long>(t);
            }
            return numeric_element(node, std::span<const long long>(indices.data(), count), frame, out);
        }
        case Op::CALL: {
            std::array<Value, 3> args;
            const std::size_t count = node.argument_count;
            for (std::size_t i = 0; i < count; ++i) {
                if (!number_of(arguments_[node.first_argument + i], frame, x)) return false;
                // Each argument must be a number, those past the third included, though just three
                // are passed on.
                if (i < args.size()) args[i] = x;
            }
            const BuiltinArgs call{node.name, args.data(), std::min(count, args.size()), frame.context};
            const Value result = node.function(call);
            const double* d = std::get_if<double>(&result);
            if (!d) return false;
            out = *d;
            return true;
        }
        // Rule calls, user functions, FN choices, bitwise operations and conditions end here
        // before any part of them has run, so no effect takes place twice when evaluate() starts
        // over.
        default: return false;
    }
}

}  // namespace vontra
