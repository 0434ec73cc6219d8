// PRINT (with ? and SAY) and LPRINT: items and separators, print zones of
// eight columns, SPC and TAB, the separator that ends a statement and is
// acted on by the next one, and the text of numbers.
#include <algorithm>
#include <array>
#include <cmath>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/statement_words.h"
#include "core/codepoints.h"
#include "lang/format.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// Brackets, separators and symbol operators, matched by exact text. Whatever is not listed here,
// apart from AND and OR, counts as a value.
constexpr std::array<std::string_view, 16> NOT_VALUE_TEXTS = {
    "/", "<", ">=", "^", "+", "<=", "<>", "-", ">", "=", "*", "(", ")", ",", ";", ":"};

// A token that can begin or end an expression.
bool is_value_token(const Token& token) {
    const auto text = token_string(token);
    if (!text) return true;
    // KeywordKey folds the letter case, so "and" joins two operands into one item just as "AND"
    // does.
    const KeywordKey word(*text);
    if (word == "AND" || word == "OR") return false;
    if (!text->empty() && text->front() == '"') return true;
    for (std::string_view punctuation : NOT_VALUE_TEXTS)
        if (*text == punctuation) return false;
    return true;
}

// Blanks to the next multiple of the zone width, strictly beyond `column`.
void zone_advance(std::string& out, long long& column) {
    // With zones of eight columns, column 3 gets 5 blanks and column 8 gets 8.
    const long long blanks = VontraInterpreter::TAB_ZONE_WIDTH - column % VontraInterpreter::TAB_ZONE_WIDTH;
    out.append(static_cast<size_t>(blanks), ' ');
    column += blanks;
}

}  // namespace

// Cuts the arguments into items (separator 0, tokens in segment) and separators (no tokens), in
// source order: A, B; becomes A ',' B ';'. Separators inside parentheses belong to the item, so
// the comma in A(1,2) does not split it.
std::vector<VontraInterpreter::PrintPart> VontraInterpreter::_parse_print_args(TokenSpan args) {
    std::vector<PrintPart> parts;
    size_t segment_start = 0;
    int depth = 0;
    auto close_segment = [&](size_t end) {
        // Empty items are dropped, so _format_print_line may call front() on each segment, even
        // for A;;B.
        if (end > segment_start) parts.push_back({0, args.subspan(segment_start, end - segment_start)});
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const Token& token = args[i];
        if (depth == 0 && (token_is(token, ",") || token_is(token, ";"))) {
            close_segment(i);
            parts.push_back({token_is(token, ",") ? ',' : ';', {}});
            segment_start = i + 1;
            continue;
        }
        if (depth == 0 && i > segment_start) {
            // Two items side by side print as if a ";" stood between them; a
            // name followed by "(" stays one item (an element, a call), and
            // so does FN followed by the name of its function (FN A(2), the
            // form .bas files hold every call in).
            const Token& previous = args[i - 1];
            // "X" A and A(1) B are split here, while A - 1 stays whole because an operator neither
            // ends nor starts an item. The depth is updated only after this test, so a ")" is
            // still seen at depth 1 and cannot split its own item.
            const bool previous_ends =
                (is_value_token(previous) && !token_is(token, "(") && word_of(previous) != "FN") ||
                token_is(previous, ")");
            const bool current_starts = is_value_token(token) && !token_is(token, "(") && !token_is(token, ")");
            if (previous_ends && current_starts) {
                close_segment(i);
                // The item starting at i follows this separator, so an inserted ";" is never the
                // last part and cannot suppress the line end.
                parts.push_back({';', {}});
                segment_start = i;
            }
        }
        if (token_is(token, "(")) ++depth;
        if (token_is(token, ")")) --depth;
    }
    close_segment(args.size());
    if (depth != 0) throw ValueError(_("Mismatched parentheses in PRINT statement."));
    return parts;
}

// Numbers that are not negative get a leading blank where the minus sign would stand: 5 gives " 5"
// and -5 gives "-5".
std::string VontraInterpreter::_print_text(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* integer = std::get_if<long long>(&value))
        return (*integer >= 0 ? " " : "") + std::to_string(*integer);
    const double number = std::get<double>(value);
    // NaN fails every comparison, so it is settled before the tests below.
    if (std::isnan(number)) return "nan";
    const std::string digits =
        std::isfinite(number) && number == std::trunc(number) ? integral_digits(number) : lang::float_repr(number);
    return number >= 0 ? " " + digits : digits;
}

