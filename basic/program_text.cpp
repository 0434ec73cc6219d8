/*
 * Converts BASIC source text to token lists and token lists back to a listing. Reading splits the
 * text into lines, takes off the line number, cuts the comment at REM, joins operators written
 * with blanks, and tokenises what is left. The order matters: the comment must be gone before
 * anything rewrites or drops characters, and the tokeniser expects operators already joined.
 * String literals are stepped over whole at each of these stages, so their contents stay as typed.
 */
#include "basic/program_text.h"

#include <charconv>
#include <limits>

#include "basic/token_tables.h"
#include "core/codepoints.h"

namespace vontra {

// ---------------------------------------------------------------------------
// Listing form

namespace {

bool is_blank_text(std::string_view s) { return strip_space(s).empty(); }

// After these a "(" opens arguments or subscripts and touches the name; after other tokens it
// keeps its blank, unless another rule removes it.
bool suppresses_blank_before_paren(TokenType t) {
    return t == TokenType::FUNCTION || t == TokenType::USER_FUNCTION || t == TokenType::STRING_VAR ||
           t == TokenType::NUMERIC_VAR;
}

}  // namespace

// Decides for each pair of neighbours whether a blank goes between them. PRINT, A, ";", B gives
// "PRINT A; B": no blank before the semicolon, one after it.
std::string detokenize_line(const TokenList& tokens) {
    std::string out;
    if (tokens.empty()) return out;
    std::string prev = token_text(tokens[0]);
    out = prev;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        std::string cur = token_text(tokens[i]);
        bool blank = true;
        if (prev == ":" || prev == "(" || cur == ";" || cur == "," || cur == ":" || cur == ")") blank = false;
        if (cur == "(" && suppresses_blank_before_paren(get_token_type(tokens[i - 1]))) blank = false;
        if (is_blank_text(prev) || is_blank_text(cur)) blank = false;
        // Comes last to override the rules above: even an empty comment or one that is just ":"
        // gets its blank. read_line drops exactly one blank after REM, so the comment reads back
        // unchanged.
        if (KeywordKey(prev) == "REM") blank = true;
        if (blank) out += ' ';
        out += cur;
        prev = std::move(cur);
    }
    return out;
}

std::string VontraBasicLine::to_text() const {
    std::string body = detokenize_line(tokens);
    if (!line_number) return body;
    // A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, *line_number);
    std::string out(buf, res.ptr);
    out += ' ';
    out += body;
    return out;
}

// ---------------------------------------------------------------------------
// Reading program text

namespace {

// Length of the line boundary at `pos` (LF, CR, CR LF, VT, FF, FS, GS, RS,
// NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR), or 0.
std::size_t line_break_length(std::string_view s, std::size_t pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c == '\r') return (pos + 1 < s.size() && s[pos + 1] == '\n') ? 2 : 1;
    if (c == '\n' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E) return 1;
    if (c == 0xC2 && pos + 1 < s.size() && static_cast<unsigned char>(s[pos + 1]) == 0x85) return 2;
    if (c == 0xE2 && pos + 2 < s.size() && static_cast<unsigned char>(s[pos + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[pos + 2]) == 0xA8 || static_cast<unsigned char>(s[pos + 2]) == 0xA9))
        return 3;
    return 0;
}

// End of the string literal that opens at `pos` (a double quote): just past
// its closing quote, or the end of the text when it has none.
std::size_t literal_end(std::string_view s, std::size_t pos) {
    // There is no escape for a quote: "a""b" is two literals side by side.
    const std::size_t close = s.find('"', pos + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

bool is_word_char_before(std::string_view s, std::size_t pos) {
    // The code point that ends just before `pos`.
    if (pos == 0) return false;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the first byte of the character.
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const char32_t cp = next_code_point(s, start);
    return cp == '_' || is_alphanumeric(cp);
}

bool is_word_char_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return false;
    const char32_t cp = next_code_point(s, pos);
    return cp == '_' || is_alphanumeric(cp);
}

// Position of the first whole word REM (any case) outside string literals.
std::size_t find_rem(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '"') {
            i = literal_end(s, i);
            continue;
        }
        // Both neighbours are checked, so REMARK and A_REM are names and start no comment.
        if (i + 3 <= s.size() && KeywordKey(s.substr(i, 3)) == "REM" && !is_word_char_before(s, i) &&
            !is_word_char_at(s, i + 3))
            return i;
        ++i;
    }
    return std::string_view::npos;
}

