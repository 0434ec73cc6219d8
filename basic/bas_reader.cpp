// Reading tokenised programs: the line decoder shared by the .bas file
// reader and the program image, and the file reader's record walk.
//
// Every read below is checked against the end of its buffer; the record walk
// only ever moves forward, so no chain of addresses can make it loop.
#include <cerrno>
#include <cmath>
#include <charconv>
#include <iterator>
#include <optional>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "basic/bas_format.h"
#include "basic/kamenicky.h"
#include "basic/token_tables.h"
#include "basic/value.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

double float_constant_value(std::uint8_t exponent, std::uint32_t mantissa) {
    if (exponent == 0) return 0.0;
    const auto signed_mantissa = static_cast<std::int32_t>(mantissa);  // two's complement
    return std::ldexp(static_cast<double>(signed_mantissa), static_cast<int>(exponent) - 128 - 32);
}

namespace {

constexpr std::uint8_t QUOTE = 0x22;
constexpr std::uint8_t COLON = 0x3A;
constexpr std::uint8_t COMMA = 0x2C;
constexpr std::uint8_t TOKEN_PLUS = 0xB8;
constexpr std::uint8_t TOKEN_MINUS = 0xB9;

constexpr bool is_separator(std::uint8_t b) {
    switch (b) {
        case '(': case ')': case '*': case '+': case ',': case '-':
        case '/': case ':': case ';': case '<': case '=': case '>': return true;
        default: return false;
    }
}

constexpr bool is_packed_marker(std::uint8_t b) {
    return b == SHORT_CONSTANT_MARKER || b == INT_CONSTANT_MARKER || b == FLOAT_CONSTANT_MARKER;
}

constexpr bool is_data_item_stop(std::uint8_t b) {
    return b == QUOTE || b == COMMA || b == COLON || is_packed_marker(b);
}

// An integer from digits in `base` (an optional minus sign first); beyond
// the 64-bit range, the nearest double instead, as the text reader does.
Token integer_from_digits(std::string_view digits, int base) {
    const char* first = digits.data();
    const char* last = first + digits.size();
    long long v = 0;
    auto res = std::from_chars(first, last, v, base);
    if (res.ec == std::errc() && res.ptr == last) return v;
    double d = 0.0;
    res = std::from_chars(first, last, d, base == 16 ? std::chars_format::hex : std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) d = digits[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return d;
}

// The number pattern: digits, or digits (maybe none), a full stop and digits.
bool is_number_text(std::string_view s) {
    const std::size_t dot = s.find('.');
    auto all_digits = [](std::string_view d) {
        for (char c : d)
            if (!is_ascii_digit(c)) return false;
        return true;
    };
    if (dot == std::string_view::npos) return !s.empty() && all_digits(s);
    return dot + 1 < s.size() && all_digits(s.substr(0, dot)) && all_digits(s.substr(dot + 1));
}

bool is_hex_text(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_hex_digit(c)) return false;
    return true;
}

// White space among ASCII characters: blank, 9-13 and 28-31.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= 9 && c <= 13) || (c >= 28 && c <= 31); }

std::string_view strip_ascii_space(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// Where the messages of one line go; none for the image decoder.
struct LineReport {
    std::vector<std::string>* errors = nullptr;
    long long line_number = 0;

    bool reporting() const { return errors != nullptr; }
    void add(std::string message) const { errors->push_back(std::move(message)); }
};

class LineDecoder {
public:
    // Decodes into `scratch`, a list kept from line to line, and gives the
    // tokens in a list of their own exact size: a program's lines hold no
    // spare room, and most of the heap a read takes is theirs.
    LineDecoder(ByteView body, const LineReport& report, TokenList& scratch)
        : body_(body), report_(report), tokens_(scratch) {
        tokens_.clear();
    }

    TokenList decode() {
        while (p_ < body_.size() && !stopped_) step();
        // Each pass only where a token it looks for was made.
        if (relation_made_) join_relational_operators();
        if (tab_made_) supply_tab_parentheses();
        if (percent_made_) join_hexadecimal_constants();
        return TokenList(std::make_move_iterator(tokens_.begin()), std::make_move_iterator(tokens_.end()));
    }

private:
    // A text token, made in place; notes what the passes after the line
    // look for.
    void emit_text(std::string_view t) {
        tokens_.emplace_back(t);
        if (t.size() == 1) {
            relation_made_ = relation_made_ || t[0] == '<' || t[0] == '=' || t[0] == '>';
            percent_made_ = percent_made_ || t[0] == '%';
        } else if (t.size() == 3 && !tab_made_) {
            const KeywordKey key(t);
            tab_made_ = key == "TAB" || key == "SPC";
        }
    }

    // The token of a decoded text item or run: nothing when it is empty or
    // blank, a number when it spells one, else the stripped text.
    void emit_text_or_number(std::string_view decoded, bool ascii) {
        const std::string_view s = ascii ? strip_ascii_space(decoded) : strip_space(decoded);
        if (s.empty()) return;
        if (!is_number_text(s))
            emit_text(s);
        else if (s.find('.') != std::string_view::npos)
            tokens_.emplace_back(read_decimal(s).value_or(0.0));
        else
            tokens_.push_back(integer_from_digits(s, 10));
    }

    void step() {
        const std::uint8_t b = body_[p_];
        if (rem_found_) {
            emit_text(kamenicky_to_utf8(body_.subspan(p_)));
            p_ = body_.size();
            return;
        }
        if (data_found_) {
            if (b == COLON) {
                emit_text(":");
                data_found_ = false;
                ++p_;
            } else if (b == COMMA) {
                emit_text(",");
                ++p_;
            } else if (b == QUOTE) {
                read_string();
            } else if (is_packed_marker(b)) {
                read_packed_constant(b);
            } else if (b == TOKEN_PLUS || b == TOKEN_MINUS) {
                emit_text(*STANDARD_TOKENS.find(b));
                ++p_;
            } else {
                const std::size_t start = p_;
                while (p_ < body_.size() && !is_data_item_stop(body_[p_])) ++p_;
                item_.clear();
                append_kamenicky_as_utf8(item_, body_.subspan(start, p_ - start));
                emit_text_or_number(item_, false);
            }
            return;
        }
        if (b >= 0x80) {
            if (auto keyword = STANDARD_TOKENS.find(b)) {
                emit_text(*keyword);
                if (*keyword == "REM")
                    rem_found_ = true;
                else if (*keyword == "DATA")
                    data_found_ = true;
            } else if (report_.reporting()) {
                report_.add(
                    lang::format_message(_("Error on line %(line_num)s: Unknown token code 0x%(token_code)X."),
                                         lang::NamedArgs{{"line_num", report_.line_number}, {"token_code", int{b}}}));
            } else {
                static constexpr char HEX[] = "0123456789ABCDEF";
                emit_text(std::string{'{', '0', 'x', HEX[b >> 4], HEX[b & 0xF], '}'});
            }
            ++p_;
            return;
        }
        if (b == QUOTE) return read_string();
        if (is_packed_marker(b)) return read_packed_constant(b);
        read_separator_or_run(b);
    }

    void read_separator_or_run(std::uint8_t b) {
        const std::size_t start = p_++;
        if (!is_separator(b)) {
            while (p_ < body_.size()) {
                const std::uint8_t c = body_[p_];
                if (c >= 0x80 || c == QUOTE || is_packed_marker(c) || is_separator(c)) break;
                ++p_;
            }
        } else if (p_ < body_.size()) {
            const std::uint8_t next = body_[p_];
            if ((b == '<' && (next == '=' || next == '>')) || (b == '>' && next == '=')) ++p_;
        }
        // Every byte here is below 0x80, so the bytes are their own text.
        emit_text_or_number(std::string_view(reinterpret_cast<const char*>(body_.data() + start), p_ - start), true);
    }

    void read_string() {
        const std::size_t start = ++p_;
        while (p_ < body_.size() && body_[p_] != QUOTE) ++p_;
        std::string text = "\"";
        append_kamenicky_as_utf8(text, body_.subspan(start, p_ - start));
        if (p_ < body_.size()) {
            text += '"';
            ++p_;
        } else if (report_.reporting()) {
            report_.add(_f("Error on line %s: Unterminated string.", report_.line_number));
        } else {
            text += '"';
        }
        emit_text(text);
    }

    void read_packed_constant(std::uint8_t marker) {
        ++p_;
        const std::size_t need = marker == SHORT_CONSTANT_MARKER ? 1 : marker == INT_CONSTANT_MARKER ? 2 : 5;
        if (body_.size() - p_ < need) {
            if (report_.reporting()) {
                const long long n = report_.line_number;
                report_.add(marker == SHORT_CONSTANT_MARKER ? _f("Error on line %s: Incomplete data for short constant.", n)
                            : marker == INT_CONSTANT_MARKER ? _f("Error on line %s: Incomplete data for int constant.", n)
                                                            : _f("Error on line %s: Incomplete data for float constant.", n));
            }
            stopped_ = true;
            return;
        }
        const ByteView v = body_.subspan(p_, need);
        p_ += need;
        if (marker == SHORT_CONSTANT_MARKER) {
            tokens_.emplace_back(static_cast<long long>(static_cast<std::int8_t>(v[0])));
        } else if (marker == INT_CONSTANT_MARKER) {
            tokens_.emplace_back(static_cast<long long>(static_cast<std::int16_t>(v[0] | (v[1] << 8))));
        } else {
            const std::uint32_t mantissa = std::uint32_t{v[1]} | (std::uint32_t{v[2]} << 8) |
                                           (std::uint32_t{v[3]} << 16) | (std::uint32_t{v[4]} << 24);
            tokens_.emplace_back(float_constant_value(v[0], mantissa));
        }
    }

    static bool is_relational_char(const Token& t) {
        const auto s = token_string(t);
        return s && (*s == ">" || *s == "=" || *s == "<");
    }

    // Two one-character relations stored apart ("=" "<", or the token codes
    // of "<" and "=") become one operator. In place: the list only shrinks.
    void join_relational_operators() {
        std::size_t w = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i, ++w) {
            if (i + 1 < tokens_.size() && is_relational_char(tokens_[i])) {
                const auto next = token_string(tokens_[i + 1]);
                if (next && next->size() == 1) {
                    const char a = tokens_[i].text()[0];
                    const char b = (*next)[0];
                    const char* joined = nullptr;
                    if ((a == '<' && b == '=') || (a == '=' && b == '<'))
                        joined = "<=";
                    else if ((a == '>' && b == '=') || (a == '=' && b == '>'))
                        joined = ">=";
                    else if ((a == '<' && b == '>') || (a == '>' && b == '<'))
                        joined = "<>";
                    if (joined) {
                        tokens_[w] = Token(joined);
                        ++i;
                        continue;
                    }
                }
            }
            if (w != i) tokens_[w] = std::move(tokens_[i]);
        }
        tokens_.resize(w);
    }

    // TAB and SPC may have lost the opening parenthesis of their argument
    // while the closing one is there: supply it.
    void supply_tab_parentheses() {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            const auto t = token_string(tokens_[i]);
            if (!t || t->size() != 3) continue;
            const KeywordKey key(*t);
            if (!(key == "TAB" || key == "SPC")) continue;
            const auto next = token_string(tokens_[i + 1]);
            if (next && !next->empty() && (*next)[0] == '(') continue;
            bool closing = false;
            for (std::size_t j = i + 1; j < tokens_.size(); ++j) {
                const auto s = token_string(tokens_[j]);
                if (!s) continue;  // a number's text holds none of ( ) : and is not REM
                if (s->find('(') != std::string::npos) break;
                if (s->find(')') != std::string::npos) {
                    closing = true;
                    break;
                }
                if (s->find(':') != std::string::npos || KeywordKey(*s) == "REM") break;
            }
            if (closing) {
                tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Token("("));
                ++i;
            }
        }
    }

    // The token code "%" followed by hexadecimal digits is one integer. In
    // place: the list only shrinks.
    void join_hexadecimal_constants() {
        std::size_t w = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i, ++w) {
            if (i + 1 < tokens_.size() && token_is(tokens_[i], "%")) {
                const Token& next = tokens_[i + 1];
                std::optional<Token> value;
                if (next.is_integer())
                    value = integer_from_digits(std::to_string(next.integer()), 16);
                else if (const auto s = token_string(next); s && is_hex_text(*s))
                    value = integer_from_digits(*s, 16);
                if (value) {
                    tokens_[w] = std::move(*value);
                    ++i;
                    continue;
                }
            }
            if (w != i) tokens_[w] = std::move(tokens_[i]);
        }
        tokens_.resize(w);
    }

    ByteView body_;
    const LineReport& report_;
    std::size_t p_ = 0;
    bool rem_found_ = false;
    bool data_found_ = false;
    bool stopped_ = false;  // an incomplete packed constant ends the line
    bool relation_made_ = false;  // a "<", "=" or ">" token
    bool tab_made_ = false;       // a TAB or SPC token
    bool percent_made_ = false;   // a "%" token
    TokenList& tokens_;
    std::string item_;  // a DATA item's decoded text, reused
};