// Builds the text of one statement and moves column along with it. pending is the separator the
// previous statement ended with; ending receives the one this statement leaves behind, or nothing
// when the line ends.
std::string VontraInterpreter::_format_print_line(TokenSpan args, long long& column,
                                                  const std::optional<char>& pending, std::optional<char>& ending) {
    std::vector<PrintPart> parts = _parse_print_args(args);
    std::string out;
    // After PRINT "AB", the next PRINT starts at column 2 and puts 6 blanks before its first item.
    // A pending ";" needs no action, since the column was kept.
    if (pending == ',') zone_advance(out, column);
    ending.reset();
    // Only the last separator is held back: PRINT A,, advances one zone now and leaves the other
    // comma to the next statement.
    if (!parts.empty() && parts.back().separator) {
        ending = parts.back().separator;
        parts.pop_back();
    }
    for (const PrintPart& part : parts) {
        if (part.separator == ',') {
            zone_advance(out, column);
            continue;
        }
        if (part.separator) continue;

        const TokenSpan segment = part.segment;
        const KeywordKey word = word_of(segment.front());
        if ((word == "SPC" || word == "TAB") && segment.size() >= 2 && token_is(segment[1], "(")) {
            const std::string name(word.view());
            long long count = 0;
            try {
                // Leaves out the word, the "(" and the last token: TAB ( 5 ) has four tokens, and
                // the one at index 2 is evaluated.
                const TokenSpan argument = segment.size() > 3 ? segment.subspan(2, segment.size() - 3) : TokenSpan();
                count = to_integer(_eval_operand(argument));
            } catch (const ValueError&) {
                throw ValueError(_f("Invalid argument for %s.", name));
            } catch (const IndexError&) {
                throw ValueError(_f("Invalid argument for %s.", name));
            }
            // A count the console could never hold is refused rather than
            // turned into a text of millions of blanks.
            if (count > MAX_SPACING) throw ValueError(_f("Invalid argument for %s.", name));
            long long blanks = count;
            // TAB counts columns from 1 and column counts from 0: TAB(10) at column 3 gives 10 - 1
            // - 3 = 6 blanks. A target already passed gives a negative count and prints nothing.
            if (word == "TAB") blanks = std::max(count, 1LL) - 1 - column;
            if (blanks > 0) {
                out.append(static_cast<size_t>(blanks), ' ');
                column += blanks;
            }
            continue;
        }
        const std::string text = _print_text(_eval_operand(segment));
        out += text;
        // Columns are counted in code points, because a character outside ASCII takes several
        // bytes in UTF-8.
        column += static_cast<long long>(count_code_points(text));
    }
    return out;
}

void VontraInterpreter::_execute_print_command(TokenSpan args) {
    // Taken before formatting, which advances current_print_col; the callback needs the place
    // where the text begins.
    const long long start_row = current_print_row;
    const long long start_col = current_print_col;
    const bool positioned = cursor_was_set;
    std::optional<char> ending;
    const std::string text = _format_print_line(args, current_print_col, pending_print_separator, ending);
    const bool line_ends = !ending;
    // PRINT with no arguments still sends an empty text to end the line, but PRINT ""; sends
    // nothing and leaves cursor_was_set for the next output.
    if (output_callback && (!text.empty() || line_ends)) {
        if (positioned) {
            output_callback(text, line_ends, pitch_period, static_cast<int>(start_row), static_cast<int>(start_col));
            cursor_was_set = false;
        } else {
            output_callback(text, line_ends, pitch_period, std::nullopt, std::nullopt);
        }
    }
    // Stored even without a callback, so that columns and zones advance the same way whether or
    // not anything is shown.
    pending_print_separator = ending;
    if (line_ends) {
        current_print_col = 0;
        ++current_print_row;
    }
}

// The printer has its own column and pending separator, so PRINT and LPRINT statements can
// alternate without disturbing each other's zones. It keeps no row and no cursor position.
void VontraInterpreter::_execute_lprint_command(TokenSpan args) {
    std::optional<char> ending;
    const std::string text = _format_print_line(args, current_lprint_col, pending_lprint_separator, ending);
    const bool line_ends = !ending;
    if (lprint_callback && (!text.empty() || line_ends)) lprint_callback(text, line_ends);
    pending_lprint_separator = ending;
    if (line_ends) current_lprint_col = 0;
}

}  // namespace vontra
