// LIST, LLIST and EDIT: the stored program shown line by line on the
// console, appended to the printer buffer, or one line handed to the input
// line for editing. All three first take the editor's program when the
// interpreter holds none; LIST and LLIST first fold a POKE-changed program
// image back into the lines.
#include <exception>
#include <optional>
#include <vector>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "lang/lang.h"

namespace vontra {

std::vector<long long> VontraInterpreter::_lines_to_list(TokenSpan args, bool for_printer) {
    std::optional<long long> start;
    if (!args.empty()) {
        const auto invalid = [for_printer] {
            return ValueError(for_printer ? _("LLIST: invalid parameter.") : _("LIST: invalid parameter."));
        };
        try {
            start = to_integer(_eval_expr_from_tokens(args));
        } catch (const ValueError&) {
            throw invalid();
        } catch (const TypeError&) {
            throw invalid();
        }
    }
    _sync_program_from_editor_if_empty();
    if (program_lines.empty()) return {};
    _refresh_program_lines_from_memory_if_needed(false);

    const auto& lines = program_lines;
    std::vector<long long> numbers;
    for (auto it = start ? lines.lower_bound(*start) : lines.begin(); it != lines.end(); ++it)
        numbers.push_back(it->first);
    if (!numbers.empty()) {
        external_interrupt = false;
        termination_reason = TerminationReason::NONE;
    }
    return numbers;
}

void VontraInterpreter::_sync_program_from_editor_if_empty() {
    if (!program_lines.empty() || !sync_program_from_editor_callback) return;
    try {
        sync_program_from_editor_callback();
    } catch (const std::exception&) {
        // The editor's text stays where it is; the statement works on what
        // the interpreter holds.
    }
}

void VontraInterpreter::_execute_list_command(TokenSpan args) {
    const std::vector<long long> numbers = _lines_to_list(args, false);
    if (numbers.empty()) {
        // An empty listing is one empty line, so that the user hears it ended.
        if (output_callback) output_callback("", true, pitch_period, std::nullopt, std::nullopt);
        return;
    }
    for (long long number : numbers) {
        if (external_interrupt) break;
        const auto line = program_lines.find(number);
        if (line == program_lines.end()) continue;
        if (output_callback) output_callback(line->second.to_text(), true, pitch_period, std::nullopt, std::nullopt);
        if (external_interrupt) break;
    }
}

void VontraInterpreter::_execute_llist_command(TokenSpan args) {
    for (long long number : _lines_to_list(args, true)) {
        if (external_interrupt) break;
        const auto line = program_lines.find(number);
        if (line == program_lines.end()) continue;
        if (lprint_callback) lprint_callback(line->second.to_text(), true);
    }
}

void VontraInterpreter::_execute_edit_command(TokenSpan args) {
    if (args.empty()) throw ValueError(_("Syntax error: EDIT requires a line number."));
    _sync_program_from_editor_if_empty();
    long long number = 0;
    try {
        number = to_integer(_eval_expr_from_tokens(args));
    } catch (const BasicError&) {
        throw ValueError(_("Syntax error: EDIT requires a line number."));
    }
    const auto line = program_lines.find(number);
    if (line == program_lines.end()) {
        _output_text(_f("ERROR: Line %s does not exist.", number));
        return;
    }
    if (!prepare_line_edit_callback) return;
    try {
        prepare_line_edit_callback(line->second.to_text());
    } catch (const std::exception&) {
        // The line stays as it is; the user can EDIT it again.
    }
}

}  // namespace vontra
