// A BASIC value: a text, an exact integer or a double. The value rules
// every evaluator and statement share live here: the plain text form, the
// decimal reading of a text, the integer and numeric conversions and the
// truth of a value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vontra {

using Value = std::variant<std::string, long long, double>;

inline bool is_text(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool is_number(const Value& v) { return !std::holds_alternative<std::string>(v); }
// A number as a double (a text gives 0.0; callers check is_number first).
inline double as_double(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    return 0.0;
}

// The plain text form: a text is itself, an integer its decimal digits, a
// double its shortest round-trip text ("5.0", "0.25", "1e-05", "1e+16",
// "inf", "nan").
std::string plain_text(const Value& v);
void append_plain_text(std::string& out, const Value& v);

// The text of a value for comparing it with a text: a double with an
// integral value gives its integer digits ("5" for 5.0), anything else its
// plain text form.
std::string to_str(const Value& v);

// The exact decimal digits of an integral double, without point or
// exponent ("100000000000000000000" for 1e20; "0" for -0.0).
std::string integral_digits(double d);

// Scanning number texts: the end of the run of ASCII digits from `pos`, and
// the end of an exponent (e or E, an optional sign, at least one digit)
// that begins at `pos` (`pos` itself when none does).
std::size_t digits_end(std::string_view s, std::size_t pos);
std::size_t exponent_end(std::string_view s, std::size_t pos);

// Reads a text as a number by the decimal reading rule: blanks around it,
// an optional sign, digits with an optional point and fraction (or a point
// and digits), an optional exponent; "inf", "infinity" and "nan" in any
// case. Values too large become infinite, too small zero. nullopt when the
// text is not such a number.
std::optional<double> read_decimal(std::string_view text);

// Reads a text as a hexadecimal integer: blanks around it, an optional
// sign, an optional "0x" or "0X" prefix, hexadecimal digits. A value beyond
// the 64-bit range comes back as the nearest double.
std::optional<Value> read_hexadecimal(std::string_view text);

// Integer conversion: a double truncated toward zero (an infinite value is
// an overflow error, NaN and values beyond the 64-bit range are errors
// too), an integer unchanged, a text only when it is an optionally signed
// run of decimal digits with optional blanks around it (else a value error).
long long to_integer(const Value& v);

// Numeric conversion: a number as a double, a text by the decimal reading
// rule (a value error when it does not read).
double to_number(const Value& v);

// A number is true when it is not zero (NaN is true); a text when it is
// not empty.
bool truth(const Value& v);

// Whether a typed answer to INPUT is a number: an optional sign, digits
// with an optional point and fraction (or a point and digits), an optional
// exponent, single underscores between digits, or inf, infinity and nan in
// any letter case; blanks around it are allowed. Hexadecimal forms, decimal
// commas and other scripts' digits are not numbers.
bool is_numeric_input(std::string_view text);
// A numeric answer as the interpreter reads it: trimmed, underscores removed.
std::string numeric_input_text(std::string_view text);

}  // namespace vontra
