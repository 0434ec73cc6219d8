// The records of the interpreter's control stacks: the open THEN/ELSE part
// of an IF, GOSUB return records, FOR loops and DEF FN definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "basic/program_text.h"
#include "basic/tokens.h"
#include "basic/value.h"

namespace vontra {

class CompiledExpression;
class VontraInterpreter;
struct PreparedLine;
struct PreparedStatement;

// A scalar variable's stored value, kept while the store's epoch holds
// (ScalarVars::epoch).
struct VariablePlace {
    std::uint64_t epoch = 0;
    Value* value = nullptr;
};

// The index a jump target was last found at, kept while the program's
// lines stay as they were (the interpreter's program version).
struct JumpCache {
    const std::vector<long long>* lines = nullptr;
    std::uint64_t version = 0;
    long long target = 0;
    std::optional<long long> index;
};

// Where a statement runs, as its handler sees it.
struct StatementSite {
    // The prepared line that holds the statement (for a statement of a THEN
    // part, the line of its IF); empty for a statement run on its own.
    const std::shared_ptr<const PreparedLine>& line;
    // The ascending line numbers that jump targets are looked up in.
    const std::vector<long long>& sorted_line_numbers;
    // The statement's index in its line, or in the open THEN context.
    long long index = 0;
    bool in_then_context = false;
    // The prepared statement that runs, when it has one.
    const PreparedStatement* statement = nullptr;
};

// A row of the statement table: carries out a statement (all its tokens,
// its word first) where `site` says; true when it jumped.
using StatementHandler = bool (VontraInterpreter::*)(std::span<const Token> statement, const StatementSite& site);

// A statement made ready to run: its tokens and the handler its word chose
// when the line was prepared.
struct PreparedStatement {
    TokenList tokens;
    StatementHandler handler = nullptr;
    // What its handler found in the tokens when it first ran
    // (statement_plans.h), of the handler's own type.
    mutable std::shared_ptr<void> plan{};
};

// A line made ready to run: its statements, split once with their blank
// tokens dropped and their handlers looked up, and the statement lists of
// the THEN/ELSE parts its IFs have chosen so far, so that running the line
// again allocates nothing and compares no words.
struct PreparedLine {
    using Statements = std::vector<PreparedStatement>;

    std::shared_ptr<const VontraBasicLine> line;
    Statements statements;
    // The line has tokens (an empty one runs nothing and consumes no
    // resume position).
    bool has_tokens = false;

    // The statement list of a chosen part [first, first + size), which lies
    // inside `statements` or inside a list already held here; the key stays
    // valid because this record owns the tokens it points into.
    struct ChosenPart {
        const Token* first = nullptr;
        std::size_t size = 0;
        std::shared_ptr<const Statements> statements;
    };
    mutable std::vector<ChosenPart> chosen_parts;

    // The compiled forms of the expressions and conditions of its
    // statements, made when each first runs; a null form means the tokens
    // are evaluated by the token evaluators.
    struct CompiledPart {
        const Token* first = nullptr;
        std::size_t size = 0;
        bool condition = false;
        std::shared_ptr<const CompiledExpression> form;
    };
    mutable std::vector<CompiledPart> compiled_parts;
};

// The statements an IF chose, run one per step. Immutable: advancing makes
// a new context that shares the statements and the line.
struct ThenContext {
    std::shared_ptr<const PreparedLine::Statements> commands_in_then;
    long long current_cmd_idx = 0;
    // The line that holds the IF.
    std::shared_ptr<const VontraBasicLine> original_line_obj;
    // The prepared line that owns the statements (and caches nested IFs' parts).
    std::shared_ptr<const PreparedLine> owner;
};

// Where RETURN goes back to: a statement of a program line ...
struct GosubLinePosition {
    long long prev_line_idx = 0;
    long long next_cmd_idx = 0;
    long long for_stack_depth = 0;
};
// ... or the THEN context the GOSUB ran in.
struct GosubThenContext {
    ThenContext context;
    long long for_stack_depth = 0;
};
using GosubRecord = std::variant<GosubLinePosition, GosubThenContext>;

struct ForRecord {
    std::string variable_name;  // as written in the FOR
    std::string key;            // its variable key
    // The variable's stored value, once the FOR has stored its start.
    VariablePlace place;
    long long loop_start_line_idx = 0;
    std::optional<long long> for_line_number;
    std::optional<long long> cmd_part_index;
    double end_value = 0.0;
    double step_value = 1.0;
    bool skip_loop = false;
    bool in_context = false;
};

}  // namespace vontra
