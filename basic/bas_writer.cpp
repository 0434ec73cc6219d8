// Tokenising lines to bytes and writing .bas files.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "basic/kamenicky.h"
#include "basic/token_tables.h"
#include "lang/lang.h"

namespace vontra {

std::array<std::uint8_t, 2> to_le16(long long n) {
    if (n < 0 || n > 0xFFFF) throw OverflowError(_f("The value %s does not fit in 16 bits (0-65535).", n));
    return {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
}

void append_le16(Bytes& out, long long n) {
    const auto le = to_le16(n);
    out.insert(out.end(), le.begin(), le.end());
}

namespace {

// The text a number is written as: a whole value as its exact integer
// digits, any other value as the shortest digits that read back as the same
// number, without an exponent (0.00000015, not 1.5e-07: the reader would
// take the "-" of an exponent for a minus sign and the number apart).
void append_number_text(Bytes& out, const Token& token) {
    char buf[400];  // the exact digits of the largest double need 309, the smallest fraction 327
    std::to_chars_result res{};
    if (token.is_integer()) {
        res = std::to_chars(buf, buf + sizeof buf, token.integer());
    } else {
        const double d = token.real();
        if (!std::isfinite(d)) {
            append_utf8_as_kamenicky(out, token_text(token));
            return;
        }
        if (std::trunc(d) != d)
            res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        else
            res = std::to_chars(buf, buf + sizeof buf, d == 0.0 ? 0.0 : d, std::chars_format::fixed, 0);
    }
    out.insert(out.end(), buf, res.ptr);
}

bool is_sign(std::string_view t) { return t == "+" || t == "-"; }

bool is_string_literal(std::string_view t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

bool opens_call(const Token& previous) {
    switch (get_token_type(previous)) {
        case TokenType::FUNCTION:
        case TokenType::USER_FUNCTION:
        case TokenType::STRING_VAR:
        case TokenType::NUMERIC_VAR: return true;
        default: return false;
    }
}

// The body of one line. With formatting blanks it is the program image's
// form; without, the re-tokenising .bas writer's.
void append_line_body(Bytes& out, const TokenList& tokens, bool formatting_blanks) {
    bool rem_mode = false;
    bool data_mode = false;
    std::string number_text;  // the text of a number token, for the blank rules
    const Token* previous = nullptr;
    std::string previous_text;
    for (const Token& token : tokens) {
        if (!token.is_text()) number_text = token_text(token);
        const std::string_view t = token.is_text() ? token.text() : std::string_view(number_text);

        if (formatting_blanks && previous && !rem_mode && previous_text != ":" && previous_text != "(" &&
            t != ";" && t != "," && t != ":" && t != ")" && !(t == "(" && opens_call(*previous)) &&
            !(data_mode && is_sign(previous_text)))
            out.push_back(' ');
        previous = &token;
        previous_text.assign(t);

        const KeywordKey key(t);
        if (!rem_mode && key == "REM") {
            out.push_back(static_cast<std::uint8_t>(*REVERSE_TOKENS.find("REM")));
            rem_mode = true;
            continue;
        }
        if (rem_mode) {
            if (token.is_text())
                append_utf8_as_kamenicky(out, t);
            else
                append_number_text(out, token);
            continue;
        }
        if (token.is_text() && is_string_literal(t)) {
            out.push_back('"');
            append_utf8_as_kamenicky(out, t.substr(1, t.size() - 2));
            out.push_back('"');
            continue;
        }
        // Inside DATA every byte up to the next ":" is item text to a reader,
        // so words and signs there are written as their characters: a token
        // code would read back as the code page's letter of that byte.
        if (!token.is_text()) {
            append_number_text(out, token);
        } else if (auto code = REVERSE_TOKENS.find(key.view()); code && !data_mode) {
            out.push_back(static_cast<std::uint8_t>(*code));
        } else {
            append_utf8_as_kamenicky(out, t);
        }
        if (!data_mode && key == "DATA")
            data_mode = true;
        else if (data_mode && t == ":")
            data_mode = false;
    }
}

}  // namespace

Bytes tokenize_line_tokens_to_bytes(const TokenList& tokens) {
    Bytes out;
    append_line_body(out, tokens, true);
    return out;
}

Bytes tokenize_line_tokens(const TokenList& tokens) {
    Bytes out;
    append_line_body(out, tokens, false);
    return out;
}

Bytes serialize_tokenized_program_lines(std::span<const TokenizedLine> lines) {
    Bytes part;
    long long address = PROGRAM_START_ADDRESS;
    for (const TokenizedLine& line : lines) {
        const long long record_length = static_cast<long long>(line.body.size()) + 5;
        append_le16(part, address + record_length);
        append_le16(part, line.line_number);
        part.insert(part.end(), line.body.begin(), line.body.end());
        part.push_back(0x00);
        address += record_length;
    }
    part.insert(part.end(), {0x00, 0x00});

    Bytes file;
    file.reserve(part.size() + 3 + BAS_PADDING_BLOCK);
    file.push_back(BAS_HEADER_BYTE);
    append_le16(file, static_cast<long long>(part.size()));
    file.insert(file.end(), part.begin(), part.end());
    if (const std::size_t rest = file.size() % BAS_PADDING_BLOCK; rest != 0)
        file.insert(file.end(), BAS_PADDING_BLOCK - rest, BAS_PADDING_BYTE);
    return file;
}

Bytes serialize_program_lines(std::vector<std::pair<long long, const TokenList*>> lines) {
    Bytes file{BAS_HEADER_BYTE, 0x00, 0x00};
    if (lines.empty()) return file;
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // The program part is built behind the three header bytes; record
    // offsets are counted from its start.
    constexpr std::size_t PART = 3;
    std::vector<std::size_t> offsets;
    offsets.reserve(lines.size());
    for (const auto& [number, tokens] : lines) {
        offsets.push_back(file.size() - PART);
        file.insert(file.end(), {0x00, 0x00});
        append_le16(file, number);
        append_line_body(file, *tokens, false);
        file.push_back(0x00);
    }
    const long long end_address = PROGRAM_START_ADDRESS + static_cast<long long>(file.size() - PART);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const long long next = k + 1 < offsets.size()
                                   ? PROGRAM_START_ADDRESS + static_cast<long long>(offsets[k + 1])
                                   : end_address;
        const auto le = to_le16(next);
        std::copy(le.begin(), le.end(), file.begin() + static_cast<std::ptrdiff_t>(PART + offsets[k]));
    }
    file.insert(file.end(), {0x00, 0x00, 0x00, 0x00});
    const auto length = to_le16(static_cast<long long>(file.size() - PART));
    file[1] = length[0];
    file[2] = length[1];
    return file;
}

}  // namespace vontra
