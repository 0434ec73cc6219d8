/*
 * Converts BASIC values between text, integer and double, and reads numbers out of text. Nothing
 * here keeps state. Both to_number and is_numeric_input rest on read_decimal, while to_integer
 * scans a text's digits itself, so that no precision is lost through a double. The readers report
 * bad text with nullopt; the conversions throw instead.
 */
#include "basic/value.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

#include "basic/errors.h"
#include "core/codepoints.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

void append_plain_text(std::string& out, const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        out += *s;
    } else if (const auto* i = std::get_if<long long>(&v)) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, *i);
        out.append(buf, res.ptr);
    } else {
        out += lang::float_repr(std::get<double>(v));
    }
}

std::string plain_text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    std::string out;
    append_plain_text(out, v);
    return out;
}

std::string integral_digits(double d) {
    if (d == 0.0) return "0";
    // Fixed notation with no fraction gives every digit of the integer exactly.
    char buf[400];
    // The largest double has 309 digits, so 400 characters suffice. The caller, to_str, keeps
    // infinity and NaN away from here.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
}

std::string to_str(const Value& v) {
    // 1e16 gives "10000000000000000" here, where plain_text gives "1e+16". Infinity equals its own
    // trunc, so it needs the finite test.
    if (const auto* d = std::get_if<double>(&v))
        if (std::isfinite(*d) && std::trunc(*d) == *d) return integral_digits(*d);
    return plain_text(v);
}

}  // namespace vontra

namespace vontra {
namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != b[i]) return false;
    }
    return true;
}

// Removes a leading "+" or "-"; true for "-".
bool take_sign(std::string_view& t) {
    // At most one sign goes: "+-5" becomes "-5", which the callers then refuse, as none accepts a
    // second sign.
    if (t.empty() || (t[0] != '+' && t[0] != '-')) return false;
    const bool negative = t[0] == '-';
    t.remove_prefix(1);
    return negative;
}