unsigned le16_at(ByteView data, std::size_t pos) { return data[pos] | (unsigned{data[pos + 1]} << 8); }

// Reports each line at most once whose statement starts with a command the
// interpreter refuses.
void check_unsupported_commands(const std::vector<VontraBasicLine>& lines, std::vector<std::string>& errors) {
    for (const VontraBasicLine& line : lines) {
        bool command_start = true;
        for (const Token& token : line.tokens) {
            const auto t = token_string(token);
            if (t && *t == ":") {
                command_start = true;
            } else if (command_start && t && !strip_space(*t).empty()) {
                if (UNSUPPORTED_COMMANDS.contains(KeywordKey(*t).view())) {
                    errors.push_back(_f("Unsupported command on line %s", line.line_number.value_or(0)));
                    break;
                }
                command_start = false;
            }
            if (t && !UNSUPPORTED_FUNCTIONS.empty() && UNSUPPORTED_FUNCTIONS.contains(KeywordKey(*t).view())) {
                errors.push_back(_f("Unsupported command on line %s", line.line_number.value_or(0)));
                break;
            }
        }
    }
}

}  // namespace

TokenList detokenize_line_bytes_to_tokens(ByteView line_bytes) {
    const LineReport silent;
    TokenList scratch;
    return LineDecoder(line_bytes, silent, scratch).decode();
}

