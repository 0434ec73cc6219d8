/*
 * Defines the BASIC built-ins and the table they are looked up in. A built-in computed from its
 * evaluated arguments has a row with a function and sometimes a second, purely numeric form; the
 * others carry just a rule, and builtin_kind tells the caller how such a name is to be handled.
 * Rows and rules are merged and sorted by packed name at compile time, so find_builtin needs one
 * binary search, and a static_assert ties the names to the token classes. The numeric form of a
 * row returns false where its function would throw, and the two have to be changed together.
 */
#include "basic/builtin_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "basic/errors.h"
#include "basic/interpreter_context.h"
#include "basic/kamenicky.h"
#include "basic/token_tables.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

const Value& BuiltinArgs::at(std::size_t i) const {
    // A call with too few arguments ends here with the name of the function, before `values` is
    // read out of range.
    if (i >= count) throw IndexError(_f("Missing argument for function %s.", name));
    return values[i];
}

// Writes sign and magnitude, not two's complement: -255 gives -FF, and 5 with a width of 2 gives
// 05. A 64-bit magnitude needs at most 16 digits, but min_width must not exceed the 24 characters
// of the buffer.
std::string hex_digits(long long v, std::size_t min_width) {
    const bool negative = v < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it directly would overflow.
    unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char buf[24];
    std::size_t n = 0;
    // The body runs once even for zero, which therefore gives the digit 0. Digits come out lowest
    // first and are turned round below.
    do {
        buf[n++] = "0123456789ABCDEF"[mag & 0xF];
        mag >>= 4;
    } while (mag);
    while (n < min_width) buf[n++] = '0';
    std::string out = negative ? "-" : "";
    while (n) out += buf[--n];
    return out;
}

namespace {

// Expects a value that is not negative and keeps its last two digits, so 7 gives 07 and 123 gives
// 23.
std::string two_digits(int v) {
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + (v / 10) % 10);
    s[1] = static_cast<char>('0' + v % 10);
    return s;
}

// The slice rule of LEFT$, RIGHT$ and MID$: code points [from, to), with
// negative positions counted from the end and both clamped to the text.
std::string slice(const std::string& text, long long from, long long to) {
    const long long n = static_cast<long long>(count_code_points(text));
    auto clamp = [n](long long p) {
        // For five code points, -2 becomes 3, -9 becomes 0 and 9 becomes 5. LEFT$("HELLO", -2)
        // thus takes [0, 3), which is HEL.
        if (p < 0) p = p < -n ? 0 : p + n;
        return p > n ? n : p;
    };
    from = clamp(from);
    to = clamp(to);
    // Positions that meet or cross after clamping give empty text, so code_point_range gets only a
    // proper range.
    if (from >= to) return {};
    return std::string(code_point_range(text, static_cast<std::size_t>(from), static_cast<std::size_t>(to)));
}

// VAL: the number at the start of the text once every blank is removed.
double val_of(const std::string& text) {
    // Blanks inside the number vanish too: "-1 2.5KM" becomes "-12.5KM", the scan stops at K, and
    // the result is -12.5. Only the space character is removed, not tabs.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ') s += c;
    // Steps over one sign; it is still part of the prefix that read_decimal gets at the end.
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    const std::size_t int_start = i;
    i = digits_end(s, i);
    if (i > int_start) {
        if (i < s.size() && s[i] == '.') i = digits_end(s, i + 1);
    } else if (i + 1 < s.size() && s[i] == '.' && is_ascii_digit(s[i + 1])) {
        // A number may begin with the point only if a digit follows, so .5 is read while a lone
        // point gives 0.
        i = digits_end(s, i + 1);
    } else {
        return 0.0;
    }
    i = exponent_end(s, i);
    return read_decimal(std::string_view(s).substr(0, i)).value_or(0.0);
}

