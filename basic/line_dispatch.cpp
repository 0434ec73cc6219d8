// The line dispatcher: runs the statements of one line in order and sends
// each to the code that carries it out, chosen by its first word.
#include <algorithm>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_words.h"
#include "lang/lang.h"

namespace vontra {

std::shared_ptr<const PreparedLine> VontraInterpreter::_prepare_line(const VontraBasicLine& line) {
    auto prepared = std::make_shared<PreparedLine>();
    prepared->line = std::make_shared<const VontraBasicLine>(line);
    prepared->statements = _split_line_into_commands(prepared->line->tokens);
    // The dispatcher ignores blank tokens; dropping them here once keeps the
    // statement indices (no statement consists of blanks only).
    for (TokenList& statement : prepared->statements)
        statement.erase(std::remove_if(statement.begin(), statement.end(), is_blank_token), statement.end());
    return prepared;
}

std::shared_ptr<const PreparedLine> VontraInterpreter::_prepared_line(long long line_number) {
    if (_prepared_version != _program_version) {
        _prepared_lines.clear();
        _prepared_version = _program_version;
    }
    auto it = _prepared_lines.find(line_number);
    if (it != _prepared_lines.end()) return it->second;
    auto line = program_lines.find(line_number);
    if (line == program_lines.end()) return nullptr;
    auto prepared = _prepare_line(line->second);
    _prepared_lines.emplace(line_number, prepared);
    return prepared;
}

std::optional<long long> VontraInterpreter::_line_index_in(const std::vector<long long>& sorted_line_numbers,
                                                           long long line_number) {
    auto it = std::lower_bound(sorted_line_numbers.begin(), sorted_line_numbers.end(), line_number);
    if (it == sorted_line_numbers.end() || *it != line_number) return std::nullopt;
    return it - sorted_line_numbers.begin();
}

void VontraInterpreter::_program_lines_changed() {
    _sorted_line_numbers.clear();
    _sorted_line_numbers.reserve(program_lines.size());
    for (const auto& entry : program_lines) _sorted_line_numbers.push_back(entry.first);
    ++_program_version;
}

bool VontraInterpreter::_execute_single_line_commands(const VontraBasicLine& line_obj,
                                                      const std::vector<long long>& sorted_line_numbers) {
    if (line_obj.tokens.empty()) return false;
    return _execute_prepared_line(_prepare_line(line_obj), sorted_line_numbers);
}

bool VontraInterpreter::_execute_prepared_line(const std::shared_ptr<const PreparedLine>& prepared,
                                               const std::vector<long long>& sorted_line_numbers) {
    const VontraBasicLine& line_obj = *prepared->line;
    if (line_obj.tokens.empty()) return false;
    const std::vector<TokenList>& statements = prepared->statements;

    long long start = 0;
    if (last_jump_from_next) {
        // NEXT has just jumped back: go on after its FOR when the loop
        // belongs to this line.
        last_jump_from_next = false;
        if (!for_loop_stack.empty() && for_loop_stack.back().for_line_number == line_obj.line_number)
            start = for_loop_stack.back().cmd_part_index.value_or(0) + 1;
    } else if (resume_from_cmd_index) {
        start = *resume_from_cmd_index;
        resume_from_cmd_index.reset();
    }

    for (long long i = std::max(start, 0LL); i < static_cast<long long>(statements.size()); ++i) {
        const TokenList& statement = statements[static_cast<size_t>(i)];
        if (statement.empty()) continue;
        const TokenSpan args = TokenSpan(statement).subspan(1);
        const KeywordKey word = word_of(statement.front());
        bool jumped = false;
        if (word == "IF") {
            jumped = _execute_if_statement(statement, prepared, sorted_line_numbers, i);
        } else if (word == "FOR") {
            _handle_for_loop(statement, line_obj, i, false);
        } else if (word == "DEF") {
            _handle_def_fn(args);
        } else if (word == "GOSUB") {
            jumped = _line_level_gosub(statement, i, sorted_line_numbers);
        } else if (word == "NEXT" || word == "GOTO" || word == "RETURN" || word == "END" || word == "STOP" ||
                   word == "ON" || word == "RUN" || word == "NEW" || word == "SYSTEM") {
            jumped = _handle_jump_command(statement, sorted_line_numbers, i);
            // CONT goes on with the statement after the STOP.
            if (word == "STOP") resume_from_cmd_index = i + 1;
        } else if (word == "LET") {
            _handle_assignment(args);
        } else if (!COMMAND_KEYWORDS.contains(word.view()) && holds_equals_sign(statement)) {
            _handle_assignment(statement);
        } else {
            _handle_standard_command(statement, line_obj, i);
        }
        if (jumped || then_context) return true;
    }
    return false;
}

bool VontraInterpreter::_line_level_gosub(TokenSpan statement, long long cmd_index,
                                          const std::vector<long long>& sorted_line_numbers) {
    if (statement.size() < 2) throw ValueError(_("GOSUB missing target line number."));
    const long long target = to_integer(_eval_expr_from_tokens(statement.subspan(1)));
    const auto index = _line_index_in(sorted_line_numbers, target);
    if (!index) throw ValueError(_f("Line %s for GOSUB does not exist.", target));
    _push_gosub_record(GosubLinePosition{current_line_idx, cmd_index + 1,
                                         static_cast<long long>(for_loop_stack.size())});
    current_line_idx = *index;
    return true;
}

}  // namespace vontra
