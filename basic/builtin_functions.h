// The built-in functions and constants of expressions. Most are rows
// {name, function}: the evaluator reads the argument list, evaluates each
// argument and hands the values to the row's function. A few have rules of
// their own that the evaluator carries out: names read without an argument
// list, calls with side effects that are journalled for a second
// evaluation, an argument taken as raw tokens, and the names that read an
// argument list but compute nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "basic/value.h"

namespace vontra {

class InterpreterContext;

// The evaluated arguments of a call, with the conversions the functions
// apply. A missing argument is an index error.
struct BuiltinArgs {
    std::string_view name;  // upper case, for messages
    const Value* values = nullptr;
    std::size_t count = 0;
    InterpreterContext& context;

    const Value& at(std::size_t i) const;
    double num(std::size_t i) const { return to_number(at(i)); }
    long long integer(std::size_t i) const { return to_integer(at(i)); }
    std::string text(std::size_t i) const { return plain_text(at(i)); }
};

using BuiltinFunction = Value (*)(const BuiltinArgs& args);
// What a row computes from one number, where it gives a number: false
// where the row itself must decide (its errors).
using NumericFunction = bool (*)(double x, double& out);

// The built-ins that are no rows, each with the rule the evaluator follows.
enum class BuiltinRule : std::uint8_t {
    // Named without an argument list.
    PI,
    EU,
    TIME,
    DATE,
    POS,  // POS and XPOS
    YPOS,
    // The same, journalled.
    KEY,
    TIC,
    TIF,
    // An argument list, journalled.
    RND,
    INP,
    INP_HEX,
    // One argument, its raw tokens evaluated as one expression.
    DEC,
    HEX,
    // The argument list is read; the name is then read as a variable.
    NO_COMPUTATION,
};

// A built-in name: a row (its function) or a rule.
struct Builtin {
    std::string_view name;
    BuiltinFunction function = nullptr;  // null for a rule
    BuiltinRule rule = BuiltinRule::NO_COMPUTATION;
    // The row's function for one number argument, when it has one.
    NumericFunction numeric = nullptr;
};

// The built-in an upper-case name names, or null. Exactly the FUNCTION and
// CONSTANTS keyword classes are built-ins.
const Builtin* find_builtin(std::string_view upper_name);
// The same for a word in any letter case.
const Builtin* builtin_named(std::string_view word);

// How a built-in is evaluated, as the rules above group them.
enum class BuiltinKind { ROW, NAME_ONLY, JOURNALLED, RAW_TOKENS, NO_COMPUTATION };
BuiltinKind builtin_kind(const Builtin& builtin);

// What the rules compute once the evaluator has their value or argument.
// TIME$: HH MM SS; DATE$: DD MM YYYY.
std::string time_text(const std::tm& now);
std::string date_text(const std::tm& now);
// The hexadecimal digits of v, upper case, padded with zeros to min_width.
std::string hex_digits(long long v, std::size_t min_width);
// DEC and HEX$ of their one argument.
Value hexadecimal_value(const BuiltinArgs& args);
Value hexadecimal_text(const BuiltinArgs& args);

}  // namespace vontra