// STR$: integral doubles as exact digits; a blank before numbers that are
// not below zero.
std::string str_of(const Value& v) {
    if (const auto* text = std::get_if<std::string>(&v)) return *text;
    std::string digits = to_str(v);
    if (const auto* d = std::get_if<double>(&v)) {
        // Negative zero passes the >= test below, so without this line its minus sign could end up
        // behind the blank. The blank holds the place of the sign: 5 gives " 5" and -5 gives "-5".
        if (*d == 0.0) digits = "0";  // negative zero as well
        return *d >= 0.0 ? " " + digits : digits;
    }
    return std::get<long long>(v) >= 0 ? " " + digits : digits;
}

// CHR$ and ASC speak the machine's code page: CHR$(135) is the character of
// Kamenický byte 135, and ASC gives a character's Kamenický byte. A
// character the code page lacks gives its Unicode code point.
char32_t character_of_code(int code) { return kamenicky_char(static_cast<std::uint8_t>(code)); }
// The fallback can exceed 255, and CHR$ does not accept such a code back.
long long code_of_character(char32_t cp) {
    if (auto byte = kamenicky_byte(cp)) return *byte;
    return static_cast<long long>(cp);
}

// A function of num(a) whose result is the not-a-number value only outside
// its domain.
template <double (*F)(double)>
Value math(const BuiltinArgs& a) {
    // A NaN argument passes through as NaN. Only a NaN that the function itself produced is an
    // error, as for the sine of infinity.
    const double x = a.num(0), r = F(x);
    if (std::isnan(r) && !std::isnan(x)) throw ValueError(_f("Math domain error in %s.", a.name));
    return r;
}

// std::sin and its relatives are overloaded; these wrappers give each a single double(double)
// address that can serve as a template argument.
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arctangent(double x) { return std::atan(x); }

Value logarithm(const BuiltinArgs& a, double (*f)(double)) {
    const double x = a.num(0);
    // Zero is refused along with negative numbers, where the library would return minus infinity.
    // NaN fails the comparison and reaches f.
    if (x <= 0.0) throw ValueError(_f("Math domain error in %s.", a.name));
    return f(x);
}

// The same computations on one number, for rows whose result is a number.
template <double (*F)(double)>
bool math_of(double x, double& out) {
    // `out` is written before the test, so the caller may use it only when the result is true.
    out = F(x);
    return !(std::isnan(out) && !std::isnan(x));
}
bool logarithm_of(double x, double& out, double (*f)(double)) {
    if (x <= 0.0) return false;
    out = f(x);
    return true;
}

// The rows: a name and the function that computes it from its arguments.
struct FunctionRow {
    std::string_view name;
    BuiltinFunction function;
    // Null for rows that take text, return text or need the interpreter context, as PEEK does.
    NumericFunction numeric = nullptr;
};

