// The run loop: executes the stored program in paced chunks of steps,
// turns BASIC errors into the console message or the ON ERROR jump, and
// reports the start and the end of every run to the front end.
#include <atomic>
#include <exception>
#include <utility>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

void VontraInterpreter::_output_text(const std::string& text) {
    if (message_callback) {
        message_callback(text);
    } else if (output_callback) {
        output_callback(text, true, kNeutralPitchPeriod, std::nullopt, std::nullopt);
    }
}

void VontraInterpreter::_report_run_end() {
    if (_is_running && termination_reason == TerminationReason::NONE) termination_reason = TerminationReason::ENDED;
    _is_running = false;
    _honour_stop_request();
    if (set_running_state_callback) set_running_state_callback(false, termination_reason_text(termination_reason));
}

namespace {

// Runs `f` when the scope is left, however it is left.
template <typename F>
class OnScopeExit {
public:
    explicit OnScopeExit(F f) : f_(std::move(f)) {}
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;
    ~OnScopeExit() {
        try {
            f_();
        } catch (...) {
            // A front end that fails in its own end-of-run handler must not
            // take the run thread down with it.
        }
    }

private:
    F f_;
};

}  // namespace

bool VontraInterpreter::_run_step(const std::vector<long long>& lines) {
    const long long line_count = static_cast<long long>(lines.size());
    const bool then_step = then_context.has_value();
    // Only this thread moves the index; others read it, so this thread's
    // own read needs no ordering and its write only a release.
    const auto advance = [this] {
        current_line_idx.store(current_line_idx.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    };
    try {
        if (then_step) {
            const bool jumped = _execute_next_then_command(lines);
            if (!then_context && !jumped) advance();
        } else {
            const long long index = current_line_idx.load(std::memory_order_relaxed);
            if (index < 0 || index >= line_count) return false;
            // Line numbers and lines change together, so every number has
            // its line; a missing one is passed over rather than trusted.
            const std::shared_ptr<const PreparedLine>* prepared = _prepared_line(static_cast<size_t>(index));
            bool jumped = false;
            if (prepared) {
                const PreparedLine& line = **prepared;
                // A line of one statement, entered from its start, needs
                // nothing of the dispatcher but that statement.
                if (line.statements.size() == 1 && line.has_tokens && !last_jump_from_next && !resume_from_cmd_index)
                    jumped = _run_line_statement(*prepared, lines, 0);
                else
                    jumped = _execute_prepared_line(*prepared, lines);
            }
            if (!jumped && !then_context && _is_running) advance();
        }
    } catch (const BasicShutdown&) {
        termination_reason = TerminationReason::ENDED;
        _is_running = false;
        if (quit_app_callback) quit_app_callback();
        return false;
    } catch (const std::exception& error) {
        _handle_run_error(error, then_step, lines);
        return false;
    }
    _honour_stop_request();
    return true;
}

void VontraInterpreter::_handle_run_error(const std::exception& error, bool then_step,
                                          const std::vector<long long>& lines) {
    if (on_error_goto_line) {
        if (auto index = _line_index_in(lines, *on_error_goto_line)) {
            _jump_to_line_index(*index);
            return;
        }
    }
    cont_is_possible = false;
    std::string line_text = "?";
    if (then_step) {
        if (!then_context)
            line_text = _("in THEN/ELSE block");
        else if (then_context->original_line_obj && then_context->original_line_obj->line_number)
            line_text = std::to_string(*then_context->original_line_obj->line_number);
    } else {
        const long long index = current_line_idx;
        if (index >= 0 && index < static_cast<long long>(lines.size()))
            line_text = std::to_string(lines[static_cast<size_t>(index)]);
    }
    _output_text(lang::format_message(_("ERROR on line %(line_num)s: %(err_msg)s"),
                                      lang::NamedArgs{{"line_num", line_text}, {"err_msg", error_message(error)}}));
    termination_reason = TerminationReason::ERROR;
    _is_running = false;
}

void VontraInterpreter::_run_execution_loop() {
    // The line numbers are taken afresh at the start of every run; statements
    // that change the program during the run keep them up to date.
    _program_lines_changed();
    const std::vector<long long>& lines = _sorted_line_numbers;
    const long long line_count = static_cast<long long>(lines.size());

    // Even a run that cannot start reports its end, so that a front end
    // that locked its window for the run unlocks it again.
    if (line_count == 0) {
        termination_reason = TerminationReason::ENDED;
        _report_run_end();
        return;
    }
    if (current_line_idx >= line_count && is_running && output_callback) {
        try {
            _output_text(_("Error: Target line does not exist."));
        } catch (...) {
        }
        termination_reason = TerminationReason::ERROR;
        _report_run_end();
        return;
    }

    OnScopeExit end_report([this] { _report_run_end(); });
    try {
        _is_running = true;
        if (external_interrupt) {
            // The user stopped the run after the front end had started it and
            // before this thread got here. Nothing has run, so the place to go
            // on from stays as it was; CONT starts there.
            _forget_stop_request();
            _is_running = false;
            termination_reason = TerminationReason::INTERRUPTED;
            cont_is_possible = true;
        }
        if (set_running_state_callback) set_running_state_callback(true, std::nullopt);
        run_pacer.begin();
        while (current_line_idx < static_cast<long long>(lines.size()) && _is_running) {
            if (pause_event) {
                pause_event->wait();
                if (!_is_running) break;
            }
            for (int step = 0; step < RunPacer::CHUNK_SIZE; ++step) {
                if (current_line_idx >= static_cast<long long>(lines.size()) || !_is_running) break;
                if (!_run_step(lines)) break;
            }
            run_pacer.after_chunk();
        }
        // A stopped run ends at once; any other end comes at its time.
        if (termination_reason != TerminationReason::INTERRUPTED) run_pacer.finish();
    } catch (const std::exception& error) {
        // Only a failure outside the statements (a front-end callback) lands
        // here; the run ends as an error would end it.
        try {
            _output_text(lang::format_message(_("ERROR on line %(line_num)s: %(err_msg)s"),
                                              lang::NamedArgs{{"line_num", "?"}, {"err_msg", error_message(error)}}));
        } catch (...) {
        }
        termination_reason = TerminationReason::ERROR;
        _is_running = false;
    } catch (...) {
        termination_reason = TerminationReason::ERROR;
        _is_running = false;
    }
}

void VontraInterpreter::resume_execution() {
    cont_is_possible = false;
    termination_reason = TerminationReason::NONE;
    _run_execution_loop();
}

void VontraInterpreter::run_program(const std::vector<VontraBasicLine>& lines) {
    reset();
    load_program(lines);
    current_line_idx = 0;
    _run_execution_loop();
}

}  // namespace vontra
