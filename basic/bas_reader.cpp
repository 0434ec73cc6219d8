// Reading tokenised programs: the line decoder shared by the .bas file
// reader and the program image, and the file reader's record walk.
//
// Every read below is checked against the end of its buffer; the record walk
// only ever moves forward, so no chain of addresses can make it loop.
#include <array>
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

// The bytes that end a run of plain characters: keyword codes, quotes,
// packed-constant markers and separators.
constexpr std::array<bool, 256> RUN_STOPS = [] {
    std::array<bool, 256> stops{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        stops[b] = byte >= 0x80 || byte == QUOTE || is_packed_marker(byte) || is_separator(byte);
    }
    return stops;
}();

// The value of digits with a full stop at `dot`, whose digits read as one
// integer are `digits`. With at most 15 digits and 22 after the stop, the
// digits and the power of ten are exact doubles, and one division rounds
// correctly; anything longer is read by the decimal reading rule.
double decimal_value(std::string_view s, std::size_t dot, unsigned long long digits) {
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const std::size_t after = s.size() - dot - 1;
    if (s.size() - 1 <= 15 && after < std::size(POWERS)) return static_cast<double>(digits) / POWERS[after];
    return read_decimal(s).value_or(0.0);
}

// What the passes after a line look for, noted as tokens are made; a
// relation is joined with the one before it as it is made.
constexpr unsigned RELATION = 1, TAB_OR_SPC = 2, PERCENT = 4;

constexpr unsigned marks_of(std::string_view t) {
    if (t.size() == 1) return t[0] == '<' || t[0] == '=' || t[0] == '>' ? RELATION : t[0] == '%' ? PERCENT : 0;
    if (t.size() == 3) {
        const KeywordKey key(t);
        return key == "TAB" || key == "SPC" ? TAB_OR_SPC : 0;
    }
    return 0;
}

// The same for each keyword code.
constexpr std::array<unsigned, 256> KEYWORD_MARKS = [] {
    std::array<unsigned, 256> marks{};
    for (int b = FIRST_KEYWORD_BYTE; b <= LAST_KEYWORD_BYTE; ++b) marks[b] = marks_of(*STANDARD_TOKENS.find(b));
    return marks;
}();

constexpr std::uint8_t REM_CODE = static_cast<std::uint8_t>(*REVERSE_TOKENS.find("REM"));
constexpr std::uint8_t DATA_CODE = static_cast<std::uint8_t>(*REVERSE_TOKENS.find("DATA"));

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

bool is_hex_text(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_hex_digit(c)) return false;
    return true;
}

// White space among ASCII characters: blank, 9-13 and 28-31.
constexpr std::array<bool, 128> ASCII_SPACE = [] {
    std::array<bool, 128> space{};
    space[' '] = true;
    for (int c = 9; c <= 13; ++c) space[c] = true;
    for (int c = 28; c <= 31; ++c) space[c] = true;
    return space;
}();
constexpr bool is_ascii_space(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && ASCII_SPACE[b];
}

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
        if (made_ & TAB_OR_SPC) supply_tab_parentheses();
        if (made_ & PERCENT) join_hexadecimal_constants();
        return TokenList(std::make_move_iterator(tokens_.begin()), std::make_move_iterator(tokens_.end()));
    }