// The order here is free because the merged table is sorted. A new name must also be in the token
// classes, or the static_assert below fails.
constexpr std::array FUNCTION_ROWS = {
    FunctionRow{"ABS", [](const BuiltinArgs& a) -> Value { return std::fabs(a.num(0)); },
                [](double x, double& out) {
                    out = std::fabs(x);
                    return true;
                }},
    FunctionRow{"ASC",
                [](const BuiltinArgs& a) -> Value {
                    const std::string s = a.text(0);
                    // next_code_point needs a character to read; only the first one of the text
                    // counts.
                    if (s.empty()) throw ValueError(_("The argument for ASC cannot be an empty string."));
                    std::size_t p = 0;
                    return static_cast<double>(code_of_character(next_code_point(s, p)));
                }},
    FunctionRow{"ATN", math<arctangent>, math_of<arctangent>},
    FunctionRow{"CHR$",
                [](const BuiltinArgs& a) -> Value {
                    const long long code = a.integer(0);
                    // The range must be checked before the code is narrowed to a byte, where 263
                    // would turn into 7.
                    if (code < 0 || code > 255)
                        throw ValueError(_("The argument for CHR$ must be in the range 0-255."));
                    return utf8_of(character_of_code(static_cast<int>(code)));
                }},
    FunctionRow{"COS", math<cosine>, math_of<cosine>},
    FunctionRow{"DEG", [](const BuiltinArgs& a) -> Value { return a.num(0) * (180.0 / 3.141592653589793); },
                [](double x, double& out) {
                    out = x * (180.0 / 3.141592653589793);
                    return true;
                }},
    FunctionRow{"EXP",
                [](const BuiltinArgs& a) -> Value {
                    const double x = a.num(0), r = std::exp(x);
                    // EXP(1000) is too large for a double and is reported, while an infinite
                    // argument may give an infinite result.
                    if (std::isinf(r) && std::isfinite(x)) throw OverflowError(_("Numeric overflow."));
                    return r;
                },
                [](double x, double& out) {
                    out = std::exp(x);
                    return !(std::isinf(out) && std::isfinite(x));
                }},
    FunctionRow{"INT",
                [](const BuiltinArgs& a) -> Value {
                    // Takes the raw value so that text is refused with a TypeError. Rounding goes
                    // down, not towards zero: INT(-2.5) is -3.
                    const Value& v = a.at(0);
                    if (is_text(v)) throw TypeError(_f("Function %s requires a number.", a.name));
                    const double x = as_double(v);
                    if (std::isinf(x)) throw OverflowError(_("Cannot convert an infinite number to an integer."));
                    if (std::isnan(x)) throw ValueError(_("Cannot convert NaN to an integer."));
                    return std::floor(x);
                },
                [](double x, double& out) {
                    // The two cases for which the function above throws; floor itself would hand
                    // them through.
                    if (std::isinf(x) || std::isnan(x)) return false;
                    out = std::floor(x);
                    return true;
                }},
    FunctionRow{"LDE", [](const BuiltinArgs& a) { return logarithm(a, [](double x) { return std::log10(x); }); },
                [](double x, double& out) { return logarithm_of(x, out, [](double v) { return std::log10(v); }); }},
    FunctionRow{"LEFT$", [](const BuiltinArgs& a) -> Value { return slice(a.text(0), 0, a.integer(1)); }},
    FunctionRow{"LEN", [](const BuiltinArgs& a) -> Value { return static_cast<double>(count_code_points(a.text(0))); }},
    FunctionRow{"LOG", [](const BuiltinArgs& a) { return logarithm(a, [](double x) { return std::log(x); }); },
                [](double x, double& out) { return logarithm_of(x, out, [](double v) { return std::log(v); }); }},
    FunctionRow{"MID$",
                [](const BuiltinArgs& a) -> Value {
                    const std::string s = a.text(0);
                    const long long position = a.integer(1);
                    const long long length = a.integer(2);
                    if (position < 1) throw ValueError(_("The start position for MID$ must be greater than 0."));
                    // BASIC counts from 1 and slice from 0: MID$("HELLO", 2, 3) takes [1, 4),
                    // which is ELL.
                    const long long start = position - 1;
                    // Tests for overflow without adding. A very large length ends at the largest
                    // position, which slice then clamps to the end of the text.
                    const long long end = length > 0 && start > std::numeric_limits<long long>::max() - length
                                              ? std::numeric_limits<long long>::max()
                                              : start + length;
                    return slice(s, start, end);
                }},
    FunctionRow{
        "PEEK",
        [](const BuiltinArgs& a) -> Value { return static_cast<double>(a.context.context_peek(a.integer(0))); }},
    FunctionRow{"PEEK$",
                [](const BuiltinArgs& a) -> Value { return hex_digits(a.context.context_peek(a.integer(0)), 2); }},
    FunctionRow{"RAD", [](const BuiltinArgs& a) -> Value { return a.num(0) * (3.141592653589793 / 180.0); },
                [](double x, double& out) {
                    out = x * (3.141592653589793 / 180.0);
                    return true;
                }},
    FunctionRow{"RIGHT$",
                [](const BuiltinArgs& a) -> Value {
                    const std::string s = a.text(0);
                    const long long n = a.integer(1);
                    // Needs a case of its own: -0 is 0, the start of the text, and the slice would
                    // return all of it.
                    if (n == 0) return std::string();
                    // A count from the end is a negative position: RIGHT$("HELLO", 2) starts at
                    // -2, which becomes 3, and gives LO. The smallest long long can't be negated,
                    // so the largest stands in for it and the slice comes out empty.
                    const long long from =
                        n == std::numeric_limits<long long>::min() ? std::numeric_limits<long long>::max() : -n;
                    return slice(s, from, std::numeric_limits<long long>::max());
                }},
    FunctionRow{"SGN",
                [](const BuiltinArgs& a) -> Value {
                    const double x = a.num(0);
                    // NaN fails both comparisons and gives 0.
                    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
                },
                [](double x, double& out) {
                    out = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
                    return true;
                }},
    FunctionRow{"SIN", math<sine>, math_of<sine>},
    FunctionRow{"SQR",
                [](const BuiltinArgs& a) -> Value {
                    const double x = a.num(0);
                    // Tested before the root is taken, so a negative argument gives an error and
                    // not NaN.
                    if (x < 0.0) throw ValueError(_("The argument for SQR cannot be negative."));
                    return std::sqrt(x);
                },
                [](double x, double& out) {
                    if (x < 0.0) return false;
                    out = std::sqrt(x);
                    return true;
                }},
    FunctionRow{"STR$", [](const BuiltinArgs& a) -> Value { return str_of(a.at(0)); }},
    FunctionRow{"TAN", math<tangent>, math_of<tangent>},
    FunctionRow{"VAL", [](const BuiltinArgs& a) -> Value { return val_of(a.text(0)); }},
};

