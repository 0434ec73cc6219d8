// FOR loops and DEF FN. A loop lives as a FOR record on for_loop_stack;
// NEXT steps the variable, tests the end and, while the loop goes on,
// sends execution back to the statement after the FOR.
#include <algorithm>
#include <optional>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"
#include "core/codepoints.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// The tokens' texts joined without separators, blanks around removed.
std::string joined_name(TokenSpan tokens) {
    // A name spread over several tokens comes out whole. No tokens give an empty string, which
    // _for_plan takes as a missing variable and _next_plan as a bare NEXT.
    std::string name;
    for (const Token& token : tokens) name += token_text(token);
    return std::string(strip_space(name));
}

// The sign of the step picks the direction, and the end value itself still runs. With end 1 and
// step -1, value 1 goes on and 0 stops. A step of 0 counts as upward, so such a loop goes on while
// the value is at or below the end.
bool loop_goes_on(double value, double end, double step) { return step >= 0 ? value <= end : value >= end; }

double loop_number(const Value& value) {
    // A text is no loop bound; inside FOR's guarded block this becomes its
    // syntax error.
    if (!is_number(value)) throw ValueError("text in FOR");
    return as_double(value);
}

bool only_letters(std::string_view text) {
    if (text.empty()) return false;
    // next_code_point moves pos past the character it reads, so the loop header has no increment
    // of its own.
    for (size_t pos = 0; pos < text.size();)
        if (!is_letter(next_code_point(text, pos))) return false;
    return true;
}

