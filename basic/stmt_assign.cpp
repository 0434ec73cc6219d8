// Assignment, with or without LET, to a variable or an array element, and
// the note of the string variable an assignment last made longer.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "basic/builtin_functions.h"
#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/interpreter.h"
#include "basic/statement_plans.h"
#include "basic/statement_words.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// Whether `tail` appended to `text` gives more code points than `text` has,
// as count_code_points counts them, from the end of `text` alone: the
// counting steps before its last character start are not changed by what
// follows, so only that character and `tail` are counted.
bool adds_code_points(std::string_view text, std::string_view tail) {
    std::size_t start = text.size();
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        if ((static_cast<unsigned char>(text[text.size() - back]) & 0xC0) != 0x80) {
            start = text.size() - back;
            break;
        }
    }
    const std::string_view last = text.substr(start);
    std::string joined(last);
    joined += tail;
    return count_code_points(joined) > count_code_points(last);
}

bool plain_ascii_token(const Token& token) {
    const auto s = token_string(token);
    if (!s) return true;
    if (s->empty()) return false;
    const auto first = static_cast<unsigned char>(s->front()), last = static_cast<unsigned char>(s->back());
    return first < 0x80 && last < 0x80 && !is_space(first) && !is_space(last);
}

}  // namespace

bool VontraInterpreter::_appends_to_itself(const std::string& key, TokenSpan right) {
    // The right side is the target, "+" and one term: no other "+", "-",
    // AND, OR or comparison in it, no token the evaluator would trim. The
    // evaluator would then read the target, evaluate the term and join the
    // two; here the term is evaluated alike and appended to the text where
    // it is stored, which spares copying the text on every step of a loop
    // that builds it.
    if (!is_string_var_name(key) || right.size() < 3 || !token_is(right[1], "+")) return false;
    const auto first = token_string(right[0]);
    if (!first || !plain_ascii_token(right[0]) || !is_ascii_letter(first->front())) return false;
    if (normalize_var_name(*first) != key || builtin_named(*first) || read_decimal(*first))
        return false;
    if (first->size() >= 2 && ((*first)[0] | 0x20) == 'f' && ((*first)[1] | 0x20) == 'n') return false;
    const TokenSpan term = right.subspan(2);
    for (const Token& t : term) {
        if (!plain_ascii_token(t) || is_relational_operator(t) || token_is(t, "+") || token_is(t, "-")) return false;
        const KeywordKey word = word_of(t);
        if (word == "AND" || word == "OR") return false;
    }
    return true;
}

bool VontraInterpreter::_assign_by_appending(const std::string& key, TokenSpan right) {
    if (!_appends_to_itself(key, right)) return false;
    const TokenSpan term = right.subspan(2);
    const auto stored = scalar_vars.find(key);
    if (stored == scalar_vars.end() || !is_text(stored->second)) return false;

    Value tail;
    {
        EvalDepthGuard guard(evaluation_state);
        tail = ExpressionEvaluator(term, *this).parse_bitwise_or();
    }
    // Looked up again: the term may have added variables.
    const std::string& text = std::get<std::string>(scalar_vars.at(key));
    check_text_join(text, tail);
    const std::string& added = std::get<std::string>(tail);
    if (adds_code_points(text, added)) _last_extended_string_var_name = key;
    scalar_vars.append_text(key, added);
    return true;
}

void VontraInterpreter::_handle_assignment(TokenSpan tokens, const PreparedLine* line) {
    const auto equals = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return token_is(t, "="); });
    if (equals == tokens.end() || equals == tokens.begin())
        throw ValueError(_("Invalid syntax in assignment statement."));
    const TokenSpan left = tokens.first(static_cast<size_t>(equals - tokens.begin()));
    const TokenSpan right = tokens.subspan(left.size() + 1);
    const std::string name = token_text(left.front());
    const std::string key = normalize_var_name(std::string_view(name));
    if (left.size() == 1 && _assign_by_appending(key, right)) return;
    // A later "=" belongs to the right side, which is then a comparison.
    Value value = _eval_at(line, right);

    if (left.size() >= 2 && token_is(left[1], "(")) {
        const TokenSpan index_tokens = left.size() > 3 ? left.subspan(2, left.size() - 3) : TokenSpan();
        const std::vector<long long> indices = _eval_indices(index_tokens, line);
        _auto_dimensioned_array(name, key, indices.size()).set_value(indices, std::move(value));
        return;
    }
    _track_string_var_extension(key, value);
    scalar_vars.set(key, std::move(value));
}

void VontraInterpreter::_assign_by_plan(AssignmentPlan& plan) {
    double number = 0.0;
    double* stored = !plan.element && !plan.is_string && plan.right.form && plan.place.value &&
                             plan.place.epoch == scalar_vars.epoch()
                         ? std::get_if<double>(plan.place.value)
                         : nullptr;
    if (stored && plan.right.form->plain_number(*this, scalar_vars, number)) {
        // A number replacing a number: nothing to count or to note.
        *stored = number;
        return;
    }
    _assign_by_plan_in_full(plan);
}

void VontraInterpreter::_assign_by_plan_in_full(AssignmentPlan& plan) {
    // A number written as such is its value; anything else is evaluated
    // first, before the indices, as always.
    const double* constant = plan.element && plan.right.form ? plan.right.form->constant() : nullptr;
    Value value = constant ? Value(*constant) : _eval_planned(plan.right);
    if (plan.element) {
        std::array<long long, 16> inline_indices{};
        std::vector<long long> more_indices;
        const std::size_t count = plan.indices.size();
        long long* indices = inline_indices.data();
        if (count > inline_indices.size()) {
            more_indices.resize(count);
            indices = more_indices.data();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const PlannedExpression& index = plan.indices[i];
            double plain = 0.0;
            if (index.form && index.form->plain_number(*this, scalar_vars, plain)) {
                const double t = std::trunc(plain);
                if (t < 9223372036854775808.0 && t >= -9223372036854775808.0) {
                    indices[i] = static_cast<long long>(t);
                    continue;
                }
            }
            // Not a plain number, or one that does not convert: the
            // ordinary way, with its errors.
            indices[i] = to_integer(_eval_planned(index));
        }
        BasicArray& array =
            plan.array.find(array_vars, scalar_vars.epoch(), plan.key, is_string_var_name(plan.name), count);
        const std::span<const long long> at(indices, count);
        const double* number = std::get_if<double>(&value);
        if (!number || !array.set_number(at, *number)) array.set_value(at, std::move(value));
        return;
    }
    if (plan.is_string) _track_string_var_extension(plan.key, value);
    _store_scalar(plan.key, plan.place, std::move(value));
}

void VontraInterpreter::_track_string_var_extension(const std::string& var_key, const Value& new_value) {
    const std::string* text = std::get_if<std::string>(&new_value);
    if (!text || !is_string_var_name(var_key)) return;
    auto old = scalar_vars.find(var_key);
    const std::string* old_text = old == scalar_vars.end() ? nullptr : std::get_if<std::string>(&old->second);
    if (count_code_points(*text) > (old_text ? count_code_points(*old_text) : 0)) _last_extended_string_var_name = var_key;
}

}  // namespace vontra
