// The line dispatcher: prepares a line once (its statements with the
// handlers the statement table gives them) and runs its statements in order.
#include <algorithm>
#include <functional>

#include "basic/compiled_expression.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"

namespace vontra {

PreparedLine::Statements VontraInterpreter::_prepare_statements(TokenSpan tokens, bool drop_blanks) {
    PreparedLine::Statements prepared;
    for (TokenList& statement : _split_line_into_commands(tokens)) {
        // The dispatcher ignores blank tokens; dropping them here once keeps
        // the statement indices (no statement consists of blanks only).
        if (drop_blanks)
            statement.erase(std::remove_if(statement.begin(), statement.end(), is_blank_token), statement.end());
        const StatementHandler handler = _statement_handler(statement);
        prepared.push_back({std::move(statement), handler});
    }
    return prepared;
}

std::shared_ptr<const PreparedLine> VontraInterpreter::_prepare_line(const VontraBasicLine& line) {
    auto prepared = std::make_shared<PreparedLine>();
    prepared->line = std::make_shared<const VontraBasicLine>(line);
    prepared->statements = _prepare_statements(prepared->line->tokens, true);
    prepared->has_tokens = !prepared->line->tokens.empty();
    return prepared;
}

const std::shared_ptr<const PreparedLine>* VontraInterpreter::_prepare_line_at(std::size_t line_index) {
    if (_prepared_version != _program_version) {
        _prepared_lines.assign(_sorted_line_numbers.size(), nullptr);
        _prepared_version = _program_version;
    }
    if (line_index >= _prepared_lines.size()) return nullptr;
    std::shared_ptr<const PreparedLine>& prepared = _prepared_lines[line_index];
    if (prepared) return &prepared;
    auto line = program_lines.find(_sorted_line_numbers[line_index]);
    if (line == program_lines.end()) return nullptr;
    prepared = _prepare_line(line->second);
    return &prepared;
}

namespace {

// The tokens lie inside one of the line's statements, or of the THEN and
// ELSE parts it holds.
bool holds_tokens(const PreparedLine& line, TokenSpan tokens) {
    const std::less_equal<const Token*> not_after;
    const auto inside = [&](const PreparedLine::Statements& statements) {
        for (const PreparedStatement& statement : statements) {
            const Token* first = statement.tokens.data();
            if (not_after(first, tokens.data()) &&
                not_after(tokens.data() + tokens.size(), first + statement.tokens.size()))
                return true;
        }
        return false;
    };
    if (inside(line.statements)) return true;
    for (const PreparedLine::ChosenPart& part : line.chosen_parts)
        if (inside(*part.statements)) return true;
    return false;
}

}  // namespace

const CompiledExpression* VontraInterpreter::_compiled_form(const PreparedLine& line, TokenSpan tokens,
                                                            bool condition) {
    // A form found is for tokens this line owns: no other list can have
    // their place while the line lives.
    for (const PreparedLine::CompiledPart& part : line.compiled_parts)
        if (part.first == tokens.data() && part.size == tokens.size() && part.condition == condition)
            return part.form.get();
    // Tokens of a list made for the moment are never kept by their place,
    // which another list may have next.
    if (!holds_tokens(line, tokens)) return nullptr;
    std::shared_ptr<const CompiledExpression> form =
        condition ? CompiledExpression::compile_condition(tokens) : CompiledExpression::compile_value(tokens);
    line.compiled_parts.push_back({tokens.data(), tokens.size(), condition, form});
    return form.get();
}

Value VontraInterpreter::_eval_at(const PreparedLine* line, TokenSpan tokens) {
    if (line && compile_expressions && !tokens.empty())
        if (const CompiledExpression* form = _compiled_form(*line, tokens, false)) return form->value(*this);
    return _eval_expr_from_tokens(tokens);
}

PlannedExpression VontraInterpreter::_planned(const PreparedLine& line, TokenSpan tokens) {
    return {tokens, tokens.empty() ? nullptr : _compiled_form(line, tokens, false)};
}

Value VontraInterpreter::_eval_planned(const PlannedExpression& expression) {
    if (expression.form) return expression.form->value(*this);
    return _eval_expr_from_tokens(expression.tokens);
}

void VontraInterpreter::_store_scalar(const std::string& key, VariablePlace& place, Value value) {
    if (place.value && place.epoch == scalar_vars.epoch()) {
        scalar_vars.store(*place.value, std::move(value));
        return;
    }
    scalar_vars.set(key, std::move(value));
    place = {scalar_vars.epoch(), &scalar_vars.place(key, 0.0)};
}

std::optional<long long> VontraInterpreter::_line_index_in(const std::vector<long long>& sorted_line_numbers,
                                                           long long line_number) {
    auto it = std::lower_bound(sorted_line_numbers.begin(), sorted_line_numbers.end(), line_number);
    if (it == sorted_line_numbers.end() || *it != line_number) return std::nullopt;
    return it - sorted_line_numbers.begin();
}

std::optional<long long> VontraInterpreter::_find_line_index(JumpCache& cache,
                                                            const std::vector<long long>& sorted_line_numbers,
                                                            long long line_number) {
    const std::optional<long long> index = _line_index_in(sorted_line_numbers, line_number);
    // Only the program's own list has a version to key the cache on.
    if (&sorted_line_numbers == &_sorted_line_numbers)
        cache = {&sorted_line_numbers, _program_version, line_number, index};
    return index;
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
    if (!prepared->has_tokens) return false;
    const PreparedLine::Statements& statements = prepared->statements;

    long long start = 0;
    if (last_jump_from_next) {
        // NEXT has just jumped back: go on after its FOR when the loop
        // belongs to this line.
        last_jump_from_next = false;
        if (!for_loop_stack.empty() && for_loop_stack.back().for_line_number == prepared->line->line_number)
            start = for_loop_stack.back().cmd_part_index.value_or(0) + 1;
    } else if (resume_from_cmd_index) {
        start = *resume_from_cmd_index;
        resume_from_cmd_index.reset();
    }

    for (long long i = std::max(start, 0LL); i < static_cast<long long>(statements.size()); ++i)
        if (_run_line_statement(prepared, sorted_line_numbers, i)) return true;
    return false;
}

}  // namespace vontra
