// Tokens of program lines. A text token holds a keyword, name, operator or
// punctuation as written, a string literal with its quotes, or the comment
// after REM; a number token is an integer or a double.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "basic/value.h"

namespace vontra {

// One token in 8 bytes, as most of the memory a loaded program takes is its
// tokens (tens of thousands, most of them short).
//
// A double is held as itself. Every other token is a pattern no double
// stored here has: a negative quiet NaN, whose payload says what it is. A
// double that is such a NaN is held as the plain quiet NaN (NaN is never
// equal to anything, and it is written "nan" whatever its sign).
//
//   bits 63-51  all set
//   bits 50-48  0-5: a text of that many bytes, in bits 0-39
//               6:   an integer of 48 bits, in bits 0-47
//               7:   an address in bits 0-47, its low two bits saying of
//                    what: a text block (its 32-bit size, then its bytes),
//                    a larger integer, or a text that lives as long as the
//                    program (a keyword of the token table)
class Token {
public:
    // The empty text.
    Token() noexcept : bits_(TAGGED) {}
    Token(const char* text) : Token(std::string_view(text)) {}
    Token(const std::string& text) : Token(std::string_view(text)) {}
    explicit Token(std::string_view text) {
        if (text.size() <= INLINE_MAX)
            set_short_text(text);
        else
            set_long_text(text);
    }
    Token(long long integer) {
        if (integer >= -SMALL_LIMIT && integer < SMALL_LIMIT)
            bits_ = TAGGED | (SMALL_INTEGER << KIND_SHIFT) | (static_cast<std::uint64_t>(integer) & PAYLOAD);
        else
            set_large_integer(integer);
    }
    Token(double real) noexcept : bits_(std::bit_cast<std::uint64_t>(real)) {
        if ((bits_ & TAGGED) == TAGGED) bits_ = PLAIN_NAN;
    }
    Token(int) = delete;  // say which number: 5LL or 5.0

    // A text whose characters and view outlive every token made of it.
    static Token lasting_text(const std::string_view& text) noexcept {
        Token t;
        t.bits_ = address_bits(&text, LASTING_TEXT);
        return t;
    }

    Token(const Token& other) : bits_(other.bits_) {
        if (other.owns_block()) {
            if (other.block() == TEXT_BLOCK)
                set_long_text(other.text());
            else if (other.block() == LARGE_INTEGER)
                set_large_integer(other.integer());
        }
    }
    Token(Token&& other) noexcept : bits_(other.bits_) { other.bits_ = TAGGED; }
    Token& operator=(const Token& other) {
        if (this != &other) *this = Token(other);
        return *this;
    }
    Token& operator=(Token&& other) noexcept {
        if (this != &other) {
            if (owns_block()) release();
            bits_ = other.bits_;
            other.bits_ = TAGGED;
        }
        return *this;
    }
    ~Token() {
        if (owns_block()) release();
    }

    bool is_real() const noexcept { return top() < TOP_TAGGED; }
    bool is_integer() const noexcept {
        return top() == TOP_TAGGED + SMALL_INTEGER || (top() == TOP_ADDRESS && block() == LARGE_INTEGER);
    }
    bool is_number() const noexcept { return is_real() || is_integer(); }
    bool is_text() const noexcept {
        return (top() >= TOP_TAGGED && top() <= TOP_TAGGED + INLINE_MAX) ||
               (top() == TOP_ADDRESS && block() != LARGE_INTEGER);
    }

    // The text of a text token; empty for a number.
    std::string_view text() const noexcept {
        if (top() >= TOP_TAGGED && top() <= TOP_TAGGED + INLINE_MAX)
            return {reinterpret_cast<const char*>(&bits_), static_cast<std::size_t>(top() - TOP_TAGGED)};
        if (top() != TOP_ADDRESS) return {};
        switch (block()) {
            case TEXT_BLOCK: {
                std::uint32_t size = 0;
                std::memcpy(&size, address(), sizeof size);
                return {static_cast<const char*>(address()) + sizeof size, size};
            }
            case LASTING_TEXT: return *static_cast<const std::string_view*>(address());
            default: return {};
        }
    }
    // The integer of an integer token, the double of a double token; zero
    // for any other token.
    long long integer() const noexcept {
        if (top() == TOP_TAGGED + SMALL_INTEGER) return static_cast<long long>(static_cast<std::int64_t>(bits_ << 16) >> 16);
        if (top() != TOP_ADDRESS || block() != LARGE_INTEGER) return 0;
        long long large = 0;
        std::memcpy(&large, address(), sizeof large);
        return large;
    }
    double real() const noexcept { return is_real() ? std::bit_cast<double>(bits_) : 0.0; }
    // A number as a double (0.0 for a text).
    double number() const noexcept { return is_real() ? real() : static_cast<double>(integer()); }

