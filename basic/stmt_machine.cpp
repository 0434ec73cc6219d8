// The statements that touch the emulated machine: OFF ERROR, CURSOR, POKE,
// OUT, CLEAR, PITCH, RANDOMIZE, ERASE, MODE and KEY$ as a statement.
#include <algorithm>
#include <string>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/random.h"
#include "basic/statement_words.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// Columns and rows count from 0, so these limits span 80 columns and 24 rows.
constexpr long long CONSOLE_LAST_COLUMN = 79;
constexpr long long CONSOLE_LAST_ROW = 23;

}  // namespace

void VontraInterpreter::_execute_off_command(TokenSpan args) {
    if (!args.empty() && word_of(args.front()) == "ERROR") {
        on_error_goto_line.reset();
        return;
    }
    // The words are joined again with single blanks so that the message can show what followed
    // OFF.
    std::string words;
    for (const Token& token : args) {
        if (!words.empty()) words += ' ';
        words += token_text(token);
    }
    throw ValueError(_f("Unknown command: OFF %s", words));
}

void VontraInterpreter::_execute_cursor_command(TokenSpan args) {
    // Commas inside parentheses do not split, so an array element such as A(1,2) stays one
    // argument.
    const std::vector<TokenSpan> parts = _split_by_comma_outside_parens(args);
    if (parts.size() != 2) throw ValueError(_("CURSOR command requires two arguments: x, y."));
    // Evaluated outside the try, so an error inside an expression keeps its own message; only a
    // failed conversion to an integer gets the CURSOR one.
    const Value x = _eval_operand(parts[0]);
    const Value y = _eval_operand(parts[1]);
    long long column = 0;
    long long row = 0;
    try {
        column = to_integer(x);
        row = to_integer(y);
    } catch (const ValueError&) {
        throw ValueError(_("Invalid CURSOR arguments: numbers x, y expected."));
    } catch (const TypeError&) {
        throw ValueError(_("Invalid CURSOR arguments: numbers x, y expected."));
    }
    // Positions outside the console are pulled to its edge, not refused: CURSOR 100, -5 gives
    // column 79, row 0. Both conversions have succeeded by now, so a bad y cannot leave a new x
    // behind.
    current_print_col = std::clamp(column, 0LL, CONSOLE_LAST_COLUMN);
    current_print_row = std::clamp(row, 0LL, CONSOLE_LAST_ROW);
    cursor_was_set = true;
}

void VontraInterpreter::_execute_poke_command(TokenSpan args) {
    const auto comma = std::find_if(args.begin(), args.end(), [](const Token& t) { return token_is(t, ","); });
    if (comma == args.end()) throw ValueError(_("Invalid POKE syntax: 'address, value' expected."));
    const size_t split = static_cast<size_t>(comma - args.begin());
    const long long address = to_integer(_eval_operand(args.first(split)));
    const long long value = to_integer(_eval_operand(args.subspan(split + 1)));
    // Checked after both operands are converted, so an error in them is reported first.
    if (!memory_map) throw RuntimeError(_("The emulated memory is not available."));
    memory_map->poke(address, value);
    if (_is_program_ram_address(address)) {
        // The program is rebuilt from its changed image before the next
        // statement runs, and the editor shows it.
        _program_ram_dirty = true;
        _refresh_program_lines_from_memory_if_needed(true);
    }
}

void VontraInterpreter::_execute_out_command(TokenSpan args) {
    const std::vector<TokenSpan> parts = _split_by_comma_outside_parens(args);
    if (parts.size() < 2) throw ValueError(_("OUT command requires at least two arguments: OUT port, data."));
    // _out_port keeps the low 16 bits of the port and the low 8 of each byte.
    const long long port = to_integer(_eval_operand(parts[0]));
    // The data values go to the same port from left to right, each evaluated just before it is
    // sent. If the third one fails, the first two are already out.
    for (size_t i = 1; i < parts.size(); ++i) _out_port(port, to_integer(_eval_operand(parts[i])));
}

void VontraInterpreter::_execute_clear_command(TokenSpan) {
    // Only variables go; for_loop_stack and user_functions are untouched. A NEXT after CLEAR still
    // finds its loop and counts on from 0.
    scalar_vars.clear();
    array_vars.clear();
}

void VontraInterpreter::_execute_pitch_command(TokenSpan args) {
    if (args.empty()) throw ValueError(_("PITCH command requires an argument."));
    const long long pitch = to_integer(_eval_operand(args));
    // Tested before the assignment and before narrowing to int, so a refused value leaves the old
    // pitch in force. LIST passes this pitch along with its output.
    if (pitch < 0 || pitch > 255) throw ValueError(_("PITCH value must be in range 0–255."));
    pitch_period = static_cast<int>(pitch);
}

void VontraInterpreter::_execute_randomize_command(TokenSpan) { random_seed_unpredictable(); }

void VontraInterpreter::_execute_erase_command(TokenSpan) {
    // Without a callback the statement reports that in the output and does not raise an error, so
    // the program can go on.
    if (erase_callback)
        erase_callback();
    else
        _output_text(_("ERASE: (callback is not defined)"));
}

void VontraInterpreter::_execute_mode_command(TokenSpan args) {
    if (args.empty()) throw ValueError(_("MODE command requires argument 0 or 1."));
    const long long mode = to_integer(_eval_operand(args));
    // The check follows the conversion to an integer, and a refused value keeps the current mode.
    if (mode != 0 && mode != 1) throw ValueError(_("Invalid value for MODE. Use 0 or 1."));
    output_mode = static_cast<int>(mode);
}

void VontraInterpreter::_execute_key_command(TokenSpan) {
    // The pending key is taken out of the buffer and dropped.
    if (key_callback) key_callback();
}

}  // namespace vontra
