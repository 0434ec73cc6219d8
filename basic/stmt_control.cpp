// Jumps and program control: GOSUB, GOTO, RETURN, ON ... GOTO/GOSUB, ON
// ERROR GOTO, END, STOP, RUN inside a program, NEW and SYSTEM. A jump works
// by setting current_line_idx (and, for RETURN, the statement to resume at).
#include <chrono>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

void VontraInterpreter::_push_gosub_record(GosubRecord record) {
    if (return_stack.size() >= MAX_GOSUB_DEPTH) throw ValueError(_("GOSUB nested too deeply."));
    return_stack.push_back(std::move(record));
}

bool VontraInterpreter::_wait_unless_stopped(Event& event) {
    while (!event.wait_for(std::chrono::milliseconds(10)))
        if (_stop_requested) return false;
    return true;
}

void VontraInterpreter::_push_gosub_return(const StatementSite& site) {
    const auto depth = static_cast<long long>(for_loop_stack.size());
    if (site.in_then_context && then_context)
        _push_gosub_record(GosubThenContext{*then_context, depth});
    else
        _push_gosub_record(GosubLinePosition{current_line_idx, site.index + 1, depth});
}

bool VontraInterpreter::_statement_gosub(TokenSpan statement, const StatementSite& site) {
    // Inside a THEN part an empty target is line 0, which no program has.
    if (!site.in_then_context && statement.size() < 2) throw ValueError(_("GOSUB missing target line number."));
    JumpPlan* plan = _jump_plan(statement, site);
    const long long target =
        plan ? _planned_target(*plan) : to_integer(_eval_at(site.line.get(), statement.subspan(1)));
    const auto index = plan ? _cached_line_index(plan->jump, site.sorted_line_numbers, target)
                            : _line_index_in(site.sorted_line_numbers, target);
    if (!index) throw ValueError(_f("Line %s for GOSUB does not exist.", target));
    _push_gosub_return(site);
    // The subroutine runs outside the THEN part; RETURN comes back into it.
    then_context.reset();
    current_line_idx.store(*index, std::memory_order_release);
    return true;
}

long long VontraInterpreter::_planned_target(JumpPlan& plan) {
    if (plan.known_target) return *plan.known_target;
    const long long target = to_integer(_eval_planned(plan.target));
    if (plan.target.form && plan.target.form->constant()) plan.known_target = target;
    return target;
}

JumpPlan* VontraInterpreter::_jump_plan(TokenSpan statement, const StatementSite& site) {
    return _statement_plan<JumpPlan>(site, [&] {
        JumpPlan plan;
        plan.target = _planned(*site.line, statement.subspan(1));
        return plan;
    });
}

bool VontraInterpreter::_statement_goto(TokenSpan statement, const StatementSite& site) {
    JumpPlan* plan = _jump_plan(statement, site);
    const long long target =
        plan ? _planned_target(*plan) : to_integer(_eval_at(site.line.get(), statement.subspan(1)));
    const auto index = plan ? _cached_line_index(plan->jump, site.sorted_line_numbers, target)
                            : _line_index_in(site.sorted_line_numbers, target);
    if (!index) throw ValueError(_f("Line %s does not exist.", target));
    _jump_to_line_index(*index);
    return true;
}

bool VontraInterpreter::_statement_return(TokenSpan, const StatementSite& site) {
    if (return_stack.empty()) throw ValueError(_("RETURN without GOSUB."));
    GosubRecord record = std::move(return_stack.back());
    return_stack.pop_back();
    // Loops the subroutine opened and left without NEXT end with it.
    auto trim_for_records = [this](long long depth) {
        while (static_cast<long long>(for_loop_stack.size()) > depth) for_loop_stack.pop_back();
    };
    if (auto* saved = std::get_if<GosubThenContext>(&record)) {
        trim_for_records(saved->for_stack_depth);
        then_context = std::move(saved->context);
        const auto& line = then_context->original_line_obj;
        const auto index =
            line && line->line_number ? _line_index_in(site.sorted_line_numbers, *line->line_number) : std::nullopt;
        // The line that held the context may be gone (a rebuilt program):
        // then the run goes on from where the subroutine was.
        if (index) current_line_idx = *index;
        return true;
    }
    const auto& position = std::get<GosubLinePosition>(record);
    then_context.reset();
    trim_for_records(position.for_stack_depth);
    current_line_idx.store(position.prev_line_idx, std::memory_order_release);
    resume_from_cmd_index = position.next_cmd_idx;
    return true;
}

