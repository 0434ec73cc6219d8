// The DATA list: every constant of the program's DATA statements, in line
// order, gathered whenever program_lines is replaced. READ takes from it.
#include <string>

#include "basic/interpreter.h"
#include "core/codepoints.h"

namespace vontra {

namespace {

// A DATA item as a number: the decimal reading, where single underscores
// may also stand between two digits (1_000).
std::optional<double> read_data_number(const std::string& item) {
    if (item.find('_') == std::string::npos) return read_decimal(item);
    std::string digits;
    digits.reserve(item.size());
    for (size_t i = 0; i < item.size(); ++i) {
        if (item[i] != '_') {
            digits += item[i];
            continue;
        }
        const bool between_digits =
            i > 0 && i + 1 < item.size() && is_ascii_digit(item[i - 1]) && is_ascii_digit(item[i + 1]);
        if (!between_digits) return std::nullopt;
    }
    return read_decimal(digits);
}

Value data_constant(const TokenList& item_tokens) {
    std::string joined;
    for (const Token& token : item_tokens) joined += token_text(token);
    const std::string item(strip_space(joined));
    if (!item.empty() && item.front() == '"' && item.back() == '"') {
        return item.size() >= 2 ? item.substr(1, item.size() - 2) : std::string();
    }
    if (auto number = read_data_number(item)) return *number;
    return item;
}

}  // namespace

std::vector<Value> VontraInterpreter::_parse_data_constants(const TokenList& tokens) {
    std::vector<Value> constants;
    TokenList item;
    auto finish = [&] {
        if (item.empty()) return;  // two commas in a row, or a leading one, give nothing
        constants.push_back(data_constant(item));
        item.clear();
    };
    for (const Token& token : tokens) {
        if (token_is(token, ",")) {
            finish();
        } else {
            item.push_back(token);
        }
    }
    finish();
    return constants;
}

void VontraInterpreter::_preprocess_data_statements() {
    for (const auto& [number, line] : program_lines) {
        if (line.tokens.empty()) continue;
        for (const TokenList& statement : _split_commands_by_colon(line.tokens)) {
            const auto word = token_string(statement.front());
            if (!word || to_upper(*word) != "DATA") continue;
            const TokenList items(statement.begin() + 1, statement.end());
            for (Value& constant : _parse_data_constants(items)) data_values.push_back(std::move(constant));
        }
    }
}

}  // namespace vontra
