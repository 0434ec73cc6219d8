#include "basic/value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/lang/format.h"
#include "basic/codepoints.h"

namespace vontra {

std::string plain_text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<long long>(&v)) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, *i);
        return std::string(buf, res.ptr);
    }
    return lang::float_repr(std::get<double>(v));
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

// The value of a number too large or too small for from_chars: infinite
// when its decimal magnitude is above one, else zero. `t` is well formed.
double out_of_range_value(std::string_view t) {
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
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

std::optional<double> read_decimal(std::string_view text) {
    std::string_view t = strip_space(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (iequals_ascii(t, "inf") || iequals_ascii(t, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (iequals_ascii(t, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Check the shape by hand: from_chars alone would accept forms the rule
    // does not ("1e", hexadecimal) or stop early without saying so.
    std::size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < t.size() && is_ascii_digit(t[i])) ++i, ++int_digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_ascii_digit(t[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t digits_start = j;
        while (j < t.size() && is_ascii_digit(t[j])) ++j;
        if (j == digits_start) return std::nullopt;
        i = j;
    }
    if (i != t.size()) return std::nullopt;

    double value = 0.0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        value = out_of_range_value(t);
    else if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace vontra
