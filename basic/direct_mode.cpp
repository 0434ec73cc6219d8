// Direct mode: a line typed in the interactive mode either edits the stored
// program (it starts with a line number) or runs at once on the calling
// thread. RUN, CONT and a typed GOTO or GOSUB hand a run to the front end.
#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_words.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

void VontraInterpreter::run_command(std::string_view command_str) {
    const std::string_view text = strip_space(command_str);
    if (text.empty()) return;
    const std::vector<VontraBasicLine> lines = text_to_lines(text);
    if (lines.empty()) {
        _output_text(_f("Syntax Error: %s", text));
        return;
    }
    const VontraBasicLine& line = lines.front();
    if (line.line_number) {
        // The image writer's errors reach the caller, with the line stored.
        _enter_program_line(line);
        if (update_editor_callback) update_editor_callback();
        return;
    }
    _run_direct_command(line);
}

void VontraInterpreter::_run_direct_command(const VontraBasicLine& line) {
    const KeywordKey name = line.tokens.empty() ? KeywordKey("") : word_of(line.tokens.front());
    const bool is_cont = name == "CONT";

    // The position a stopped run would continue from (the statement after a
    // STOP, an open THEN part) is put aside while the typed line runs from
    // its first statement, and comes back when the line made no jump: so a
    // look at a variable between STOP and CONT does not lose the place.
    struct Position {
        std::optional<long long> resume_from_cmd_index;
        std::optional<ThenContext> then_context;
        std::vector<ThenContext> then_context_stack;
    } saved;
    if (!is_cont) {
        saved = {resume_from_cmd_index, std::move(then_context), std::move(then_context_stack)};
        resume_from_cmd_index = 0;
        then_context.reset();
        then_context_stack.clear();
    }
    last_jump_from_next = false;
    _program_lines_changed();
    const std::vector<long long>& sorted = _sorted_line_numbers;
    // Nothing runs now, so a stop request still pending is late for a run
    // that has ended; a stop from here on is for this command and the run
    // it may start.
    _forget_stop_request();
    _is_running = true;

    bool handed_over = false;  // a run thread owns the running state now
    bool jumped = false;
    auto finish = [&] {
        if (handed_over) return;
        _is_running = false;
        _honour_stop_request();
        if (!is_cont && !jumped) {
            resume_from_cmd_index = saved.resume_from_cmd_index;
            then_context = std::move(saved.then_context);
            then_context_stack = std::move(saved.then_context_stack);
        }
    };

    try {
        if (name == "RUN") {
            std::optional<long long> start_line;
            bool valid = true;
            if (line.tokens.size() > 1) {
                try {
                    start_line = to_integer(token_value(line.tokens[1]));
                } catch (const BasicError&) {
                    valid = false;
                }
            }
            if (!valid) {
                _output_text(_("Invalid line number."));
            } else if (run_program_callback) {
                // The front end resets the interpreter and starts the run on
                // its own thread: finish here first, so that nothing of this
                // command touches that run.
                jumped = true;
                finish();
                handed_over = true;
                run_program_callback(start_line);
            }
        } else if (is_cont) {
            if (!cont_is_possible) {
                _output_text(_("Can't continue."));
            } else if (continue_program_callback) {
                continue_program_callback();
                handed_over = true;
            }
        } else if (name == "END" || name == "STOP") {
            cont_is_possible = name == "STOP";
        } else {
            const auto prepared = _prepare_line(line);
            while (_is_running) {
                bool jump = _execute_prepared_line(prepared, sorted);
                // A typed IF runs the statements it chose here, one after
                // the other, as the run loop would.
                while (jump && then_context && _is_running) {
                    if (_execute_next_then_command(sorted) && !then_context) break;
                    if (!then_context) jump = false;
                }
                jumped = jump;
                if (jump && last_jump_from_next) continue;  // a typed FOR loop goes round
                if (jump && (name == "GOTO" || name == "GOSUB")) {
                    termination_reason = TerminationReason::NONE;
                    cont_is_possible = false;
                    if (start_from_current_pos_callback) {
                        start_from_current_pos_callback();
                        handed_over = true;
                    } else {
                        _run_execution_loop();
                    }
                }
                break;
            }
        }
    } catch (const BasicShutdown&) {
        finish();
        throw;
    } catch (const std::exception& error) {
        _output_text(_f("ERROR: %s", error_message(error)));
    }
    finish();
}

}  // namespace vontra
