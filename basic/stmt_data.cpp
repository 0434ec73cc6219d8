// The statements that move values into variables: READ from the DATA
// list, INPUT from the user, RESTORE (rewinds the DATA list) and DIM.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// One variable of a READ or INPUT list.
struct Target {
    std::string name;    // the first token's text, without indices
    std::string key;     // its variable key
    bool is_string = false;
    bool is_element = false;
    TokenSpan indices;   // an element's index expressions

    // Members are initialised in declaration order, so name is ready when key and is_string are
    // derived from it. The token list must not be empty, because its front is read at once. For
    // A(1,2), six tokens, indices covers the three tokens 1 , 2; for A() it stays empty. It is a
    // view, so the tokens must outlive the target.
    explicit Target(TokenSpan tokens)
        : name(token_text(tokens.front())),
          key(normalize_var_name(std::string_view(name))),
          is_string(is_string_var_name(name)),
          is_element(tokens.size() > 1 && token_is(tokens[1], "(")) {
        // The last token is taken to be the closing parenthesis.
        if (is_element && tokens.size() > 3) indices = tokens.subspan(2, tokens.size() - 3);
    }
};

// READ's text of a number read into a string variable: whole numbers
// without a decimal point, others in their shortest form, and a blank in
// front of a number that is not negative.
std::string read_number_text(double number) {
    // An infinity equals its own truncation, so the finite test is what keeps it away from
    // integral_digits.
    std::string text = std::isfinite(number) && number == std::trunc(number) ? integral_digits(number)
                                                                             : plain_text(number);
    // 5 becomes " 5" and -2 stays "-2"; zero gets the blank too.
    if (number >= 0) text.insert(text.begin(), ' ');
    return text;
}

}  // namespace

// The key finds the array, while the name decides whether a newly made one holds strings.
BasicArray& VontraInterpreter::_auto_dimensioned_array(const std::string& name, const std::string& key,
                                                       size_t dimensions) {
    return auto_dimensioned_array(array_vars, key, is_string_var_name(name), dimensions);
}

std::vector<long long> VontraInterpreter::_eval_indices(TokenSpan index_tokens, const PreparedLine* line) {
    std::vector<long long> indices;
    for (TokenSpan index : _split_by_comma_outside_parens(index_tokens))
        indices.push_back(to_integer(_eval_at(line, index)));
    return indices;
}

// Only the read position moves; the DATA values and the variables stay as they are.
void VontraInterpreter::_execute_restore_command(TokenSpan) { data_pointer = 0; }

void VontraInterpreter::_execute_read_command(TokenSpan args) {
    for (TokenSpan tokens : _split_by_comma_outside_parens(args)) {
        // Checked for each variable in turn, so with one value left READ A,B stores A and then
        // raises the error.
        if (data_pointer < 0 || data_pointer >= static_cast<long long>(data_values.size()))
            throw ValueError(_("Out of DATA"));
        const Target target(tokens);
        const Value& item = data_values[static_cast<size_t>(data_pointer)];
        Value value;
        // A string variable takes either kind of item, a number being turned into text; a numeric
        // variable takes numbers only. The item is copied, so it can be read again after RESTORE.
        if (target.is_string) {
            const std::string* text = std::get_if<std::string>(&item);
            value = text ? *text : read_number_text(as_double(item));
        } else {
            if (std::holds_alternative<std::string>(item))
                throw TypeError(_f("Type mismatch: attempted to read string into numeric variable %s", target.name));
            value = item;
        }
        if (target.is_element) {
            const size_t dimensions = _split_by_comma_outside_parens(target.indices).size();
            BasicArray& array = _auto_dimensioned_array(target.name, target.key, dimensions);
            // The indices are evaluated after the variables before this one are stored: with DATA
            // 3,7, READ N,A(N) puts 7 into A(3).
            array.set_value(_eval_indices(target.indices, _operand_line), std::move(value));
        } else {
            // Must come before the store, since it compares the new text with the one still held
            // in scalar_vars.
            _track_string_var_extension(target.key, value);
            scalar_vars.set(target.key, std::move(value));
        }
        // Reached only once the value is stored; after a type mismatch the same item is still
        // next.
        ++data_pointer;
    }
}