bool VontraInterpreter::_statement_on(TokenSpan tokens, const StatementSite& site) {
    const std::vector<long long>& sorted_line_numbers = site.sorted_line_numbers;
    if (tokens.size() >= 4 && word_of(tokens[1]) == "ERROR" && word_of(tokens[2]) == "GOTO") {
        const long long target = to_integer(_eval_at(site.line.get(), tokens.subspan(3)));
        if (!_line_index_in(sorted_line_numbers, target)) throw ValueError(_f("Line %s does not exist.", target));
        on_error_goto_line = target;
        return false;
    }
    size_t keyword = 1;
    while (keyword < tokens.size() && word_of(tokens[keyword]) != "GOTO" && word_of(tokens[keyword]) != "GOSUB")
        ++keyword;
    if (keyword >= tokens.size()) throw ValueError(_("Invalid ON syntax: missing GOTO or GOSUB."));
    const bool gosub = word_of(tokens[keyword]) == "GOSUB";
    const long long selector = to_integer(_eval_at(site.line.get(), tokens.subspan(1, keyword - 1)));
    // The targets are the numbers written after the keyword, in order.
    const Token* target = nullptr;
    long long count = 0;
    for (size_t i = keyword + 1; i < tokens.size(); ++i)
        if (tokens[i].is_number() && ++count == selector) target = &tokens[i];
    if (!target) return false;
    std::optional<long long> index;
    if (target->is_integer()) {
        index = _line_index_in(sorted_line_numbers, target->integer());
    } else {
        // A real target matches only a line number equal to it.
        const double real = target->real();
        if (real == static_cast<double>(static_cast<long long>(real)))
            index = _line_index_in(sorted_line_numbers, static_cast<long long>(real));
    }
    if (!index)
        throw ValueError(lang::format_message(
            _("Line %(target_line_num)s for ON/%(jump_mode)s does not exist."),
            lang::NamedArgs{{"target_line_num", token_text(*target)}, {"jump_mode", gosub ? "GOSUB" : "GOTO"}}));
    if (gosub) _push_gosub_return(site);
    _jump_to_line_index(*index);
    return true;
}

bool VontraInterpreter::_statement_end(TokenSpan, const StatementSite& site) {
    termination_reason = TerminationReason::ENDED;
    is_running = false;
    current_line_idx = static_cast<long long>(site.sorted_line_numbers.size());
    then_context.reset();
    then_context_stack.clear();
    cont_is_possible = false;
    return true;
}

bool VontraInterpreter::_statement_stop(TokenSpan, const StatementSite& site) {
    // CONT goes on with the statement after the STOP: in its line, or inside
    // the THEN context, which is kept for it.
    std::optional<ThenContext> context;
    std::vector<ThenContext> outer;
    if (site.in_then_context) {
        context = then_context;
        outer = then_context_stack;
    }
    stop();
    // This is the interpreter's own thread: carry the request out now, so
    // that the position recorded next stays for CONT.
    _honour_stop_request();
    cont_is_possible = true;
    if (site.in_then_context) {
        then_context = std::move(context);
        then_context_stack = std::move(outer);
    } else {
        resume_from_cmd_index = site.index + 1;
    }
    return true;
}

bool VontraInterpreter::_statement_new(TokenSpan, const StatementSite&) {
    if (clear_program_callback) clear_program_callback();
    reset();
    termination_reason = TerminationReason::NEW;
    current_line_idx = LINE_INDEX_PAST_END;
    return true;
}

bool VontraInterpreter::_statement_run(TokenSpan tokens, const StatementSite& site) {
    _soft_reset();
    long long start = 0;
    if (tokens.size() > 1) {
        long long line_number = 0;
        try {
            line_number = to_integer(token_value(tokens[1]));
        } catch (const BasicError&) {
            cont_is_possible = false;
            _output_text(_("Error: Invalid line number for RUN."));
            return false;
        }
        const auto index = _line_index_in(site.sorted_line_numbers, line_number);
        if (!index) {
            cont_is_possible = false;
            _output_text(_f("ERROR: Line %s does not exist.", line_number));
            return false;
        }
        start = *index;
    }
    current_line_idx = start;
    return true;
}

bool VontraInterpreter::_statement_system(TokenSpan, const StatementSite&) {
    if (tts_queue) {
        auto done = make_event();
        // The farewell is the machine's own word and is not translated.
        tts_queue->put(msg::SPEAK_BLOCKING{"Ahoj", pitch_period, done});
        _wait_unless_stopped(*done);
    }
    termination_reason = TerminationReason::ENDED;
    _is_running = false;
    current_line_idx = LINE_INDEX_PAST_END;
    if (quit_app_callback) quit_app_callback();
    return true;
}

}  // namespace vontra
