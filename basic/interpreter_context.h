// The interpreter context: what the expression and condition evaluators
// need of the interpreter object. VontraInterpreter implements it; tests
// use a small fake.
//
// The evaluation entry points every statement uses (_eval_expr_from_tokens,
// eval_bool, eval_expr, _split_by_comma_outside_parens) are concrete
// members of this class, so the interpreter offers them by inheriting it.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/tokens.h"
#include "basic/value.h"
#include "basic/variables.h"

namespace vontra {

class CompiledExpression;

// A user function made by DEF FN: its parameter's variable key and body.
struct UserFunction {
    std::string param_name;
    TokenList expression_tokens;
};

using UserFunctions = std::unordered_map<std::string, UserFunction>;

// A local variable: the parameter of the user function whose body is being
// evaluated. Local variables are passed as a view, so a call needs no heap.
struct LocalVar {
    std::string key;
    Value value;
};
using LocalVars = std::span<const LocalVar>;

// State that lives for one evaluation on the interpreter's thread: how deep
// the evaluators are nested, and the record of results of built-ins with
// side effects (RND, KEY$, INP, TIC, TIF) while an expression may be
// evaluated a second time.
struct EvaluationState {
    enum class Effect { RND, KEY, INP, TIC, TIF };
    struct Entry {
        Effect effect;
        const Token* site;  // the function's token in its list
        Value result;
    };

    int depth = 0;
    int retry_scopes = 0;
    std::vector<Entry> journal;
    std::size_t cursor = 0;
};

// Keeps the record of side effects while an expression may be evaluated a
// second time; the record is dropped when the outermost such evaluation ends.
class RetryScope {
public:
    explicit RetryScope(EvaluationState& state) : state_(state) { ++state_.retry_scopes; }
    ~RetryScope() {
        if (--state_.retry_scopes == 0) {
            state_.journal.clear();
            state_.cursor = 0;
        }
    }
    RetryScope(const RetryScope&) = delete;
    RetryScope& operator=(const RetryScope&) = delete;

private:
    EvaluationState& state_;
};

class InterpreterContext {
public:
    // How deeply parentheses, conditions and user function calls may nest
    // before the evaluation fails with a BASIC error instead of exhausting
    // the thread's stack.
    static constexpr int MAX_EVAL_DEPTH = 200;

    virtual ~InterpreterContext() = default;

    // --- What the interpreter supplies ---
    // Plain variables and arrays by variable key; reading creates them.
    virtual ScalarVars& context_scalar_vars() = 0;
    virtual ArrayVars& context_array_vars() = 0;
    // DEF FN definitions by FN key.
    virtual const UserFunctions& context_user_functions() = 0;
    // The last number RND returned; none before the first draw.
    virtual std::optional<double>& context_last_rnd_value() = 0;
    // KEY$: the pending key, emptying the key buffer; "" when none or when
    // the front end gave no key source.
    virtual std::string context_read_key() = 0;
    // The print position POS/XPOS and YPOS report.
    virtual long long context_print_col() = 0;
    virtual long long context_print_row() = 0;
    // PEEK: the byte at an address; a value error outside 0-65535.
    virtual int context_peek(long long address) = 0;
    // TIC and TIF: the temperature sensor in degrees Celsius and Fahrenheit.
    virtual double context_tic() = 0;
    virtual double context_tif() = 0;
    // INP: a port 0-65535; may raise BasicShutdown.
    virtual int _inp_port(long long port) = 0;
    // TIME$ and DATE$: the local date and time now (the host's by default).
    virtual std::tm context_local_time();

    // --- Evaluation entry points ---
    // The value of a token list: 0.0 for an empty list; a list holding a
    // relational operator is evaluated as a condition first (1.0 or 0.0)
    // and as arithmetic when that fails with a value error. Tokens after a
    // complete expression are ignored.
    Value _eval_expr_from_tokens(TokenSpan tokens, LocalVars local_vars = {});
    // The condition of an IF. BasicShutdown passes; any other failure
    // becomes "Error in logical expression: %s".
    bool eval_bool(TokenSpan condition_tokens);
    // The same, decided by `form` (compiled from those tokens) when not null.
    bool eval_bool(TokenSpan condition_tokens, const CompiledExpression* form);
    // An expression given as text.
    Value eval_expr(std::string_view expr_str);
    // One comparison or one bare value, for the condition evaluator.
    bool _eval_simple_comparison(TokenSpan tokens, LocalVars local_vars = {});
    // The parts of a list between commas at parenthesis depth 0, empty
    // parts left out. The parts are views into `tokens`.
    static std::vector<TokenSpan> _split_by_comma_outside_parens(TokenSpan tokens);

    EvaluationState evaluation_state;
};

}  // namespace vontra
