// The statement table: every statement word and the handler that carries it
// out, one row each. A line is prepared once (line_dispatch.cpp): each of its
// statements gets its handler from here, so running it compares no words.
// Adding a statement is one row here (and its handler's declaration in
// interpreter.h).
#include <algorithm>
#include <array>
#include <string_view>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

enum class StatementKind {
    // Carried out wherever it stands, whatever follows its word.
    CONTROL,
    // The same, and reached on its own through _handle_jump_command.
    JUMP,
    // Reached on its own through _handle_standard_command. When its word is
    // not one of COMMAND_KEYWORDS, an "=" in the statement makes it an
    // assignment to a variable of that name (SAY A=B assigns).
    STANDARD,
};

// The word is matched exactly, so it has to be spelled in the form word_of gives. The handler's
// result tells the run loop whether the line index has already been moved.
struct StatementRow {
    std::string_view word;
    StatementKind kind;
    StatementHandler handler;
};

// Fits an executor that takes only arguments to the StatementHandler signature. The executor is a
// template argument, so each one gets a function of its own whose address can stand in the table.
// The result is false because such statements report no jump, and the run goes on with what
// follows.
template <void (VontraInterpreter::*Execute)(TokenSpan args)>
bool VontraInterpreter::_statement_with_args(TokenSpan statement, const StatementSite&) {
    (this->*Execute)(statement.subspan(1));
    return false;
}

// Like _statement_with_args, but _operand_line names the statement's prepared line while the
// executor runs; it is null for a statement run on its own. The former value is put back instead
// of null, so a statement run inside another leaves the outer one's line in place.
template <void (VontraInterpreter::*Execute)(TokenSpan args)>
bool VontraInterpreter::_statement_with_operands(TokenSpan statement, const StatementSite& site) {
    const PreparedLine* const outer = _operand_line;
    _operand_line = site.line.get();
    try {
        (this->*Execute)(statement.subspan(1));
    } catch (...) {
        // An error need not end the run, since ON ERROR can send it on to another line. Without
        // this the pointer would still name the failed statement's line there.
        _operand_line = outer;
        throw;
    }
    _operand_line = outer;
    return false;
}

namespace {

constexpr auto CONTROL = StatementKind::CONTROL;
constexpr auto JUMP = StatementKind::JUMP;
constexpr auto STANDARD = StatementKind::STANDARD;

// For a statement run on its own: it belongs to no prepared line.
const std::shared_ptr<const PreparedLine> NO_LINE;

}  // namespace

