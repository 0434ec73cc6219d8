// Assignment, with or without LET, to a variable or an array element, and
// the note of the string variable an assignment last made longer.
#include <algorithm>
#include <vector>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

void VontraInterpreter::_handle_assignment(TokenSpan tokens) {
    const auto equals = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return token_is(t, "="); });
    if (equals == tokens.end() || equals == tokens.begin())
        throw ValueError(_("Invalid syntax in assignment statement."));
    const TokenSpan left = tokens.first(static_cast<size_t>(equals - tokens.begin()));
    // A later "=" belongs to the right side, which is then a comparison.
    Value value = _eval_expr_from_tokens(tokens.subspan(left.size() + 1));

    const std::string name = token_text(left.front());
    const std::string key = normalize_var_name(std::string_view(name));
    if (left.size() >= 2 && token_is(left[1], "(")) {
        const TokenSpan index_tokens = left.size() > 3 ? left.subspan(2, left.size() - 3) : TokenSpan();
        const std::vector<long long> indices = _eval_indices(index_tokens);
        _auto_dimensioned_array(name, key, indices.size()).set_value(indices, std::move(value));
        return;
    }
    _track_string_var_extension(key, value);
    scalar_vars.set(key, std::move(value));
}

void VontraInterpreter::_track_string_var_extension(const std::string& var_key, const Value& new_value) {
    const std::string* text = std::get_if<std::string>(&new_value);
    if (!text || !is_string_var_name(var_key)) return;
    auto old = scalar_vars.find(var_key);
    const std::string* old_text = old == scalar_vars.end() ? nullptr : std::get_if<std::string>(&old->second);
    if (count_code_points(*text) > (old_text ? count_code_points(*old_text) : 0)) _last_extended_string_var_name = var_key;
}

}  // namespace vontra
