// Tokens of program lines. A text token holds a keyword, name, operator or
// punctuation as written, a string literal with its quotes, or the comment
// after REM; a number token is an integer or a double.
#pragma once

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

// One token in 16 bytes: a text of up to 15 bytes is held in the token
// itself, a longer one in a block of its own. A program holds tens of
// thousands of tokens, most of them short, so this is most of the memory a
// loaded program takes.
class Token {
public:
    // The empty text.
    Token() noexcept : bytes_{}, tag_(0) {}
    Token(const char* text) : Token(std::string_view(text)) {}
    Token(const std::string& text) : Token(std::string_view(text)) {}
    explicit Token(std::string_view text) : bytes_{} {
        if (text.size() <= INLINE_MAX) {
            copy_short(text);
        } else {
            set_long_text(text);
        }
    }
    Token(long long integer) noexcept : tag_(INTEGER) { std::memcpy(bytes_, &integer, sizeof integer); }
    Token(double real) noexcept : tag_(REAL) { std::memcpy(bytes_, &real, sizeof real); }
    Token(int) = delete;  // say which number: 5LL or 5.0

    Token(const Token& other) : bytes_{} {
        if (other.tag_ == HEAP)
            set_long_text(other.text());
        else
            copy_bytes(other);
    }
    Token(Token&& other) noexcept : bytes_{} {
        copy_bytes(other);
        other.tag_ = 0;
    }
    Token& operator=(const Token& other) {
        if (this != &other) *this = Token(other);
        return *this;
    }
    Token& operator=(Token&& other) noexcept {
        if (this != &other) {
            release();
            copy_bytes(other);
            other.tag_ = 0;
        }
        return *this;
    }
    ~Token() { release(); }

    bool is_text() const noexcept { return tag_ <= HEAP; }
    bool is_number() const noexcept { return tag_ > HEAP; }
    bool is_integer() const noexcept { return tag_ == INTEGER; }
    bool is_real() const noexcept { return tag_ == REAL; }

    // The text of a text token; empty for a number.
    std::string_view text() const noexcept {
        if (tag_ < HEAP) return {bytes_, tag_};
        if (tag_ == HEAP) return {heap_data(), heap_size()};
        return {};
    }
    // The integer of an integer token, the double of a double token; zero
    // for any other token.
    long long integer() const noexcept { return tag_ == INTEGER ? load<long long>() : 0; }
    double real() const noexcept { return tag_ == REAL ? load<double>() : 0.0; }
    // A number as a double (0.0 for a text).
    double number() const noexcept {
        return tag_ == REAL ? load<double>() : tag_ == INTEGER ? static_cast<double>(load<long long>()) : 0.0;
    }

    // Same kind and same value: texts by their bytes, numbers by ==.
    friend bool operator==(const Token& a, const Token& b) noexcept {
        if (a.is_text() || b.is_text()) return a.is_text() && b.is_text() && a.text() == b.text();
        if (a.tag_ != b.tag_) return false;
        return a.is_integer() ? a.integer() == b.integer() : a.real() == b.real();
    }

private:
    static constexpr std::uint8_t INLINE_MAX = 15;
    static constexpr std::uint8_t HEAP = 16;
    static constexpr std::uint8_t INTEGER = 17;
    static constexpr std::uint8_t REAL = 18;

    template <typename T>
    T load(std::size_t at = 0) const noexcept {
        T v;
        std::memcpy(&v, bytes_ + at, sizeof v);
        return v;
    }
    const char* heap_data() const noexcept { return load<const char*>(); }
    std::uint32_t heap_size() const noexcept { return load<std::uint32_t>(8); }

    // A text of at most INLINE_MAX bytes, in the token: copied in at most
    // two moves of fixed size, which overlap, rather than a call.
    void copy_short(std::string_view text) noexcept {
        const char* from = text.data();
        const std::size_t n = text.size();
        if (n >= 8) {
            std::memcpy(bytes_, from, 8);
            std::memcpy(bytes_ + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(bytes_, from, 4);
            std::memcpy(bytes_ + n - 4, from + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) bytes_[i] = from[i];
        }
        tag_ = static_cast<std::uint8_t>(n);
    }
    // A text of more than INLINE_MAX bytes, in a block of its own.
    void set_long_text(std::string_view text);
    void copy_bytes(const Token& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        tag_ = other.tag_;
    }
    void release() noexcept {
        if (tag_ == HEAP) delete[] heap_data();
    }

    // Inline text: bytes_[0, tag_). Heap text: the block's address, then its
    // 32-bit size. Number: the integer or the double's bits.
    alignas(8) char bytes_[INLINE_MAX];
    std::uint8_t tag_;  // 0-15: the inline text's size; else HEAP, INTEGER or REAL
};

static_assert(sizeof(Token) == 16);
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
// True when the token is the text `s` exactly.
inline bool token_is(const Token& token, std::string_view s) { return token.is_text() && token.text() == s; }

}  // namespace vontra
