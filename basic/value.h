// A BASIC value: a text, an exact integer or a double. Tokens use the same
// representation (a text token is a keyword, name, operator, literal with
// its quotes or a comment).
#pragma once

#include <string>
#include <variant>

namespace vontra {

using Value = std::variant<std::string, long long, double>;

// The plain text form: a text is itself, an integer its decimal digits, a
// double its shortest round-trip text ("5.0", "0.25", "1e-05", "1e+16",
// "inf", "nan").
std::string plain_text(const Value& v);

}  // namespace vontra

#include <optional>
#include <string_view>

namespace vontra {

// Reads a text as a number by the decimal reading rule: blanks around it,
// an optional sign, digits with an optional point and fraction (or a point
// and digits), an optional exponent; "inf", "infinity" and "nan" in any
// case. Values too large become infinite, too small zero. nullopt when the
// text is not such a number.
std::optional<double> read_decimal(std::string_view text);

}  // namespace vontra