// Gives null for an empty or unknown word. The row lies in a static table, so the pointer stays
// valid for the life of the process. The search takes the first match, so a second row with the
// same word would not be reached.
const StatementRow* VontraInterpreter::_statement_row(std::string_view word) {
    using VI = VontraInterpreter;
    static constexpr std::array ROWS = {
        StatementRow{"IF", CONTROL, &VI::_statement_if},
        StatementRow{"FOR", CONTROL, &VI::_statement_for},
        StatementRow{"DEF", CONTROL, &VI::_statement_def},
        StatementRow{"GOSUB", CONTROL, &VI::_statement_gosub},
        StatementRow{"LET", CONTROL, &VI::_statement_let},
        StatementRow{"NEXT", JUMP, &VI::_statement_next},
        StatementRow{"GOTO", JUMP, &VI::_statement_goto},
        StatementRow{"RETURN", JUMP, &VI::_statement_return},
        StatementRow{"END", JUMP, &VI::_statement_end},
        StatementRow{"STOP", JUMP, &VI::_statement_stop},
        StatementRow{"ON", JUMP, &VI::_statement_on},
        StatementRow{"RUN", JUMP, &VI::_statement_run},
        StatementRow{"NEW", JUMP, &VI::_statement_new},
        StatementRow{"SYSTEM", JUMP, &VI::_statement_system},
        StatementRow{"REM", STANDARD, &VI::_statement_with_args<&VI::_execute_nothing>},
        StatementRow{"PRINT", STANDARD, &VI::_statement_with_operands<&VI::_execute_print_command>},
        StatementRow{"?", STANDARD, &VI::_statement_with_operands<&VI::_execute_print_command>},
        StatementRow{"SAY", STANDARD, &VI::_statement_with_operands<&VI::_execute_print_command>},
        StatementRow{"LPRINT", STANDARD, &VI::_statement_with_operands<&VI::_execute_lprint_command>},
        StatementRow{"OFF", STANDARD, &VI::_statement_with_args<&VI::_execute_off_command>},
        StatementRow{"CURSOR", STANDARD, &VI::_statement_with_operands<&VI::_execute_cursor_command>},
        StatementRow{"POKE", STANDARD, &VI::_statement_with_operands<&VI::_execute_poke_command>},
        StatementRow{"OUT", STANDARD, &VI::_statement_with_operands<&VI::_execute_out_command>},
        // The constants were gathered when the program was loaded.
        StatementRow{"DATA", STANDARD, &VI::_statement_with_args<&VI::_execute_nothing>},
        StatementRow{"RESTORE", STANDARD, &VI::_statement_with_args<&VI::_execute_restore_command>},
        StatementRow{"READ", STANDARD, &VI::_statement_with_operands<&VI::_execute_read_command>},
        StatementRow{"DIM", STANDARD, &VI::_statement_with_operands<&VI::_execute_dim_command>},
        StatementRow{"CLEAR", STANDARD, &VI::_statement_with_args<&VI::_execute_clear_command>},
        StatementRow{"PITCH", STANDARD, &VI::_statement_with_operands<&VI::_execute_pitch_command>},
        StatementRow{"CLICK", STANDARD, &VI::_statement_with_operands<&VI::_execute_click_command>},
        StatementRow{"BEEP", STANDARD, &VI::_statement_with_args<&VI::_execute_beep_command>},
        StatementRow{"SOUND", STANDARD, &VI::_statement_with_operands<&VI::_execute_sound_command>},
        StatementRow{"INPUT", STANDARD, &VI::_statement_with_args<&VI::_execute_input_command>},
        StatementRow{"RANDOMIZE", STANDARD, &VI::_statement_with_args<&VI::_execute_randomize_command>},
        StatementRow{"ERASE", STANDARD, &VI::_statement_with_args<&VI::_execute_erase_command>},
        StatementRow{"RENUM", STANDARD, &VI::_statement_with_args<&VI::_execute_renum_command>},
        StatementRow{"LIST", STANDARD, &VI::_statement_with_args<&VI::_execute_list_command>},
        StatementRow{"LLIST", STANDARD, &VI::_statement_with_args<&VI::_execute_llist_command>},
        StatementRow{"EDIT", STANDARD, &VI::_statement_with_args<&VI::_execute_edit_command>},
        StatementRow{"MODE", STANDARD, &VI::_statement_with_operands<&VI::_execute_mode_command>},
        StatementRow{"KEY$", STANDARD, &VI::_statement_with_args<&VI::_execute_key_command>},
        StatementRow{"LOAD", STANDARD, &VI::_statement_with_args<&VI::_execute_load_command>},
        StatementRow{"SAVE", STANDARD, &VI::_statement_with_args<&VI::_execute_save_command>},
        StatementRow{"DIR", STANDARD, &VI::_statement_with_args<&VI::_execute_dir_command>},
    };
    if (word.empty()) return nullptr;
    const auto row = std::find_if(ROWS.begin(), ROWS.end(), [&](const StatementRow& r) { return r.word == word; });
    return row == ROWS.end() ? nullptr : row;
}

// Chooses the handler in three steps whose order matters: control and jump words first, then
// assignments, then the remaining rows. Callers can keep the result, as it depends only on the
// statement's tokens.
StatementHandler VontraInterpreter::_statement_handler(TokenSpan statement) {
    if (statement.empty()) return &VontraInterpreter::_statement_with_args<&VontraInterpreter::_execute_nothing>;
    const KeywordKey word = word_of(statement.front());
    const StatementRow* row = _statement_row(word.view());
    // This comes before the test for an equals sign because IF A=1 THEN 50 and FOR I=1 TO 3 hold
    // one without being assignments.
    if (row && row->kind != STANDARD) return row->handler;
    if (!COMMAND_KEYWORDS.contains(word.view()) && holds_equals_sign(statement))
        return &VontraInterpreter::_statement_assignment;
    // An unknown word gets a handler too, so its error is raised when the statement runs and not
    // when its line is prepared. A faulty line that the program never reaches stops nothing.
    return row ? row->handler : &VontraInterpreter::_statement_unknown;
}