// Expects upper-case input and at least one letter after FN, so "FN" alone fails and "FNA" passes.
// Only A to Z count here, which is narrower than is_letter in only_letters.
bool is_function_name(std::string_view upper) {
    if (upper.size() < 3 || upper.substr(0, 2) != "FN") return false;
    return std::all_of(upper.begin() + 2, upper.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

// Works on token positions and evaluates nothing, so a plan can be kept and run many times. A
// malformed statement comes back with valid still false, and _handle_for_loop turns that into the
// error. Without a line, the expressions carry their tokens but no compiled form.
ForPlan VontraInterpreter::_for_plan(TokenSpan tokens, const PreparedLine* line) {
    ForPlan plan;
    size_t equals = 0;
    while (equals < tokens.size() && !token_is(tokens[equals], "=")) ++equals;
    const auto to = find_word(tokens, "TO");
    if (equals >= tokens.size() || !to) return plan;
    // Token 0 is the FOR word. In FOR I = 1 TO 9 STEP 2, equals is 2 and TO is at 4, so the name
    // is one token from 1 and the start one token from 3. The test for equals 0 keeps the unsigned
    // length from wrapping.
    plan.name = joined_name(tokens.subspan(1, equals > 0 ? equals - 1 : 0));
    if (plan.name.empty()) return plan;
    plan.key = normalize_var_name(std::string_view(plan.name));
    const auto expression = [&](TokenSpan part) {
        return line ? _planned(*line, part) : PlannedExpression{part, nullptr};
    };
    // A TO standing before the = gives an empty start, as the subtraction would wrap otherwise.
    plan.start = expression(*to > equals ? tokens.subspan(equals + 1, *to - equals - 1) : TokenSpan());
    plan.end_to_statement_end = expression(tokens.subspan(*to + 1));
    // Both readings of the end are kept, because only a run shows whether the STEP expression
    // evaluates. In the example above they are "9 STEP 2" and "9".
    if (const auto step_at = find_word(tokens, "STEP")) {
        plan.has_step = true;
        plan.step = expression(tokens.subspan(*step_at + 1));
        plan.end_before_step = expression(*step_at > *to ? tokens.subspan(*to + 1, *step_at - *to - 1) : TokenSpan());
    }
    plan.valid = true;
    return plan;
}

void VontraInterpreter::_handle_for_loop(TokenSpan tokens, const VontraBasicLine& line_obj, long long cmd_index,
                                         bool in_context, const ForPlan* plan) {
    // Declared outside the if because plan may point to it until the function ends.
    ForPlan parsed;
    if (!plan) {
        parsed = _for_plan(tokens, nullptr);
        plan = &parsed;
    }
    double start = 0, end = 0, step = 1.0;
    try {
        if (!plan->valid) throw ValueError("no = or TO, or no variable");
        const PlannedExpression* end_expr = &plan->end_to_statement_end;
        if (plan->has_step) {
            // A STEP expression that does not evaluate leaves the step at 1
            // and the end expression running on to the end of the statement.
            std::optional<Value> step_value;
            try {
                step_value = _eval_planned(plan->step);
            } catch (const ValueError&) {
            }
            // The number test sits outside the inner try: a STEP that evaluates to text fails the
            // whole FOR instead of falling back to 1.
            if (step_value) {
                step = loop_number(*step_value);
                end_expr = &plan->end_before_step;
            }
        }
        start = loop_number(_eval_planned(plan->start));
        end = loop_number(_eval_planned(*end_expr));
    } catch (const ValueError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    } catch (const IndexError&) {
        throw ValueError(_("Invalid syntax in FOR statement."));
    }

    const std::string& key = plan->key;
    // A FOR of a variable whose loop is still open in this subroutine level
    // starts that loop afresh: its record (and those of loops inside it) go,
    // so a program that jumps back to its FOR does not pile up records.
    const size_t frame_start = return_stack.empty() ? 0
                                                    : static_cast<size_t>(std::visit(
                                                          [](const auto& r) { return r.for_stack_depth; },
                                                          return_stack.back()));
    // The search goes from the innermost loop outwards and stops at the depth noted by the latest
    // return_stack entry, so a caller's loop over the same variable survives. With I, J, K open in
    // this level, a new FOR J removes J and K and keeps I.
    for (size_t i = for_loop_stack.size(); i > frame_start && i > 0; --i) {
        if (for_loop_stack[i - 1].key == key) {
            for_loop_stack.erase(for_loop_stack.begin() + static_cast<std::ptrdiff_t>(i - 1), for_loop_stack.end());
            break;
        }
    }
    // Tested after the removal above, so restarting an open loop at full depth still works, and
    // before the store, so a refused FOR leaves its variable unchanged.
    if (for_loop_stack.size() >= MAX_FOR_DEPTH) throw ValueError(_("FOR loops nested too deeply."));

    ForRecord record;
    _store_scalar(key, record.place, start);
    record.variable_name = plan->name;
    record.key = key;
    record.loop_start_line_idx = current_line_idx;
    record.for_line_number = line_obj.line_number;
    record.cmd_part_index = cmd_index;
    record.end_value = end;
    record.step_value = step;
    record.skip_loop = !loop_goes_on(start, end, step);
    record.in_context = in_context;
    for_loop_stack.push_back(std::move(record));
}

bool VontraInterpreter::_statement_for(TokenSpan statement, const StatementSite& site) {
    const ForPlan* plan = _statement_plan<ForPlan>(site, [&] { return _for_plan(statement, site.line.get()); });
    _handle_for_loop(statement, *site.line->line, site.index, site.in_then_context, plan);
    return false;
}

bool VontraInterpreter::_statement_def(TokenSpan statement, const StatementSite&) {
    _handle_def_fn(statement.subspan(1));
    return false;
}

NextPlan VontraInterpreter::_next_plan(TokenSpan args) {
    NextPlan plan;
    size_t name_start = 0;
    // Runs one position past the end so that the last name is closed like one before a comma. No
    // arguments therefore still give one target with an empty name, and "J,I" gives two.
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i < args.size() && !token_is(args[i], ",")) continue;
        std::string name = joined_name(args.subspan(name_start, i - name_start));
        name_start = i + 1;
        std::string key = name.empty() ? std::string() : normalize_var_name(std::string_view(name));
        plan.targets.push_back({std::move(name), std::move(key)});
    }
    return plan;
}