// Replaces every `a` <white space>* `b` by `replacement`, left to right.
std::string join_pair(std::string_view s, char a, char b, std::string_view replacement) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == a) {
            std::size_t j = i + 1;
            while (std::size_t n = space_length_at(s, j)) j += n;
            // No white space at all matches too, so "=<" is rewritten just like "= <".
            if (j < s.size() && s[j] == b) {
                out += replacement;
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Removes the white space between "%" and the hexadecimal digits after it.
std::string join_hex_prefix(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '%') {
            std::size_t j = i + 1;
            while (std::size_t n = space_length_at(s, j)) j += n;
            // Joins only where white space was found and a digit follows; any other "%" is copied
            // as it is.
            if (j > i + 1 && j < s.size() && is_hex_digit(s[j])) {
                out += '%';
                i = j;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Each pass reads the result of the one before. The tokeniser knows only "<=", ">=" and "<>" as
// pairs, so the reversed spellings must be turned round here: "A = < B" passes the first step
// unchanged and leaves the second as "A <= B".
std::string join_operators(std::string_view segment) {
    std::string s = join_pair(segment, '<', '=', "<=");
    s = join_pair(s, '=', '<', "<=");
    s = join_pair(s, '>', '=', ">=");
    s = join_pair(s, '=', '>', ">=");
    s = join_pair(s, '<', '>', "<>");
    s = join_pair(s, '>', '<', "<>");
    return join_hex_prefix(s);
}

// Joins operators written with blanks inside them, outside string literals.
std::string join_operators_outside_literals(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t quote = s.find('"', i);
        if (quote == std::string_view::npos) quote = s.size();
        // Each stretch between literals is joined by itself, so no operator is joined across a
        // literal.
        out += join_operators(s.substr(i, quote - i));
        if (quote == s.size()) break;
        const std::size_t end = literal_end(s, quote);
        out.append(s.substr(quote, end - quote));
        i = end;
    }
    return out;
}

bool is_name_start(char c) { return is_ascii_letter(c) || c == '_'; }
bool is_name_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

// Length of a number at `pos`: digits, a point and digits (or either part
// alone as the pattern allows), then an exponent when digits follow it.
std::size_t number_length(std::string_view s, std::size_t pos) {
    // "12.5E3" has length 6 and ".5" has 2. In "12." the point has no digit after it, so the
    // length is 2 and the point is left for the caller.
    std::size_t i = digits_end(s, pos);
    if (i + 1 < s.size() && s[i] == '.' && is_ascii_digit(s[i + 1]))
        i = digits_end(s, i + 1);
    else if (i == pos)
        return 0;
    return exponent_end(s, i) - pos;
}

// An integer token from decimal or hexadecimal digits; a value beyond the
// 64-bit range becomes the nearest double instead.
Token integer_token(std::string_view digits, int base) {
    long long v = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (res.ec == std::errc() && res.ptr == digits.data() + digits.size()) return v;
    if (base == 10) return *read_decimal(digits);
    double d = 0.0;
    // Reached by hexadecimal values above 7FFFFFFFFFFFFFFF. Setting bit 0x20 makes a letter lower
    // case: "F" becomes "f", then 5 + 10 = 15.
    for (char c : digits) d = d * 16 + (is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return d;
}

// Keywords and variable names both come out as plain text tokens, in the case typed. The order of
// the branches counts: a name is tried before a number, so E5 is a name and not an exponent.
void tokenize_statement(std::string_view s, TokenList& out) {
    static constexpr std::string_view SINGLE_CHARS = "+-*/^(),;:?|";
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t end = literal_end(s, i);
            // A literal without a closing quote runs to the end of the statement and loses its
            // trailing space; a closed one ends in its quote and loses nothing.
            out.emplace_back(std::string(strip_trailing_space(s.substr(i, end - i))));
            i = end;
        } else if (c == '%' && i + 1 < s.size() && is_hex_digit(s[i + 1])) {
            std::size_t j = i + 1;
            while (j < s.size() && is_hex_digit(s[j])) ++j;
            // The "%" is left out of the digits: "%FF" becomes the integer 255.
            out.push_back(integer_token(s.substr(i + 1, j - i - 1), 16));
            i = j;
        } else if (is_name_start(c)) {
            std::size_t j = i + 1;
            while (j < s.size() && is_name_char(s[j])) ++j;
            // One "$" ends the name, so "A$B" gives "A$" and "B".
            if (j < s.size() && s[j] == '$') ++j;
            out.emplace_back(std::string(s.substr(i, j - i)));
            i = j;
        } else if (const std::size_t n = number_length(s, i)) {
            const std::string_view text = s.substr(i, n);
            // The spelling decides the type: 10 is an integer, while 10.0 and 1E3 are doubles.
            if (text.find_first_of(".eE") != std::string_view::npos)
                out.emplace_back(read_decimal(text).value_or(0.0));
            else
                out.push_back(integer_token(text, 10));
            i += n;
        } else if (c == '<' || c == '>') {
            const char next = i + 1 < s.size() ? s[i + 1] : '\0';
            if (next == '=' || (c == '<' && next == '>')) {
                out.emplace_back(std::string(s.substr(i, 2)));
                i += 2;
            } else {
                out.emplace_back(std::string(1, c));
                ++i;
            }
        } else if (c == '=' || SINGLE_CHARS.find(c) != std::string_view::npos) {
            out.emplace_back(std::string(1, c));
            ++i;
        } else {
            ++i;  // begins no token: dropped
        }
    }
}

std::optional<long long> parse_line_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (!is_ascii_digit(c)) return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A number too long for 64 bits still counts as a line number. Entering the line then refuses
    // it as out of range, where no number would make it an unnumbered line.
    if (res.ec == std::errc::result_out_of_range) return std::numeric_limits<long long>::max();
    return v;
}

VontraBasicLine read_line(std::string_view line) {
    std::optional<long long> number;
    std::string_view content = line;
    const std::size_t blank = line.find(' ');
    // The digits must fill everything up to the first blank: "10 PRINT" has a number, "10PRINT"
    // has none. "10" alone gives a number and no tokens, which deletes the line when it is
    // entered.
    if (auto n = parse_line_number(line.substr(0, blank))) {
        number = n;
        content = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    }

    std::string_view statement = content;
    std::optional<std::string_view> comment;
    if (const std::size_t rem = find_rem(content); rem != std::string_view::npos) {
        statement = content.substr(0, rem);
        std::string_view after = content.substr(rem + 3);
        if (!after.empty() && after.front() == ' ') after.remove_prefix(1);
        comment = after;
    }

    TokenList tokens;
    tokenize_statement(join_operators_outside_literals(statement), tokens);
    if (comment) {
        // A comment is always two tokens, the second being its text, even when that is empty.
        tokens.emplace_back(std::string("REM"));
        tokens.emplace_back(std::string(*comment));
    }
    // An unnumbered line keeps its "?" tokens.
    if (number)
        for (Token& t : tokens)
            if (token_is(t, "?")) t = std::string("PRINT");
    return VontraBasicLine(number, std::move(tokens));
}

}  // namespace

std::vector<VontraBasicLine> text_to_lines(std::string_view text) {
    std::vector<VontraBasicLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // At the end of the text `brk` is still 0, so `start` lands on the end and the loop stops.
        std::size_t end = start, brk = 0;
        while (end < text.size() && (brk = line_break_length(text, end)) == 0) ++end;
        // Indentation goes first, as it would hide the line number from read_line. Lines of white
        // space alone become empty and are skipped.
        const std::string_view line = strip_leading_space(text.substr(start, end - start));
        if (!line.empty()) lines.push_back(read_line(line));
        start = end + brk;
    }
    return lines;
}

}  // namespace vontra
