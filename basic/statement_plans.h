// Statement plans: what assignment, FOR, NEXT and IF read from their tokens
// every time they run (where the "=", TO, STEP, THEN and ELSE are, the
// variable keys, the index lists), found once when the statement first runs
// and kept with its prepared line, with the compiled forms of its
// expressions. A plan is made only of the statement's tokens; what depends
// on the run (values, loop records, errors) is still decided when it runs,
// in the same order as before.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/compiled_expression.h"
#include "basic/run_state.h"

namespace vontra {

// An expression of the statement: its tokens and their compiled form (null:
// the token evaluator), owned by the prepared line.
struct PlannedExpression {
    TokenSpan tokens;
    const CompiledExpression* form = nullptr;
};

struct AssignmentPlan {
    // The statement holds an "=" after its first token; otherwise the
    // ordinary path reports the error.
    bool valid = false;
    // T$ = T$ + term: the ordinary path appends in place.
    bool appends = false;
    std::string name;
    std::string key;
    bool is_string = false;
    bool element = false;
    PlannedExpression right;
    std::vector<PlannedExpression> indices;
    VariablePlace place;
    ArrayPlace array;
};

struct ForPlan {
    // "=" and TO found and a variable named; otherwise the ordinary path
    // reports the error.
    bool valid = false;
    std::string name;
    std::string key;
    PlannedExpression start;
    // The end runs to the end of the statement unless STEP evaluates.
    PlannedExpression end_to_statement_end;
    bool has_step = false;
    PlannedExpression step;
    PlannedExpression end_before_step;
};

struct NextPlan {
    // The variables named between commas, each with its key; an empty
    // name stands for the innermost loop.
    struct Target {
        std::string name;
        std::string key;
    };
    std::vector<Target> targets;
};

struct IfPlan {
    bool valid = false;  // a THEN found
    PlannedExpression condition;
    // The part chosen when the condition holds, and when it does not.
    TokenSpan chosen[2];
    std::shared_ptr<const PreparedLine::Statements> statements[2];
    // A part that is a line number: the number, once read, and where it is.
    std::optional<long long> targets[2];
    JumpCache jumps[2];
};

// GOTO and GOSUB: the target's expression.
struct JumpPlan {
    PlannedExpression target;
    // The line number, once read, when the target is a number as written.
    std::optional<long long> known_target;
    JumpCache jump;
};

}  // namespace vontra