// Makes no test for an equals sign: X=5 has no row and ends in the unknown-command error, as do
// control and jump words. Assignments therefore have to be told apart before this is called.
bool VontraInterpreter::_handle_standard_command(TokenSpan tokens, const VontraBasicLine&, long long cmd_index) {
    if (tokens.empty()) return false;
    const StatementRow* row = _statement_row(word_of(tokens.front()).view());
    // The site keeps a reference to the line pointer, so it is given the lasting NO_LINE and not a
    // temporary. A negative cmd_index marks a statement of a THEN part.
    const StatementSite site{NO_LINE, _sorted_line_numbers, cmd_index, cmd_index < 0};
    if (!row || row->kind != STANDARD) return _statement_unknown(tokens, site);
    return (this->*row->handler)(tokens, site);
}

// False means either that the word is no jump word or that its handler ran without jumping, as the
// result does not tell these apart. Targets are looked up in the line numbers passed in, which
// need not be the interpreter's own list.
bool VontraInterpreter::_handle_jump_command(TokenSpan tokens, const std::vector<long long>& sorted_line_numbers,
                                             long long cmd_index) {
    if (tokens.empty()) return false;
    const StatementRow* row = _statement_row(word_of(tokens.front()).view());
    if (!row || row->kind != JUMP) return false;
    return (this->*row->handler)(tokens, StatementSite{NO_LINE, sorted_line_numbers, cmd_index, cmd_index < 0});
}

// Never returns normally. The statement must hold at least one token, whose text goes into the
// message in capitals: foo 1 is reported as FOO.
bool VontraInterpreter::_statement_unknown(TokenSpan statement, const StatementSite&) {
    throw ValueError(_f("Unknown command or syntax error: '%s'", to_upper(token_text(statement.front()))));
}

bool VontraInterpreter::_statement_assignment(TokenSpan statement, const StatementSite& site) {
    _assignment_at(statement, site);
    return false;
}

// Without its word the statement is an ordinary assignment, so LET A=1 and A=1 take the same path.
// A bare LET leaves no tokens and goes on to _handle_assignment.
bool VontraInterpreter::_statement_let(TokenSpan statement, const StatementSite& site) {
    _assignment_at(statement.subspan(1), site);
    return false;
}

// The tokens are taken apart once, inside the lambda, and later runs use the stored plan. The
// lambda dereferences site.line, so it may run only for a site that has a prepared line.
void VontraInterpreter::_assignment_at(TokenSpan tokens, const StatementSite& site) {
    AssignmentPlan* plan = _statement_plan<AssignmentPlan>(site, [&] {
        AssignmentPlan made;
        const auto equals =
            std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return token_is(t, "="); });
        // The plan is returned with valid still false, which sends the statement to
        // _handle_assignment below.
        if (equals == tokens.end() || equals == tokens.begin()) return made;
        const TokenSpan left = tokens.first(static_cast<size_t>(equals - tokens.begin()));
        // The first equals sign divides the statement and later ones stay on the right. In
        // A(2)=B+1 the left side is the four tokens A ( 2 ), so the right side starts at token 5,
        // just past the sign.
        const TokenSpan right = tokens.subspan(left.size() + 1);
        made.name = token_text(left.front());
        made.key = normalize_var_name(std::string_view(made.name));
        made.is_string = is_string_var_name(made.key);
        made.appends = left.size() == 1 && _appends_to_itself(made.key, right);
        made.element = left.size() >= 2 && token_is(left[1], "(");
        made.right = _planned(*site.line, right);
        if (made.element) {
            // Three tokens are not indices: the name and the two parentheses. A(1,2) has six
            // tokens, so three are taken from position 2: 1 , 2. The size test gives A() an empty
            // list and keeps the unsigned subtraction from wrapping when only A( is there.
            const TokenSpan index_tokens = left.size() > 3 ? left.subspan(2, left.size() - 3) : TokenSpan();
            for (TokenSpan index : _split_by_comma_outside_parens(index_tokens))
                made.indices.push_back(_planned(*site.line, index));
        }
        made.valid = true;
        return made;
    });
    // Planned assignment covers plain variables and array elements; an append such as T$=T$+X$
    // takes the ordinary path although its plan is valid.
    if (plan && plan->valid && !plan->appends)
        _assign_by_plan(*plan);
    else
        _handle_assignment(tokens, site.line.get());
}

// REM and DATA need a handler even though they do nothing when run; without a row they would raise
// the unknown-command error.
void VontraInterpreter::_execute_nothing(TokenSpan) {}

}  // namespace vontra
