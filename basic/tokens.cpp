/*
 * Stores the token contents that need a heap block, reads tokens back as values or text, and sorts
 * them into token types. A long text or large integer is copied into a block whose address, tagged
 * with its kind, goes into bits_; release() frees that block. get_token_type() asks the keyword
 * tables first and judges the shape of the text only when no class is found.
 */
#include "basic/tokens.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "basic/token_tables.h"
#include "core/codepoints.h"

namespace vontra {

namespace {

// Blocks are kept in the 48 bits of a token's address; a block the system
// gives back beyond them (no Linux on x86-64 or ARM64 does) cannot be kept.
void* fitting(void* block) {
    // Any bit above the low 48 would be lost when the address is packed. The block is freed before
    // the throw, since no token owns it yet.
    if (reinterpret_cast<std::uintptr_t>(block) >> 48) {
        ::operator delete(block);
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

// The block holds a 4-byte length followed by the bytes of the text without a terminator, so a
// text of 20 bytes takes 24.
void Token::set_long_text(std::string_view text) {
    // Must come before the cast, which would otherwise cut the length short.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("token text too long");
    const auto size = static_cast<std::uint32_t>(text.size());
    void* block = fitting(::operator new(sizeof size + text.size()));
    std::memcpy(block, &size, sizeof size);
    std::memcpy(static_cast<char*>(block) + sizeof size, text.data(), text.size());
    // Assigned last, so a failed allocation leaves the token as it was. The previous contents are
    // overwritten, not released.
    bits_ = address_bits(block, TEXT_BLOCK);
}

// Uses the same scheme as long texts, but the block needs no length because its size is fixed.
void Token::set_large_integer(long long integer) {
    void* block = fitting(::operator new(sizeof integer));
    std::memcpy(block, &integer, sizeof integer);
    bits_ = address_bits(block, LARGE_INTEGER);
}

// Frees the block but leaves bits_ pointing at it, so the token must be given new contents or
// dropped afterwards.
void Token::release() noexcept {
    ::operator delete(const_cast<void*>(address()));
}

Value token_value(const Token& token) {
    if (token.is_integer()) return token.integer();
    if (token.is_real()) return token.real();
    return std::string(token.text());
}

// Appends in place, so a caller joining many tokens needs no temporary string for the text ones.
void append_token_text(std::string& out, const Token& token) {
    if (token.is_text())
        out += token.text();
    else if (token.is_integer())
        append_plain_text(out, Value(token.integer()));
    else
        append_plain_text(out, Value(token.real()));
}

bool is_blank_token(const Token& token) {
    if (!token.is_text()) return false;
    const std::string_view text = token.text();
    // Most texts begin with an ASCII character that is no space.
    const auto first = text.empty() ? 0u : static_cast<unsigned char>(text.front());
    // A shortcut that skips strip_space for ordinary words. An empty text gives 0 and counts as
    // blank below; a first byte of 0x80 or more may begin a non-ASCII space and needs the full
    // test.
    if (first != 0 && first < 0x80 && !is_space(first)) return false;
    return strip_space(text).empty();
}

std::string token_text(const Token& token) {
    if (token.is_text()) return std::string(token.text());
    std::string out;
    append_token_text(out, token);
    return out;
}

// The order of the tests matters: PI is a constant and FN a keyword function before the rules for
// names are reached.
TokenType get_token_type(const Token& token) {
    const auto text = token_string(token);
    if (!text) return TokenType::NUMBER;  // a number's text is in no keyword class
    if (auto cls = keyword_class(*text)) {
        switch (*cls) {
            case KeywordClass::OPERATOR: return TokenType::OPERATOR;
            case KeywordClass::COMMAND: return TokenType::COMMAND;
            case KeywordClass::FUNCTION: return TokenType::FUNCTION;
            case KeywordClass::CONSTANTS: return TokenType::CONSTANTS;
            case KeywordClass::KEYWORD_FUNCTION: {
                // TAB and SPC are reported as functions; only FN stays here.
                const KeywordKey key(*text);
                return key == "FN" ? TokenType::KEYWORD_FUNCTION : TokenType::FUNCTION;
            }
        }
    }
    const std::string_view s = *text;
    if (!s.empty() && s.front() == '"' && s.back() == '"') return TokenType::STRING;

    // Walk the code points once: count them, and check the two shapes that
    // depend on letters and digits.
    std::size_t count = 0;
    // Starts true, but counts only together with count > 2, so a text of two characters cannot
    // pass as a user function.
    bool rest_after_two_are_letters = true;
    char32_t first = 0, second = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t cp = next_code_point(s, pos);
        if (count == 0) first = cp;
        if (count == 1) second = cp;
        if (count >= 2 && !is_letter(cp)) rest_after_two_are_letters = false;
        ++count;
    }
    // FNA is a user function in any letter case. FNA$ fails the letters test because of the "$"
    // and falls through to STRING_VAR.
    if (count > 2 && to_upper(first) == U'F' && to_upper(second) == U'N' && rest_after_two_are_letters)
        return TokenType::USER_FUNCTION;
    if (!s.empty() && s.back() == '$') return TokenType::STRING_VAR;
    if (count == 1 && is_letter(first)) return TokenType::NUMERIC_VAR;
    // A1 is a numeric variable, while AB matches no rule and ends as UNKNOWN, as does ERROR, which
    // is in no keyword class.
    if (count == 2 && is_letter(first) && is_digit(second)) return TokenType::NUMERIC_VAR;
    return TokenType::UNKNOWN;
}

std::string_view token_type_name(TokenType type) {
    switch (type) {
        case TokenType::OPERATOR: return "OPERATOR";
        case TokenType::COMMAND: return "COMMAND";
        case TokenType::FUNCTION: return "FUNCTION";
        case TokenType::CONSTANTS: return "CONSTANTS";
        case TokenType::KEYWORD_FUNCTION: return "KEYWORD_FUNCTION";
        case TokenType::NUMBER: return "NUMBER";
        case TokenType::STRING: return "STRING";
        case TokenType::USER_FUNCTION: return "USER_FUNCTION";
        case TokenType::STRING_VAR: return "STRING_VAR";
        case TokenType::NUMERIC_VAR: return "NUMERIC_VAR";
        // Leaves the switch for the return below, which also covers a value outside the
        // enumeration.
        case TokenType::UNKNOWN: break;
    }
    return "UNKNOWN";
}

}  // namespace vontra
