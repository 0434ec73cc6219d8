// INPUT's rule for the lines the user types, shared by every front end: a
// line gives values to the variables still waiting, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/interpreter_callbacks.h"

namespace vontra {

// Appends to `values` what one typed line answers for `variables` from
// variables[values.size()] on. The line is split at commas and each value
// trimmed; an empty line is one empty value. An empty value gives "0" to a
// numeric variable and "" to a string; a string variable takes the value
// as typed; a numeric variable takes a number (is_numeric_input) as its
// numeric_input_text. Values beyond the last variable are dropped. False
// when a numeric variable got something that is not a number: the values
// before it stay, the rest of the line is dropped, and the front end asks
// the user to type again ("Please re-type").
bool take_input_answers(std::string_view line, const std::vector<InputVarInfo>& variables,
                        std::vector<std::string>& values);

}  // namespace vontra
