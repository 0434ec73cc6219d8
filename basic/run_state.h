// The records of the interpreter's control stacks: the open THEN/ELSE part
// of an IF, GOSUB return records, FOR loops and DEF FN definitions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basic/program_text.h"
#include "basic/tokens.h"

namespace vontra {

// The statements an IF chose, run one per step. Immutable: advancing makes
// a new context that shares the statements and the line.
struct ThenContext {
    std::shared_ptr<const std::vector<TokenList>> commands_in_then;
    long long current_cmd_idx = 0;
    // The line that holds the IF.
    std::shared_ptr<const VontraBasicLine> original_line_obj;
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
    long long loop_start_line_idx = 0;
    std::optional<long long> for_line_number;
    std::optional<long long> cmd_part_index;
    Value end_value = 0.0;
    Value step_value = 1.0;
    bool skip_loop = false;
    bool in_context = false;
};

}  // namespace vontra