// The value of a number too large or too small for from_chars: infinite
// when its decimal magnitude is above one, else zero. `t` is well formed.
double out_of_range_value(std::string_view t) {
    // Only the sign of the decimal magnitude matters. "0.001e400" has two zeros between the point
    // and its first other digit, so -2 + 400 = 398 gives infinity; "1e-400" has one integer digit,
    // so 1 - 400 = -399 gives zero.
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
        // The cap keeps a very long run of exponent digits from overflowing; a billion is already
        // far beyond a double's range.
        for (; i < t.size(); ++i) exponent = std::min<long long>(exponent * 10 + (t[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // Position of the first non-zero digit relative to the point.
    long long magnitude = 0;
    bool seen_point = false, found = false;
    long long int_digits = 0, leading_fraction_zeros = 0;
    for (char c : mantissa) {
        if (c == '.') {
            seen_point = true;
        } else if (!found && c == '0') {
            if (seen_point) ++leading_fraction_zeros;
        } else {
            if (!found) found = true;
            if (!seen_point) ++int_digits;
        }
    }
    if (!found) return 0.0;
    magnitude = int_digits > 0 ? int_digits : -leading_fraction_zeros;
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

std::size_t digits_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_ascii_digit(s[pos])) ++pos;
    return pos;
}

std::size_t exponent_end(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || (s[pos] != 'e' && s[pos] != 'E')) return pos;
    std::size_t j = pos + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t end = digits_end(s, j);
    // An "e" without digits is no exponent: for "1e+" with `pos` 1 the result is 1, so
    // read_decimal finds unread text and refuses it.
    return end == j ? pos : end;
}

std::optional<double> read_decimal(std::string_view text) {
    std::string_view t = strip_space(text);
    const bool negative = take_sign(t);
    if (iequals_ascii(t, "inf") || iequals_ascii(t, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (iequals_ascii(t, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Check the shape by hand: from_chars alone would accept forms the rule
    // does not ("1e", hexadecimal) or stop early without saying so.
    std::size_t i = digits_end(t, 0);
    const std::size_t int_digits = i;
    std::size_t frac_digits = 0;
    if (i < t.size() && t[i] == '.') {
        const std::size_t end = digits_end(t, i + 1);
        frac_digits = end - i - 1;
        i = end;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    i = exponent_end(t, i);
    if (i != t.size()) return std::nullopt;

    double value = 0.0;
    // from_chars accepts no leading "+", so the sign had to go first. When out of range it leaves
    // `value` unchanged, and the text itself must decide.
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        value = out_of_range_value(t);
    else if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace vontra

namespace vontra {

std::optional<Value> read_hexadecimal(std::string_view text) {
    std::string_view t = strip_space(text);
    const bool negative = take_sign(t);
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
    if (t.empty()) return std::nullopt;
    // from_chars would stop quietly at the first other character, and the digit loop further down
    // relies on this check too.
    for (char c : t)
        if (!is_hex_digit(c)) return std::nullopt;
    unsigned long long u = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), u, 16);
    // The negative side reaches one further: "-8000000000000000" is the lowest 64-bit integer,
    // while the same digits without the sign go on as a double. The unsigned subtraction reaches
    // that value without signed overflow.
    const unsigned long long limit = negative ? 0x8000000000000000ULL : 0x7FFFFFFFFFFFFFFFULL;
    if (res.ec == std::errc() && u <= limit)
        return Value(negative ? static_cast<long long>(0 - u) : static_cast<long long>(u));
    double d = 0.0;
    for (char c : t) d = d * 16 + (is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return Value(negative ? -d : d);
}

long long to_integer(const Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (std::isinf(*d)) throw OverflowError(_("Cannot convert an infinite number to an integer."));
        // NaN compares false with both bounds below, so without this test it would reach the cast,
        // whose result is then undefined.
        if (std::isnan(*d)) throw ValueError(_("Cannot convert NaN to an integer."));
        const double t = std::trunc(*d);
        // 2^63 is exact as a double but the largest integer, 2^63 - 1, is not, hence >= on this
        // side and < on the other: -2^63 itself still fits.
        if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
            throw OverflowError(_("The number is too large to convert to an integer."));
        return static_cast<long long>(t);
    }
    const std::string& s = std::get<std::string>(v);
    std::string_view t = strip_space(s);
    const bool negative = take_sign(t);
    // Digits only: the text "5.0" is a value error although the double 5.0 converts. An empty text
    // or a lone sign ends there too.
    if (!t.empty() && std::all_of(t.begin(), t.end(), is_ascii_digit)) {
        unsigned long long u = 0;
        auto res = std::from_chars(t.data(), t.data() + t.size(), u);
        const unsigned long long limit = negative ? 0x8000000000000000ULL : 0x7FFFFFFFFFFFFFFFULL;
        if (res.ec == std::errc::result_out_of_range || u > limit)
            throw OverflowError(_("The number is too large to convert to an integer."));
        return negative ? static_cast<long long>(0 - u) : static_cast<long long>(u);
    }
    throw ValueError(_f("Cannot convert '%s' to an integer.", s));
}

double to_number(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto d = read_decimal(*s)) return *d;
        throw ValueError(_f("Cannot convert '%s' to a number.", *s));
    }
    return as_double(v);
}

bool truth(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return !s->empty();
    if (const auto* i = std::get_if<long long>(&v)) return *i != 0;
    return std::get<double>(v) != 0.0;  // NaN is not equal to zero: true
}

bool is_numeric_input(std::string_view text) {
    const std::string_view t = strip_space(text);
    // Underscores may only stand singly between two digits; without them
    // the answer must read as a decimal number.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '_' && (i == 0 || i + 1 >= t.size() || !is_ascii_digit(t[i - 1]) || !is_ascii_digit(t[i + 1])))
            return false;
    return read_decimal(numeric_input_text(t)).has_value();
}

std::string numeric_input_text(std::string_view text) {
    std::string out(strip_space(text));
    // Drops underscores wherever they stand, so "1__0" would become "10"; is_numeric_input checks
    // their places before it calls this.
    std::erase(out, '_');
    return out;
}

}  // namespace vontra