// The built-ins with rules of their own.
struct FunctionRule {
    std::string_view name;
    BuiltinRule rule;
};

// POS and XPOS are two names for one rule, yet each needs an entry, since the check below counts
// names.
constexpr std::array FUNCTION_RULES = {
    FunctionRule{"PI", BuiltinRule::PI},
    FunctionRule{"EU", BuiltinRule::EU},
    FunctionRule{"TIME$", BuiltinRule::TIME},
    FunctionRule{"DATE$", BuiltinRule::DATE},
    FunctionRule{"POS", BuiltinRule::POS},
    FunctionRule{"XPOS", BuiltinRule::POS},
    FunctionRule{"YPOS", BuiltinRule::YPOS},
    FunctionRule{"KEY$", BuiltinRule::KEY},
    FunctionRule{"TIC", BuiltinRule::TIC},
    FunctionRule{"TIF", BuiltinRule::TIF},
    FunctionRule{"RND", BuiltinRule::RND},
    FunctionRule{"INP", BuiltinRule::INP},
    FunctionRule{"INP$", BuiltinRule::INP_HEX},
    FunctionRule{"DEC", BuiltinRule::DEC},
    FunctionRule{"HEX$", BuiltinRule::HEX},
    // No computation is defined for these members of the function class.
    FunctionRule{"LGD", BuiltinRule::NO_COMPUTATION},
    FunctionRule{"DVM", BuiltinRule::NO_COMPUTATION},
    FunctionRule{"TEC", BuiltinRule::NO_COMPUTATION},
    FunctionRule{"TEF", BuiltinRule::NO_COMPUTATION},
};

struct Entry {
    // The name packed into one integer, so that sorting and searching compare numbers instead of
    // strings.
    std::uint64_t key;
    Builtin builtin;
};

// Rows and rules together, sorted by packed name for one binary search.
constexpr auto builtin_table() {
    std::array<Entry, FUNCTION_ROWS.size() + FUNCTION_RULES.size()> table{};
    std::size_t n = 0;
    // A row gets NO_COMPUTATION as its rule merely to fill the field: builtin_kind tests the
    // function pointer first and doesn't look at the rule of a row.
    for (const FunctionRow& row : FUNCTION_ROWS) table[n++] = {pack_keyword(row.name), {row.name, row.function, BuiltinRule::NO_COMPUTATION, row.numeric}};
    for (const FunctionRule& rule : FUNCTION_RULES)
        table[n++] = {pack_keyword(rule.name), {rule.name, nullptr, rule.rule}};
    // The binary search in find_builtin and the duplicate test below both depend on this order.
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return table;
}
constexpr auto BUILTINS = builtin_table();