void VontraInterpreter::_execute_input_command(TokenSpan args) {
    // The first semicolon splits the statement: in INPUT "Name"; A$ one token is the prompt and
    // the rest are variables.
    const auto semicolon = std::find_if(args.begin(), args.end(), [](const Token& t) { return token_is(t, ";"); });
    TokenSpan prompt_tokens;
    TokenSpan variable_tokens = args;
    if (semicolon != args.end()) {
        const size_t split = static_cast<size_t>(semicolon - args.begin());
        prompt_tokens = args.first(split);
        variable_tokens = args.subspan(split + 1);
    }
    // The whole list is taken apart before the user is asked, so a missing variable name is
    // reported without a prompt.
    std::vector<Target> targets;
    for (TokenSpan tokens : _split_by_comma_outside_parens(variable_tokens)) targets.emplace_back(tokens);
    if (targets.empty()) throw ValueError(_("Missing variable name in INPUT."));

    // Stays unset when nothing stands before the semicolon, which the callback can tell from a
    // prompt that evaluates to an empty text.
    std::optional<std::string> prompt;
    if (!prompt_tokens.empty()) prompt = plain_text(_eval_expr_from_tokens(prompt_tokens));
    std::vector<InputVarInfo> var_info_list;
    var_info_list.reserve(targets.size());
    for (const Target& target : targets) var_info_list.push_back({target.name, target.is_string});

    // Without a callback each target gets an empty text, and the loop below still assigns them
    // all.
    const std::vector<std::string> values =
        input_callback ? input_callback(prompt, var_info_list) : std::vector<std::string>(targets.size());

    // A run stopped during the wait gives fewer values; only those are stored.
    const size_t count = std::min(values.size(), targets.size());
    // Answers are stored in order, so in INPUT N,A(N) the index uses the N just entered.
    for (size_t i = 0; i < count; ++i) {
        const Target& target = targets[i];
        const std::string& text = values[i];
        if (target.is_element) {
            const size_t dimensions = _split_by_comma_outside_parens(target.indices).size();
            BasicArray& array = _auto_dimensioned_array(target.name, target.key, dimensions);
            // The array's own kind decides the conversion here, not the spelling of the name.
            Value value = array.is_string ? Value(text) : Value(to_number(text));
            array.set_value(_eval_indices(target.indices), std::move(value));
        } else {
            Value value = target.is_string ? Value(text) : Value(to_number(text));
            _track_string_var_extension(target.key, value);
            scalar_vars.set(target.key, std::move(value));
        }
    }
}

void VontraInterpreter::_execute_dim_command(TokenSpan args) {
    // Declarations end at the commas that lie outside every parenthesis.
    std::vector<TokenSpan> declarations;
    int depth = 0;
    size_t start = 0;
    // Runs one step past the last token so that the end closes the final declaration as a comma
    // would. In DIM A(2,3),B(4) the comma at index 3 has depth 1 and is passed over; the one at
    // index 6 has depth 0 and cuts.
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i < args.size() && token_is(args[i], "("))
            ++depth;
        else if (i < args.size() && token_is(args[i], ")"))
            --depth;
        else if (i == args.size() || (depth == 0 && token_is(args[i], ","))) {
            // Empty pieces, as after a trailing comma, are dropped.
            if (i > start) declarations.push_back(args.subspan(start, i - start));
            start = i + 1;
        }
    }
    // Tested before the first array is made, so unbalanced parentheses leave array_vars unchanged.
    if (depth != 0) throw ValueError(_("Invalid DIM syntax: Mismatched parentheses."));

    // Arrays are created one by one; those made before a failing declaration remain.
    for (TokenSpan declaration : declarations) {
        if (declaration.size() < 3 || !token_is(declaration[1], "(") || !token_is(declaration.back(), ")")) {
            std::string joined;
            for (const Token& token : declaration) joined += token_text(token);
            throw ValueError(lang::format_message(_("Invalid syntax in DIM declaration: %(tokens)s"),
                                                  lang::NamedArgs{{"tokens", joined}}));
        }
        const std::string name = token_text(declaration.front());
        const std::string key = normalize_var_name(std::string_view(name));
        // This also catches a repeat within one statement: DIM A(2),A(3) creates the first and
        // fails on the second.
        if (array_vars.count(key)) throw ValueError(_f("Array '%s' already dimensioned.", name));
        // Bounds are full expressions, evaluated when DIM runs: with N at 5, DIM A(N*2) gets the
        // bound 10.
        const std::vector<long long> bounds =
            _eval_indices(declaration.subspan(2, declaration.size() - 3), _operand_line);
        array_vars.emplace(key, BasicArray(bounds, is_string_var_name(name)));
    }
}

}  // namespace vontra
