// The bytes of a tokenised .bas file holding `program` (program text, one
// numbered line a line), as the interpreter saves it.
#pragma once

#include <string>

#include "basic/interpreter.h"
#include "editor/program_text_state.h"

namespace vontra::testing {

inline std::string bas_bytes(const std::string& program) {
    VontraInterpreter interpreter;
    interpreter.load_program(numbered_program_lines(program));
    const Bytes bytes = interpreter.serialize_program();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vontra::testing
