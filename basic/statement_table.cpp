// The statement table: the word of every statement that neither the line
// dispatcher nor the THEN context carries out itself, and its handler.
// Adding a statement is one row here (and its handler's declaration in
// interpreter.h); the handler gets the tokens after the word.
#include <algorithm>
#include <array>
#include <string_view>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

struct StatementRow {
    std::string_view word;
    VontraInterpreter::StatementHandler handler;
};

}  // namespace

VontraInterpreter::StatementHandler VontraInterpreter::_statement_handler(std::string_view word) {
    using VI = VontraInterpreter;
    static constexpr std::array ROWS = {
        StatementRow{"REM", &VI::_execute_nothing},
        StatementRow{"PRINT", &VI::_execute_print_command},
        StatementRow{"?", &VI::_execute_print_command},
        StatementRow{"SAY", &VI::_execute_print_command},
        StatementRow{"LPRINT", &VI::_execute_lprint_command},
        StatementRow{"OFF", &VI::_execute_off_command},
        StatementRow{"CURSOR", &VI::_execute_cursor_command},
        StatementRow{"POKE", &VI::_execute_poke_command},
        StatementRow{"OUT", &VI::_execute_out_command},
        // The constants were gathered when the program was loaded.
        StatementRow{"DATA", &VI::_execute_nothing},
        StatementRow{"RESTORE", &VI::_execute_restore_command},
        StatementRow{"READ", &VI::_execute_read_command},
        StatementRow{"DIM", &VI::_execute_dim_command},
        StatementRow{"CLEAR", &VI::_execute_clear_command},
        StatementRow{"PITCH", &VI::_execute_pitch_command},
        StatementRow{"CLICK", &VI::_execute_click_command},
        StatementRow{"BEEP", &VI::_execute_beep_command},
        StatementRow{"SOUND", &VI::_execute_sound_command},
        StatementRow{"INPUT", &VI::_execute_input_command},
        StatementRow{"RANDOMIZE", &VI::_execute_randomize_command},
        StatementRow{"ERASE", &VI::_execute_erase_command},
        StatementRow{"RENUM", &VI::_execute_renum_command},
        StatementRow{"LIST", &VI::_execute_list_command},
        StatementRow{"LLIST", &VI::_execute_llist_command},
        StatementRow{"EDIT", &VI::_execute_edit_command},
        StatementRow{"MODE", &VI::_execute_mode_command},
        StatementRow{"KEY$", &VI::_execute_key_command},
        StatementRow{"LOAD", &VI::_execute_load_command},
        StatementRow{"SAVE", &VI::_execute_save_command},
        StatementRow{"DIR", &VI::_execute_dir_command},
    };
    const auto row = std::find_if(ROWS.begin(), ROWS.end(), [&](const StatementRow& r) { return r.word == word; });
    return row == ROWS.end() ? nullptr : row->handler;
}

bool VontraInterpreter::_handle_standard_command(TokenSpan tokens, const VontraBasicLine&, long long) {
    if (tokens.empty()) return false;
    const std::string* text = token_string(tokens.front());
    const StatementHandler handler =
        text ? _statement_handler(KeywordKey(*text).view()) : nullptr;
    if (!handler)
        throw ValueError(_f("Unknown command or syntax error: '%s'", to_upper(token_text(tokens.front()))));
    (this->*handler)(tokens.subspan(1));
    return false;
}

void VontraInterpreter::_execute_nothing(TokenSpan) {}

}  // namespace vontra
