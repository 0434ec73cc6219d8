// The tests' one way to the interpreter's private members: each is reached
// under its own name without the leading "_", as in
// internals(interpreter).soft_reset() or internals(interpreter).program_ram_dirty().
#pragma once

#include <string_view>

#include "basic/interpreter.h"

namespace vontra::testing {

// `Interpreter` is VontraInterpreter or const VontraInterpreter; the fields
// come back as references of the same constness.
template <typename Interpreter>
class InterpreterInternals {
public:
    // Holds only a reference, so the interpreter must outlive this object.
    explicit InterpreterInternals(Interpreter& in) : in_(in) {}

    // --- Fields ---
    auto& program_ram_valid() const { return in_._program_ram_valid; }
    // auto& keeps the constness of the interpreter: through a const one the field can only be
    // read, otherwise an assignment changes the interpreter itself. The const on the accessor does
    // not matter here, because it does not reach through the reference in_.
    auto& program_ram_dirty() const { return in_._program_ram_dirty; }
    auto& program_ram_end_exclusive() const { return in_._program_ram_end_exclusive; }
    auto& last_extended_string_var_name() const { return in_._last_extended_string_var_name; }
    auto& rtc_latch() const { return in_._rtc_latch; }

    // --- Methods ---
    void soft_reset() const { in_._soft_reset(); }
    // Members of a class template are compiled only when used, so a wrapper for a non-const method
    // may stand here for the const interpreter too; only calling it there fails to compile.
    bool honour_stop_request() const { return in_._honour_stop_request(); }
    void out_port(long long port, long long value) const { in_._out_port(port, value); }
    void enter_program_line(const VontraBasicLine& line) const { in_._enter_program_line(line); }
    int peek16(long long address) const { return in_._peek16(address); }
    bool is_program_ram_address(long long address) const { return in_._is_program_ram_address(address); }
    std::vector<TokenizedLine> read_tokenized_program_from_memory() const {
        return in_._read_tokenized_program_from_memory();
    }
    // The default for update_editor is set here and passed on explicitly, so a default in the
    // interpreter's own declaration has no effect on calls made this way.
    bool refresh_program_lines_from_memory_if_needed(bool update_editor = false) const {
        return in_._refresh_program_lines_from_memory_if_needed(update_editor);
    }
    bool handle_standard_command(TokenSpan tokens, const VontraBasicLine& line, long long cmd_index) const {
        return in_._handle_standard_command(tokens, line, cmd_index);
    }

    // --- Static helpers ---
    static std::vector<TokenList> split_line_into_commands(TokenSpan tokens) {
        // Needs no interpreter object, so a test can call it through the Internals alias below.
        return VontraInterpreter::_split_line_into_commands(tokens);
    }
    static std::vector<TokenList> split_commands_by_colon(const TokenList& tokens) {
        return VontraInterpreter::_split_commands_by_colon(tokens);
    }
    static std::vector<TokenSpan> split_args_by_delimiter(TokenSpan tokens, std::string_view delimiter) {
        return VontraInterpreter::_split_args_by_delimiter(tokens, delimiter);
    }

private:
    Interpreter& in_;
};

// Overload resolution picks this one for an interpreter that can be changed and the next one for a
// const interpreter, so tests need not name the template argument.
inline InterpreterInternals<VontraInterpreter> internals(VontraInterpreter& in) {
    return InterpreterInternals<VontraInterpreter>(in);
}
inline InterpreterInternals<const VontraInterpreter> internals(const VontraInterpreter& in) {
    return InterpreterInternals<const VontraInterpreter>(in);
}
// For the static helpers.
using Internals = InterpreterInternals<VontraInterpreter>;

}  // namespace vontra::testing