namespace {

// Keys are one or two characters: compared without a call.
bool same_key(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

bool VontraInterpreter::_statement_next(TokenSpan statement, const StatementSite& site) {
    const TokenSpan args = statement.subspan(1);
    std::optional<NextPlan> parsed;
    const NextPlan* plan = _statement_plan<NextPlan>(site, [&] { return _next_plan(args); });
    if (!plan) plan = &parsed.emplace(_next_plan(args));
    if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
    // The names between commas; a bare NEXT names the innermost loop.
    for (const NextPlan::Target& target : plan->targets) {
        // Needed again for each name, since earlier targets may have ended the last open loop.
        if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
        if (!target.name.empty() && !same_key(target.key, for_loop_stack.back().key)) {
            // NEXT of an outer loop ends the loops inside it.
            auto it = std::find_if(for_loop_stack.rbegin(), for_loop_stack.rend(),
                                   [&](const ForRecord& r) { return r.key == target.key; });
            if (it == for_loop_stack.rend())
                throw ValueError(lang::format_message(
                    _("Variable mismatch in FOR-NEXT: expected NEXT %(expected)s, found NEXT %(found)s"),
                    lang::NamedArgs{{"expected", for_loop_stack.back().variable_name}, {"found", target.name}}));
            for_loop_stack.erase(it.base(), for_loop_stack.end());
        }
        ForRecord& record = for_loop_stack.back();
        if (record.skip_loop) {
            for_loop_stack.pop_back();
            continue;
        }
        // The remembered place is used only while its epoch matches that of scalar_vars; otherwise
        // the variable is looked up by key. One that no longer exists counts as 0.
        double value = 0.0;
        if (record.place.value && record.place.epoch == scalar_vars.epoch()) {
            const Value& stored = *record.place.value;
            if (!is_number(stored)) throw TypeError(_f("Type mismatch for operator %s.", "+"));
            value = as_double(stored);
        } else if (auto var = scalar_vars.find(record.key); var != scalar_vars.end()) {
            if (!is_number(var->second)) throw TypeError(_f("Type mismatch for operator %s.", "+"));
            value = as_double(var->second);
        }
        value += record.step_value;
        // get_if yields null for a number not held as a double, and that case takes the full store
        // below.
        double* stored = record.place.value && record.place.epoch == scalar_vars.epoch()
                             ? std::get_if<double>(record.place.value)
                             : nullptr;
        if (stored)
            *stored = value;  // a number replacing a number: nothing to count
        else
            _store_scalar(record.key, record.place, value);
        if (!loop_goes_on(value, record.end_value, record.step_value)) {
            for_loop_stack.pop_back();
            continue;
        }
        // A loop opened in a THEN context resumes there at the statement after its FOR: index 1
        // resumes at 2. If that context has closed, the jump by line index is used.
        if (record.in_context && then_context) {
            then_context = ThenContext{then_context->commands_in_then, record.cmd_part_index.value_or(0) + 1,
                                       then_context->original_line_obj, then_context->owner};
        } else {
            _jump_to_line_index(record.loop_start_line_idx);
            last_jump_from_next = true;
        }
        return true;
    }
    return false;
}

void VontraInterpreter::_handle_def_fn(TokenSpan tokens) {
    TokenList def(tokens.begin(), tokens.end());
    // "FN A" is merged into "FNA", so both spellings put the parenthesis at index 1 and the checks
    // below can use fixed positions.
    if (def.size() >= 2 && word_of(def[0]) == "FN") {
        const auto second = token_string(def[1]);
        if (second && only_letters(*second)) {
            def[0] = Token("FN" + std::string(*second));
            def.erase(def.begin() + 1);
        }
    }
    // For FNA(X)=X*2 the fixed part fills indexes 0 to 4 and the body starts at 5. Exactly five
    // tokens pass here and get their own message for the missing expression.
    if (def.size() < 5 || !token_is(def[1], "(") || !token_is(def[3], ")") || !token_is(def[4], "="))
        throw ValueError(_("Invalid DEF FN syntax. Expected: DEF FN name(arg) = expression"));
    const std::string name = to_upper(token_text(def[0]));
    if (!is_function_name(name))
        throw ValueError(_f("Invalid function name '%s'. Must be 'FN' followed by one or more letters.", name));
    const std::string parameter = token_text(def[2]);
    if (!only_letters(parameter) || count_code_points(parameter) > 2)
        throw ValueError(_f("Invalid formal parameter name '%s'.", parameter));
    if (def.size() == 5) throw ValueError(_("Missing expression in function definition."));
    // The body is stored as tokens without being evaluated. Defining the same name again replaces
    // the earlier function.
    user_functions[normalize_fn_name(name)] =
        UserFunction{normalize_var_name(std::string_view(parameter)), TokenList(def.begin() + 5, def.end())};
}

}  // namespace vontra
