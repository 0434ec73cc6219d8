/*
 * Turns numbers into text and fills the percent placeholders of messages. shortest_digits splits a
 * double into digits and a decimal exponent, from which float_repr lays out fixed or exponent
 * notation. format_impl walks the format once and asks a lookup for values, which the
 * format_message overloads supply by position or by name. A placeholder without a usable value
 * stays in the text as written instead of raising an error.
 */
#include "lang/format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lang {

// The value is the digits, with a point after the first, times ten to the exponent: 1500 gives
// "15" and 3, 0.00025 gives "25" and -4. The value must be finite; float_repr deals with NaN and
// infinity beforehand.
ShortestDigits shortest_digits(double value) {
    ShortestDigits out;
    // signbit also catches negative zero, which float_repr then writes as "-0.0".
    out.negative = std::signbit(value);
    double mag = std::fabs(value);
    if (mag == 0.0) {
        out.digits.assign(1, '0');
        out.exponent = 0;
        return out;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    size_t e = s.find('e');
    std::string_view mant = s.substr(0, e);
    for (char c : mant)
        if (c != '.') out.digits.push_back(c);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    int exp = 0;
    std::string_view es = s.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so the plus of "e+03" has to go first.
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    out.exponent = exp;
    return out;
}

std::string float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    ShortestDigits d = shortest_digits(value);
    std::string out = d.negative ? "-" : "";
    const int exp = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    // Exponents -4 to 15 are written in fixed notation: 0.0001 stays "0.0001", while 0.00001
    // becomes "1e-05" and ten to the 16th "1e+16".
    if (exp >= -5 + 1 && exp < 16) {
        // Fixed notation, always with a fractional part.
        if (exp < 0) {
            // For 0.00025 the exponent -4 puts three zeros between the point and "25".
            out += "0.";
            out.append(static_cast<size_t>(-exp - 1), '0');
            out += d.digits;
        } else if (exp + 1 >= n) {
            // The digits end before the units place, so zeros fill the gap: "15" with exponent 3
            // gets two and becomes "1500.0".
            out += d.digits;
            out.append(static_cast<size_t>(exp + 1 - n), '0');
            out += ".0";
        } else {
            // The point falls inside the digits: "125" with exponent 1 splits into "12" and "5".
            out += d.digits.substr(0, static_cast<size_t>(exp + 1));
            out += '.';
            out += d.digits.substr(static_cast<size_t>(exp + 1));
        }
        return out;
    }
    out += d.digits[0];
    if (n > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    // The exponent has at least two digits.
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

std::string FmtArg::as_text() const {
    if (auto s = std::get_if<std::string>(&value_)) return *s;
    if (auto i = std::get_if<long long>(&value_)) return std::to_string(*i);
    return float_repr(std::get<double>(value_));
}

bool FmtArg::as_integer(long long& out) const {
    if (auto i = std::get_if<long long>(&value_)) {
        out = *i;
        return true;
    }
    if (auto d = std::get_if<double>(&value_)) {
        // Converting a double outside the range of long long is undefined; the limit lies just
        // below two to the 63rd. Within it the cast cuts the fraction, so -2.7 gives -2.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return false;
        out = static_cast<long long>(*d);
        return true;
    }
    const std::string& s = std::get<std::string>(value_);
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be a number that fits: "12a", a leading space and an overflow are
    // refused. `out` may have been changed even then, so it counts only when true is returned.
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

namespace {

// Formats one value by its conversion character; false when it cannot.
bool convert(const FmtArg& arg, char conv, std::string& out) {
    if (conv == 's' || conv == 'r') {
        out += arg.as_text();
        return true;
    }
    long long v = 0;
    if (!arg.as_integer(v)) return false;
    if (conv == 'd' || conv == 'i') {
        out += std::to_string(v);
        return true;
    }
    // %X and %x: hexadecimal, a sign before the digits when negative.
    char buf[32];
    // Negating as unsigned also works for the smallest long long, whose positive counterpart does
    // not fit the signed type. -255 gives 255 here and ends as "-ff" or "-FF".
    unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    auto res = std::to_chars(buf, buf + sizeof buf, mag, 16);
    std::string digits(buf, res.ptr);
    if (conv == 'X')
        for (char& c : digits)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (v < 0) out += '-';
    out += digits;
    return true;
}

bool is_conversion(char c) { return c == 's' || c == 'r' || c == 'd' || c == 'i' || c == 'X' || c == 'x'; }

// `lookup` gets either a name and a null pointer, or an empty name and the positional counter; it
// returns null when it has no value.
template <typename Lookup>
std::string format_impl(std::string_view fmt, Lookup&& lookup) {
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t positional = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        char next = fmt[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (next == '(') {
            size_t close = fmt.find(')', i + 2);
            if (close != std::string_view::npos && close + 1 < fmt.size() && is_conversion(fmt[close + 1])) {
                std::string_view name = fmt.substr(i + 2, close - i - 2);
                const FmtArg* arg = lookup(name, nullptr);
                if (arg && convert(*arg, fmt[close + 1], out)) {
                    // Moves to the conversion character; the loop's own step then passes it.
                    i = close + 1;
                    continue;
                }
            }
            out += c;
            continue;
        }
        if (is_conversion(next)) {
            // The lookup advances the counter even if the conversion then fails, so "%d %s" with
            // "abc" and 5 gives "%d 5".
            const FmtArg* arg = lookup(std::string_view(), &positional);
            if (arg && convert(*arg, next, out)) {
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string format_message(std::string_view fmt, const std::vector<FmtArg>& args) {
    return format_impl(fmt, [&](std::string_view, size_t* pos) -> const FmtArg* {
        if (!pos || *pos >= args.size()) return nullptr;
        return &args[(*pos)++];
    });
}

std::string format_message(std::string_view fmt, std::initializer_list<FmtArg> args) {
    return format_message(fmt, std::vector<FmtArg>(args));
}

std::string format_message(std::string_view fmt, const NamedArgs& args) {
    return format_impl(fmt, [&](std::string_view name, size_t* pos) -> const FmtArg* {
        // A positional placeholder gets no value from named arguments and stays as text.
        if (pos) return nullptr;
        for (const auto& [k, v] : args)
            if (k == name) return &v;
        return nullptr;
    });
}

}  // namespace lang
