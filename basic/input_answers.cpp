/*
 * Walks one typed line comma by comma, with the size of `values` as the index of the next variable
 * to fill, so a later line continues where this one ended.
 */
#include "basic/input_answers.h"

#include "basic/value.h"
#include "core/codepoints.h"

namespace vontra {

bool take_input_answers(std::string_view line, const std::vector<InputVarInfo>& variables,
                        std::vector<std::string>& values) {
    const std::string_view text = strip_space(line);
    std::size_t start = 0;
    while (values.size() < variables.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view value =
            strip_space(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const InputVarInfo& variable = variables[values.size()];
        if (value.empty()) {
            values.emplace_back(variable.is_string ? "" : "0");
        } else if (variable.is_string) {
            values.emplace_back(value);
        } else if (is_numeric_input(value)) {
            values.push_back(numeric_input_text(value));
        } else {
            return false;
        }
        // True is also returned when variables are still waiting; only the sizes tell.
        if (comma == std::string_view::npos) break;
        // After a final comma this equals the text's size, which substr accepts: "A," answers two
        // string variables with "A" and "".
        start = comma + 1;
    }
    return true;
}

}  // namespace vontra
