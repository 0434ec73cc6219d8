// Message formatting: fills %s, %d, %X and %(name)s placeholders of a
// (translated) message. Formatting never fails: a placeholder without a
// value is left as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lang {

// One value for a placeholder: a text, an integer or a floating-point number.
class FmtArg {
public:
    using Value = std::variant<std::string, long long, double>;

    FmtArg(const char* s) : value_(std::string(s ? s : "")) {}
    FmtArg(std::string s) : value_(std::move(s)) {}
    FmtArg(std::string_view s) : value_(std::string(s)) {}
    FmtArg(char c) : value_(std::string(1, c)) {}
    FmtArg(int v) : value_(static_cast<long long>(v)) {}
    FmtArg(long v) : value_(static_cast<long long>(v)) {}
    FmtArg(long long v) : value_(v) {}
    FmtArg(unsigned v) : value_(static_cast<long long>(v)) {}
    FmtArg(unsigned long v) : value_(static_cast<long long>(v)) {}
    FmtArg(unsigned long long v) : value_(static_cast<long long>(v)) {}
    FmtArg(double v) : value_(v) {}

    const Value& value() const { return value_; }
    // The text of %s: integers in decimal, floats in their shortest form.
    std::string as_text() const;
    // The integer of %d and %X: floats truncated toward zero, texts parsed
    // when they hold an integer (else nullopt-like failure: returns false).
    bool as_integer(long long& out) const;

private:
    Value value_;
};

using NamedArgs = std::vector<std::pair<std::string, FmtArg>>;

// Fills positional placeholders (%s, %d, %X, %x) in order; "%%" is a percent sign.
std::string format_message(std::string_view fmt, std::initializer_list<FmtArg> args);
std::string format_message(std::string_view fmt, const std::vector<FmtArg>& args);
// Fills named placeholders (%(name)s, %(name)d, %(name)X).
std::string format_message(std::string_view fmt, const NamedArgs& args);

// The shortest text that reads back as the same double, in the form of the
// language the message ids come from: "1.0", "0.30000000000000004",
// "1e-05", "1e+16", "inf", "nan".
std::string float_repr(double value);

// The shortest round-trip digits of |value| and its decimal exponent:
// value = 0.DIGITS * 10^(exponent+1), i.e. d.ddd e exponent.
// `digits` has no leading or trailing zeros (just "0" for zero).
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};
ShortestDigits shortest_digits(double value);

}  // namespace lang