// Every built-in is a member of the FUNCTION or CONSTANTS class, each once.
constexpr bool builtins_are_the_function_classes() {
    // Equal keys are neighbours after the sort, so comparing each entry with the one before finds
    // any duplicate.
    for (std::size_t i = 1; i < BUILTINS.size(); ++i)
        if (BUILTINS[i - 1].key == BUILTINS[i].key) return false;
    for (const Entry& entry : BUILTINS)
        if (!TOKEN_TYPES.FUNCTION.contains(entry.builtin.name) && !TOKEN_TYPES.CONSTANTS.contains(entry.builtin.name))
            return false;
    // Distinct names that all belong to the classes, and as many of them as the classes have
    // members, leave no member without an entry.
    return BUILTINS.size() == TOKEN_TYPES.FUNCTION.size() + TOKEN_TYPES.CONSTANTS.size();
}
static_assert(builtins_are_the_function_classes());

}  // namespace

const Builtin* find_builtin(std::string_view upper_name) {
    // Rules out names that can't be packed before pack_keyword is called. The name has to be in
    // upper case already.
    if (upper_name.empty() || upper_name.size() > KeywordKey::MAX_LENGTH) return nullptr;
    const std::uint64_t key = pack_keyword(upper_name);
    const auto it = std::lower_bound(BUILTINS.begin(), BUILTINS.end(), key,
                                     [](const Entry& e, std::uint64_t k) { return e.key < k; });
    // lower_bound gives the first key that is not smaller, which may be another name or the end.
    // The pointer refers to the static table and stays valid.
    return it == BUILTINS.end() || it->key != key ? nullptr : &it->builtin;
}

// The temporary key lives until the call returns, and the result points into the table, not into
// the key.
const Builtin* builtin_named(std::string_view word) { return find_builtin(KeywordKey(word).view()); }

BuiltinKind builtin_kind(const Builtin& builtin) {
    // Must come before the switch, as the rule of a row would make it look like a name without a
    // computation.
    if (builtin.function) return BuiltinKind::ROW;
    switch (builtin.rule) {
        case BuiltinRule::PI:
        case BuiltinRule::EU:
        case BuiltinRule::TIME:
        case BuiltinRule::DATE:
        case BuiltinRule::POS:
        case BuiltinRule::YPOS: return BuiltinKind::NAME_ONLY;
        case BuiltinRule::KEY:
        case BuiltinRule::TIC:
        case BuiltinRule::TIF:
        case BuiltinRule::RND:
        case BuiltinRule::INP:
        case BuiltinRule::INP_HEX: return BuiltinKind::JOURNALLED;
        case BuiltinRule::DEC:
        case BuiltinRule::HEX: return BuiltinKind::RAW_TOKENS;
        // With no default label, a compiler can warn when a new rule is not handled here.
        case BuiltinRule::NO_COMPUTATION: break;
    }
    return BuiltinKind::NO_COMPUTATION;
}

std::string time_text(const std::tm& now) {
    return two_digits(now.tm_hour) + " " + two_digits(now.tm_min) + " " + two_digits(now.tm_sec);
}

std::string date_text(const std::tm& now) {
    // tm_year counts from 1900 and tm_mon from 0: day 5, month 2 and year 99 give 05 03 1999. The
    // year is written as two pairs because two_digits keeps only two digits.
    const int year = now.tm_year + 1900;
    return two_digits(now.tm_mday) + " " + two_digits(now.tm_mon + 1) + " " + two_digits(year / 100) +
           two_digits(year % 100);
}

Value hexadecimal_value(const BuiltinArgs& a) {
    // A whole number reads by its digits (DEC(10) is 16).
    const std::string s = is_number(a.at(0)) ? to_str(a.at(0)) : a.text(0);
    auto v = read_hexadecimal(s);
    // A failed read is an error here, unlike VAL, which gives 0 for text without a number.
    if (!v) throw ValueError(_f("Invalid hexadecimal number: '%s'.", s));
    return as_double(*v);
}

// The width of 1 adds no leading zeros: 10 gives A, and -1 gives -1.
Value hexadecimal_text(const BuiltinArgs& a) { return hex_digits(a.integer(0), 1); }

}  // namespace vontra