    // Same kind and same value: texts by their bytes, numbers by ==.
    friend bool operator==(const Token& a, const Token& b) noexcept {
        if (a.is_real() || b.is_real()) return a.is_real() && b.is_real() && a.real() == b.real();
        if (a.is_integer() || b.is_integer()) return a.is_integer() && b.is_integer() && a.integer() == b.integer();
        return a.text() == b.text();
    }

private:
    static constexpr std::uint64_t TAGGED = 0xFFF8'0000'0000'0000;
    static constexpr std::uint64_t PLAIN_NAN = 0x7FF8'0000'0000'0000;
    static constexpr int KIND_SHIFT = 48;
    static constexpr std::uint64_t PAYLOAD = (std::uint64_t{1} << KIND_SHIFT) - 1;
    static constexpr std::uint64_t INLINE_MAX = 5;
    static constexpr std::uint64_t SMALL_INTEGER = 6;
    static constexpr std::uint64_t ADDRESS = 7;
    static constexpr long long SMALL_LIMIT = 1LL << 47;
    // What an address points at (blocks are aligned to at least 4 bytes).
    static constexpr std::uint64_t TEXT_BLOCK = 0, LARGE_INTEGER = 1, LASTING_TEXT = 2, BLOCK_BITS = 3;

    // The top 16 bits: below TOP_TAGGED for a double, else the tag and the
    // kind of the token.
    static constexpr std::uint64_t TOP_TAGGED = TAGGED >> KIND_SHIFT;
    static constexpr std::uint64_t TOP_ADDRESS = TOP_TAGGED + ADDRESS;
    std::uint64_t top() const noexcept { return bits_ >> KIND_SHIFT; }
    bool owns_block() const noexcept { return top() == TOP_ADDRESS && block() != LASTING_TEXT; }
    std::uint64_t block() const noexcept { return bits_ & BLOCK_BITS; }
    const void* address() const noexcept {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bits_ & PAYLOAD & ~BLOCK_BITS));
    }
    static std::uint64_t address_bits(const void* p, std::uint64_t what) noexcept {
        return TAGGED | (ADDRESS << KIND_SHIFT) | static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) | what;
    }

    void set_short_text(std::string_view text) noexcept {
        std::uint64_t chars = 0;
        for (std::size_t i = text.size(); i-- > 0;) chars = (chars << 8) | static_cast<unsigned char>(text[i]);
        bits_ = TAGGED | (static_cast<std::uint64_t>(text.size()) << KIND_SHIFT) | chars;
    }
    // A text of more than INLINE_MAX bytes, or an integer of more than 48
    // bits, in a block of its own.
    void set_long_text(std::string_view text);
    void set_large_integer(long long integer);
    void release() noexcept;  // the block it owns

    std::uint64_t bits_;
};

static_assert(sizeof(Token) == 8);
static_assert(std::endian::native == std::endian::little, "short texts are read from the token's own bytes");
static_assert(std::is_nothrow_move_constructible_v<Token> && std::is_nothrow_move_assignable_v<Token>);

using TokenList = std::vector<Token>;
using TokenSpan = std::span<const Token>;

// The eleven token types.
enum class TokenType {
    OPERATOR,
    COMMAND,
    FUNCTION,
    CONSTANTS,
    KEYWORD_FUNCTION,
    NUMBER,
    STRING,
    USER_FUNCTION,
    STRING_VAR,
    NUMERIC_VAR,
    UNKNOWN,
};

// Classifies a token: keyword classes first (in any letter case), then
// numbers, string literals, user functions (FN + letters), string variables
// (ending in "$") and numeric variables (one letter, or a letter and a digit).
TokenType get_token_type(const Token& token);
// The type's name as text ("NUMERIC_VAR").
std::string_view token_type_name(TokenType type);

// A token as a value: a text, an integer or a double.
Value token_value(const Token& token);

// The text of a token: itself for a text, decimal digits for an integer,
// the shortest round-trip form for a double ("1000.0", "1e+16", "inf").
std::string token_text(const Token& token);
void append_token_text(std::string& out, const Token& token);

// The token's text when it is a text token, else nothing.
inline std::optional<std::string_view> token_string(const Token& token) {
    if (!token.is_text()) return std::nullopt;
    return token.text();
}
// A text token that is empty or white space only.
bool is_blank_token(const Token& token);
// True when the token is the text `s` exactly.
inline bool token_is(const Token& token, std::string_view s) { return token.is_text() && token.text() == s; }

}  // namespace vontra