private:
    // A text token, made in place; notes what the passes after the line
    // look for.
    void emit_text(std::string_view t) {
        const unsigned marks = marks_of(t);
        if ((marks & RELATION) && joined_relation(t[0])) return;
        tokens_.emplace_back(t);
        made_ |= marks;
    }

    // A keyword's token refers to the keyword table's text.
    void emit_keyword(std::uint8_t code) {
        const std::string_view& t = token_tables_detail::KEYWORDS_BY_BYTE[code - FIRST_KEYWORD_BYTE];
        const unsigned marks = KEYWORD_MARKS[code];
        if ((marks & RELATION) && joined_relation(t[0])) return;
        tokens_.push_back(Token::lasting_text(t));
        made_ |= marks;
    }

    // Two one-character relations in a row ("=" "<", or the token codes of
    // "<" and "=") are one operator: true when the relation `b` joined the
    // one before it. In a run of three, the first two join.
    bool joined_relation(char b) {
        if (tokens_.empty()) return false;
        const Token& last = tokens_.back();
        if (!last.is_text() || last.text().size() != 1) return false;
        const char a = last.text()[0];
        const char* joined = nullptr;
        if ((a == '<' && b == '=') || (a == '=' && b == '<'))
            joined = "<=";
        else if ((a == '>' && b == '=') || (a == '=' && b == '>'))
            joined = ">=";
        else if ((a == '<' && b == '>') || (a == '>' && b == '<'))
            joined = "<>";
        if (!joined) return false;
        tokens_.back() = Token(joined);
        return true;
    }

    // The token of a decoded text item or run: nothing when it is empty or
    // blank, a number when it spells one (digits, or digits, a full stop
    // and digits), else the stripped text.
    void emit_text_or_number(std::string_view decoded, bool ascii) {
        const std::string_view s = ascii ? strip_ascii_space(decoded) : strip_space(decoded);
        if (s.empty()) return;
        std::size_t dot = std::string_view::npos;
        unsigned long long value = 0;  // wraps past 19 digits, and is then not used
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (is_ascii_digit(c)) {
                value = value * 10 + static_cast<unsigned>(c - '0');
            } else if (c == '.' && dot == std::string_view::npos) {
                dot = i;
            } else {
                emit_text(s);
                return;
            }
        }
        if (dot == std::string_view::npos) {
            // 18 digits always fit; longer runs may need a double.
            if (s.size() <= 18)
                tokens_.emplace_back(static_cast<long long>(value));
            else
                tokens_.push_back(integer_from_digits(s, 10));
        } else if (dot + 1 < s.size()) {
            tokens_.emplace_back(decimal_value(s, dot, value));
        } else {
            emit_text(s);  // "5." is no number
        }
    }

    void step() {
        const std::uint8_t b = body_[p_];
        if (rem_found_) {
            item_.clear();
            append_kamenicky_as_utf8(item_, body_.subspan(p_));
            emit_text(item_);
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
                emit_keyword(b);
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
            if (STANDARD_TOKENS.contains(b)) {
                emit_keyword(b);
                rem_found_ = b == REM_CODE;
                data_found_ = b == DATA_CODE;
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
            while (p_ < body_.size() && !RUN_STOPS[body_[p_]]) ++p_;
            // The blank between two tokens of the image form.
            if (p_ - start == 1 && b == ' ') return;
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
        item_.assign(1, '"');
        append_kamenicky_as_utf8(item_, body_.subspan(start, p_ - start));
        if (p_ < body_.size()) {
            item_ += '"';
            ++p_;
        } else if (report_.reporting()) {
            report_.add(_f("Error on line %s: Unterminated string.", report_.line_number));
        } else {
            item_ += '"';
        }
        emit_text(item_);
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
    unsigned made_ = 0;  // the marks of the tokens made
    TokenList& tokens_;
    std::string item_;  // the decoded text of a DATA item, literal or comment, reused
};

unsigned le16_at(ByteView data, std::size_t pos) { return data[pos] | (unsigned{data[pos + 1]} << 8); }

// One line record of a file's program part.
struct Record {
    long long line_number = 0;
    ByteView body;
    std::size_t next = 0;       // where the next record begins
    bool unterminated = false;  // no 0x00 where the body ends
    bool last = false;          // the body ran to the end of the data
};

// The record at `pos`; none at the end marker or when fewer than four bytes
// are left.
std::optional<Record> record_at(ByteView data, std::size_t pos) {
    if (data.size() - pos < 4) return std::nullopt;
    const long long address = le16_at(data, pos);
    if (address == 0) return std::nullopt;
    Record r;
    r.line_number = le16_at(data, pos + 2);
    const std::size_t start = pos + 4;
    const long long expected_next = address - PROGRAM_START_ADDRESS;
    if (static_cast<long long>(start) < expected_next && expected_next <= static_cast<long long>(data.size())) {
        // The address points forward and inside the data: the record ends
        // right before it, whatever zero bytes the body holds.
        r.next = static_cast<std::size_t>(expected_next);
        r.body = data.subspan(start, r.next - 1 - start);
        r.unterminated = data[r.next - 1] != 0x00;
    } else {
        // The address cannot be trusted: the body ends at the next zero.
        std::size_t end = start;
        while (end < data.size() && data[end] != 0x00) ++end;
        r.body = data.subspan(start, end - start);
        r.unterminated = r.last = end == data.size();
        r.next = end + 1;
    }
    return r;
}

// Reports each line at most once whose statement starts with a command the
// interpreter refuses.
void check_unsupported_commands(const std::vector<VontraBasicLine>& lines, std::vector<std::string>& errors) {
    for (const VontraBasicLine& line : lines) {
        bool command_start = true;
        for (const Token& token : line.tokens) {
            const auto t = token_string(token);
            if (t && *t == ":") {
                command_start = true;
            } else if (command_start && t && !is_blank_token(token)) {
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

    // The records are counted first, so that the lines take no spare room.
    std::size_t count = 0;
    for (std::optional<Record> r = record_at(data, 0); r; r = r->last ? std::nullopt : record_at(data, r->next)) ++count;
    result.lines_list.reserve(count);

    TokenList scratch;
    scratch.reserve(64);
    for (std::optional<Record> r = record_at(data, 0); r; r = r->last ? std::nullopt : record_at(data, r->next)) {
        const LineReport report{&errors, r->line_number};
        if (r->unterminated) report.add(_f("Error on line %s: Missing terminating null byte.", r->line_number));
        TokenList tokens = LineDecoder(r->body, report, scratch).decode();
        result.lines_list.emplace_back(r->line_number, std::move(tokens), Bytes(r->body.begin(), r->body.end()));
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
