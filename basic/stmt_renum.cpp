// RENUM: new, evenly spaced line numbers for the stored program, with the
// line numbers that GOTO, GOSUB, THEN, ELSE and ON ... GOTO/GOSUB name
// rewritten so that the program still jumps to the same lines. Everything
// is checked before the program changes.
#include <limits>
#include <optional>
#include <vector>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_words.h"
#include "lang/lang.h"

namespace vontra {

namespace {

constexpr long long LARGEST_LINE_NUMBER = 65535;

bool is_numeric(const Token& token) { return token.is_number(); }

// The parts of an argument list between commas at parenthesis depth 0,
// empty parts kept: in "RENUM , 5" the first part is empty and 5 is the step.
std::vector<TokenSpan> split_keeping_empty_parts(TokenSpan tokens) {
    std::vector<TokenSpan> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto text = token_string(tokens[i]);
        if (!text) continue;
        if (*text == "(") {
            ++depth;
        } else if (*text == ")") {
            if (depth > 0) --depth;
        } else if (*text == "," && depth == 0) {
            parts.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(tokens.subspan(start));
    return parts;
}

// The new number of a target, or the target itself (as an integer) when it
// names no line; a number that is no integer at all stays as it was.
Token remap_line_number_if_known(const Token& target, const std::map<long long, long long>& new_numbers) {
    long long number = 0;
    try {
        number = to_integer(token_value(target));
    } catch (const BasicError&) {
        return target;
    }
    const auto found = new_numbers.find(number);
    return found == new_numbers.end() ? number : found->second;
}

}  // namespace

TokenList VontraInterpreter::_retokenize_with_remap(const TokenList& tokens,
                                                    const std::map<long long, long long>& new_numbers) {
    TokenList out;
    out.reserve(tokens.size());
    const auto copy_target_if_numeric = [&](std::size_t& i) {
        if (i < tokens.size() && is_numeric(tokens[i])) {
            out.push_back(remap_line_number_if_known(tokens[i], new_numbers));
            ++i;
        }
    };
    std::size_t i = 0;
    while (i < tokens.size()) {
        const KeywordKey word = word_of(tokens[i]);
        out.push_back(tokens[i++]);
        if (word == "IF") {
            while (i < tokens.size() && !(word_of(tokens[i]) == "THEN")) out.push_back(tokens[i++]);
            if (i < tokens.size()) {
                out.push_back(tokens[i++]);
                copy_target_if_numeric(i);
            }
        } else if (word == "GOTO" || word == "GOSUB" || word == "ELSE") {
            copy_target_if_numeric(i);
        } else if (word == "ON") {
            while (i < tokens.size()) {
                const KeywordKey inner = word_of(tokens[i]);
                if (inner == "GOTO" || inner == "GOSUB") break;
                out.push_back(tokens[i++]);
            }
            if (i == tokens.size()) continue;
            out.push_back(tokens[i++]);
            // The target list: numbers and the commas between them. It ends
            // at anything else, so that the numbers of a later statement of
            // the line stay as they are.
            while (i < tokens.size()) {
                if (is_numeric(tokens[i])) {
                    copy_target_if_numeric(i);
                } else if (const auto text = token_string(tokens[i]); text && *text == ",") {
                    out.push_back(tokens[i++]);
                } else {
                    break;
                }
            }
        }
    }
    return out;
}

void VontraInterpreter::_execute_renum_command(TokenSpan args) {
    _sync_program_from_editor_if_empty();

    long long start_val = 10;
    long long step_val = 10;
    if (!args.empty()) {
        const std::vector<TokenSpan> parts = split_keeping_empty_parts(args);
        const auto safe_int = [this](TokenSpan part, long long default_value) {
            return part.empty() ? default_value : to_integer(_eval_expr_from_tokens(part));
        };
        try {
            start_val = safe_int(parts[0], 10);
            if (parts.size() > 1) step_val = safe_int(parts[1], 10);
        } catch (const ValueError&) {
            throw ValueError(_("RENUM: invalid parameters (numbers expected)."));
        } catch (const TypeError&) {
            throw ValueError(_("RENUM: invalid parameters (numbers expected)."));
        }
    }
    if (step_val == 0) throw ValueError(_("RENUM: increment cannot be 0."));
    // A falling step would turn the program round: its first line would get
    // the highest number.
    if (step_val < 0) throw ValueError(_("RENUM: the increment must be positive."));
    if (program_lines.empty()) return;

    const long long count = static_cast<long long>(program_lines.size());
    long long span = 0;
    long long last = 0;
    if (start_val < 0 || __builtin_mul_overflow(count - 1, step_val, &span) ||
        __builtin_add_overflow(start_val, span, &last) || last > LARGEST_LINE_NUMBER)
        throw ValueError(_f("RENUM: the new line numbers would not fit between 0 and %s.", LARGEST_LINE_NUMBER));

    std::map<long long, long long> new_numbers;
    long long next = start_val;
    for (const auto& entry : program_lines) {
        new_numbers.emplace_hint(new_numbers.end(), entry.first, next);
        next += step_val;
    }
    std::map<long long, VontraBasicLine> new_program;
    for (const auto& [number, line] : program_lines) {
        const long long new_number = new_numbers.at(number);
        new_program.emplace_hint(new_program.end(), new_number,
                                 VontraBasicLine(new_number, _retokenize_with_remap(line.tokens, new_numbers)));
    }

    // The image writer still refuses a program that no longer fits (longer
    // numbers make longer lines); it does so before it writes anything, and
    // the old lines come back, so the program is as it was.
    std::map<long long, VontraBasicLine> old_program = program_lines;
    _replace_program_lines(std::move(new_program));
    try {
        _sync_program_to_memory_map();
    } catch (...) {
        _replace_program_lines(std::move(old_program));
        throw;
    }
    if (update_editor_callback) update_editor_callback();
}

}  // namespace vontra
