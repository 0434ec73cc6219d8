// IF/THEN/ELSE and the THEN context: an IF either jumps to a line or opens
// a context with the statements it chose, which the run loop then runs one
// per step before it goes on with the next line.
#include <algorithm>

#include "basic/compiled_expression.h"
#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"
#include "lang/lang.h"

namespace vontra {

std::shared_ptr<const PreparedLine::Statements> VontraInterpreter::_chosen_statements(const PreparedLine& line,
                                                                                      TokenSpan chosen) {
    for (const PreparedLine::ChosenPart& part : line.chosen_parts)
        if (part.first == chosen.data() && part.size == chosen.size()) return part.statements;
    auto statements = std::make_shared<const PreparedLine::Statements>(_prepare_statements(chosen, false));
    line.chosen_parts.push_back({chosen.data(), chosen.size(), statements});
    return statements;
}

std::optional<size_t> VontraInterpreter::_find_own_else_index(TokenSpan tokens) {
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const KeywordKey word = word_of(tokens[i]);
        if (word == "IF") {
            ++depth;
        } else if (word == "ELSE") {
            if (depth == 0) return i;
            --depth;
        }
    }
    return std::nullopt;
}

IfPlan VontraInterpreter::_if_plan(TokenSpan if_tokens) {
    IfPlan plan;
    const auto then_index = find_word(if_tokens, "THEN");
    if (!then_index) return plan;
    plan.condition.tokens = if_tokens.subspan(1, *then_index - 1);
    const TokenSpan action = if_tokens.subspan(*then_index + 1);
    // The THEN part ends at this IF's own ELSE; the ELSEs of IFs nested in
    // it belong to them. The ELSE part follows this IF's own ELSE and ends
    // at the next ELSE that belongs to no IF inside it.
    const auto own_else = _find_own_else_index(action);
    plan.chosen[1] = action.first(own_else.value_or(action.size()));
    if (own_else) {
        const TokenSpan tail = action.subspan(*own_else + 1);
        plan.chosen[0] = tail.first(_find_own_else_index(tail).value_or(tail.size()));
    }
    plan.valid = true;
    return plan;
}

bool VontraInterpreter::_execute_if_statement(TokenSpan if_tokens, const std::shared_ptr<const PreparedLine>& line,
                                              const std::vector<long long>& sorted_line_numbers, IfPlan* plan) {
    if (plan) return _execute_if_plan(*plan, true, line, sorted_line_numbers);
    IfPlan parsed = _if_plan(if_tokens);
    return _execute_if_plan(parsed, false, line, sorted_line_numbers);
}

bool VontraInterpreter::_execute_if_plan(IfPlan& plan, bool kept, const std::shared_ptr<const PreparedLine>& line,
                                         const std::vector<long long>& sorted_line_numbers) {
    if (!plan.valid) throw ValueError(_("Invalid IF syntax: missing 'THEN' keyword."));
    bool holds = false;
    if (!plan.condition.form || !plan.condition.form->compare_operands(*this, scalar_vars, holds))
        holds = eval_bool(plan.condition.tokens, plan.condition.form);
    const int part = holds ? 1 : 0;
    const TokenSpan chosen = plan.chosen[part];
    if (chosen.empty()) return false;

    if (chosen.front().is_number()) {
        // A line number: a jump. Whatever follows it is ignored.
        std::optional<long long>& known = plan.targets[part];
        const long long target = known ? *known : to_integer(token_value(chosen.front()));
        if (kept) known = target;
        const auto index = kept ? _cached_line_index(plan.jumps[part], sorted_line_numbers, target)
                                : _line_index_in(sorted_line_numbers, target);
        if (!index) throw ValueError(_f("Target line %s does not exist.", target));
        _jump_to_line_index(*index);
        return true;
    }

    std::shared_ptr<const PreparedLine::Statements> statements;
    if (kept) {
        std::shared_ptr<const PreparedLine::Statements>& statements_kept = plan.statements[part];
        if (!statements_kept) statements_kept = _chosen_statements(*line, chosen);
        statements = statements_kept;
    } else {
        statements = _chosen_statements(*line, chosen);
    }
    if (statements->empty()) return false;
    if (then_context) then_context_stack.push_back(std::move(*then_context));
    then_context = ThenContext{std::move(statements), 0, line->line, line};
    return true;
}

bool VontraInterpreter::_execute_next_then_command(const std::vector<long long>& sorted_line_numbers) {
    if (!then_context) return false;
    if (then_context->current_cmd_idx >= static_cast<long long>(then_context->commands_in_then->size())) {
        if (then_context_stack.empty()) {
            then_context.reset();
        } else {
            then_context = std::move(then_context_stack.back());
            then_context_stack.pop_back();
        }
        return false;
    }

    // The statements stay alive here whatever the statement does to the context.
    const auto commands = then_context->commands_in_then;
    const auto line = then_context->owner;
    const long long index = then_context->current_cmd_idx;
    then_context = ThenContext{commands, index + 1, then_context->original_line_obj, line};

    const PreparedStatement& statement = (*commands)[static_cast<size_t>(index)];
    return (this->*statement.handler)(statement.tokens,
                                      StatementSite{line, sorted_line_numbers, index, true, &statement});
}

bool VontraInterpreter::_statement_if(TokenSpan statement, const StatementSite& site) {
    // A nested IF that opened a context of its own made no jump: the run
    // goes on with that context.
    IfPlan* plan = _statement_plan<IfPlan>(site, [&] {
        IfPlan made = _if_plan(statement);
        if (made.valid) made.condition.form = _compiled_form(*site.line, made.condition.tokens, true);
        return made;
    });
    return _execute_if_statement(statement, site.line, site.sorted_line_numbers, plan) && !then_context;
}

}  // namespace vontra