BasParseResult parse_bas_bytes(ByteView file) {
    BasParseResult result;
    auto& errors = result.parsing_errors;
    if (file.empty() || file[0] != BAS_HEADER_BYTE) {
        std::string actual = "0x";
        if (!file.empty()) {
            static constexpr char HEX[] = "0123456789ABCDEF";
            actual += HEX[file[0] >> 4];
            actual += HEX[file[0] & 0xF];
        }
        errors.push_back(lang::format_message(
            _("Error: This is not a valid Vontra BASIC file. Header ID byte is %(actual)s, expected 0xC2."),
            lang::NamedArgs{{"actual", actual}}));
        return result;
    }
    if (file.size() < 3) {
        errors.push_back(_("Error: Incomplete file header, cannot continue."));
        return result;
    }
    const std::size_t program_length = le16_at(file, 1);
    ByteView data = file.subspan(3);
    if (data.size() < program_length)
        errors.push_back(_("Warning: Unexpected end of file or corrupted data."));
    else
        data = data.first(program_length);

    result.lines_list.reserve(data.size() / 32);
    TokenList scratch;
    scratch.reserve(64);
    std::size_t data_pos = 0;
    while (data.size() - data_pos >= 4) {
        const long long address = le16_at(data, data_pos);
        const long long line_number = le16_at(data, data_pos + 2);
        if (address == 0) break;
        const LineReport report{&errors, line_number};
        const std::size_t data_start = data_pos + 4;
        const long long expected_next = address - PROGRAM_START_ADDRESS;
        ByteView body;
        bool last = false;
        if (static_cast<long long>(data_start) < expected_next && expected_next <= static_cast<long long>(data.size())) {
            // The address points forward and inside the data: the record ends
            // right before it, whatever zero bytes the body holds.
            const auto next = static_cast<std::size_t>(expected_next);
            body = data.subspan(data_start, next - 1 - data_start);
            if (data[next - 1] != 0x00) report.add(_f("Error on line %s: Missing terminating null byte.", line_number));
            data_pos = next;
        } else {
            // The address cannot be trusted: the body ends at the next zero.
            std::size_t end = data_start;
            while (end < data.size() && data[end] != 0x00) ++end;
            body = data.subspan(data_start, end - data_start);
            if (end == data.size()) {
                report.add(_f("Error on line %s: Missing terminating null byte.", line_number));
                last = true;
            }
            data_pos = end + 1;
        }
        TokenList tokens = LineDecoder(body, report, scratch).decode();
        result.lines_list.emplace_back(line_number, std::move(tokens), Bytes(body.begin(), body.end()));
        if (last) break;
    }
    check_unsupported_commands(result.lines_list, errors);
    return result;
}

BasParseResult parse_bas_file(const std::string& filename) {
    const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), filename);
    // The header, the length and at most 65535 bytes of program part: nothing
    // after the program part is ever read.
    Bytes buffer(3 + 0xFFFF);
    std::size_t have = 0;
    std::size_t want = 3;
    bool length_known = false;
    while (have < want) {
        const ssize_t n = ::read(fd, buffer.data() + have, want - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), filename);
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        if (!length_known && have >= 3) {
            length_known = true;
            if (buffer[0] == BAS_HEADER_BYTE) want = 3 + le16_at(buffer, 1);
        }
    }
    ::close(fd);
    buffer.resize(have);
    return parse_bas_bytes(buffer);
}

}  // namespace vontra
