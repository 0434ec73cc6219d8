// The vocabulary of the BASIC dialect: the one-byte keyword codes of the
// tokenised program format, the keyword classes, the words that make a
// statement a command, and the keywords the interpreter refuses.
//
// Everything here is constant data built at compile time; any thread may
// read it. Lookups by exact text are case-sensitive (the tables hold upper
// case only); keyword_class() and KeywordKey serve callers that hold a word
// in any letter case.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace vontra {

inline constexpr int FIRST_KEYWORD_BYTE = 0x80;
inline constexpr int LAST_KEYWORD_BYTE = 0xEB;

namespace token_tables_detail {

// Keyword texts by byte, from 0x80 to 0xEB without gaps.
inline constexpr std::array<std::string_view, LAST_KEYWORD_BYTE - FIRST_KEYWORD_BYTE + 1> KEYWORDS_BY_BYTE = {
    "END",   "FORMAT", "FOR",    "NEXT",  "DATA",   "INPUT",     "DIM",    "READ",   "LET",   "GOTO",  "RUN",
    "IF",    "RESTORE", "GOSUB", "RETURN", "REM",   "STOP",      "OUT",    "ON",     "EXIT",  "LLIST", "POKE",
    "PRINT", "DEF",    "CONT",   "LIST",  "CLEAR",  "LOAD",      "SAVE",   "NEW",    "CALL",  "BEEP",  "FREE",
    "SYSTEM", "RENUM", "LPRINT", "SAY",   "EDIT",   "DIR",       "MODE",   "ERASE",  "SETFORMAT", "CURSOR",
    "SOUND", "OFF",    "CLICK",  "PITCH", "TAB",    "TO",        "SPC",    "FN",     "THEN",  "NOT",   "STEP",
    "ERROR", "ELSE",   "+",      "-",     "^",      "/",         "*",      "AND",    "OR",    ">",     "=",
    "<",     "SGN",    "INT",    "ABS",   "RAD",    "DEG",       "INP$",   "SQR",    "RND",   "LOG",   "LGD",
    "EXP",   "COS",    "SIN",    "TAN",   "ATN",    "PEEK$",     "LEN",    "STR$",   "HEX$",  "DEC",   "INP",
    "PEEK",  "VAL",    "ASC",    "CHR$",  "LEFT$",  "RIGHT$",    "MID$",   "KEY$",   "%",     "PI",    "EU",
    "DVM",   "TIC",    "TIF",    "TEC",   "TEF",    "POS",       "XPOS",   "YPOS",   "TIME$", "DATE$",
};

template <std::size_t N>
constexpr std::array<std::string_view, N> sorted(std::array<std::string_view, N> a) {
    std::sort(a.begin(), a.end());
    return a;
}

constexpr auto reverse_table() {
    std::array<std::pair<std::string_view, int>, KEYWORDS_BY_BYTE.size()> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = {KEYWORDS_BY_BYTE[i], FIRST_KEYWORD_BYTE + static_cast<int>(i)};
    std::sort(a.begin(), a.end());
    return a;
}
inline constexpr auto REVERSE_TABLE = reverse_table();

inline constexpr auto COMMAND_CLASS = sorted(std::array<std::string_view, 53>{
    "?",     "BEEP",  "CALL",   "CLEAR", "CLICK",   "CONT",      "CURSOR", "DATA", "DEF",    "DIM",   "DIR",
    "EDIT",  "ELSE",  "END",    "ERASE", "EXIT",    "FOR",       "FORMAT", "FREE", "GOSUB",  "GOTO",  "IF",
    "INPUT", "LET",   "LIST",   "LLIST", "LOAD",    "LPRINT",    "MODE",   "NEW",  "NEXT",   "OFF",   "ON",
    "OUT",   "PITCH", "POKE",   "PRINT", "RANDOMIZE", "READ",    "REM",    "RENUM", "RESTORE", "RETURN", "RUN",
    "SAVE",  "SAY",   "SETFORMAT", "SOUND", "STEP", "STOP",      "SYSTEM", "THEN", "TO"});
inline constexpr auto FUNCTION_CLASS = sorted(std::array<std::string_view, 40>{
    "ABS",  "ASC",   "ATN",  "CHR$", "COS",    "DATE$", "DEC", "DEG",  "DVM",  "EXP",  "HEX$", "INP",  "INP$", "INT",
    "KEY$", "LDE",   "LEFT$", "LEN", "LGD",    "LOG",   "MID$", "PEEK", "PEEK$", "POS", "RAD",  "RIGHT$", "RND",
    "SGN",  "SIN",   "SQR",  "STR$", "TAN",    "TEC",   "TEF", "TIC",  "TIF",  "TIME$", "VAL", "XPOS", "YPOS"});
inline constexpr auto OPERATOR_CLASS = sorted(std::array<std::string_view, 15>{
    "+", "-", "*", "/", "^", "%", "=", "<", ">", "<=", ">=", "<>", "AND", "OR", "NOT"});
inline constexpr auto CONSTANTS_CLASS = sorted(std::array<std::string_view, 2>{"PI", "EU"});
inline constexpr auto KEYWORD_FUNCTION_CLASS = sorted(std::array<std::string_view, 3>{"FN", "SPC", "TAB"});

inline constexpr auto COMMAND_KEYWORD_LIST = sorted(std::array<std::string_view, 44>{
    "?",      "BEEP",  "CLEAR", "CLICK", "CONT",  "DATA",  "DATE$", "DIM",  "DIR",    "EDIT",    "ELSE",
    "END",    "ERASE", "FOR",   "GOSUB", "GOTO",  "IF",    "INPUT", "LET",  "LLIST",  "LOAD",    "LPRINT",
    "MODE",   "NEW",   "NEXT",  "OFF",   "ON",    "OUT",   "PITCH", "POKE", "PRINT",  "RANDOMIZE", "READ",
    "REM",    "RESTORE", "RETURN", "RUN", "SAVE", "SOUND", "STEP",  "STOP", "THEN",   "TIME$",   "TO"});
inline constexpr auto UNSUPPORTED_COMMAND_LIST =
    sorted(std::array<std::string_view, 6>{"EXIT", "FREE", "FORMAT", "SETFORMAT", "CALL", "ERROR"});

}  // namespace token_tables_detail

// STANDARD_TOKENS: keyword byte to keyword text (108 entries, 0x80-0xEB).
class StandardTokens {
public:
    constexpr std::optional<std::string_view> find(int byte) const {
        if (byte < FIRST_KEYWORD_BYTE || byte > LAST_KEYWORD_BYTE) return std::nullopt;
        return token_tables_detail::KEYWORDS_BY_BYTE[static_cast<std::size_t>(byte - FIRST_KEYWORD_BYTE)];
    }
    constexpr bool contains(int byte) const { return byte >= FIRST_KEYWORD_BYTE && byte <= LAST_KEYWORD_BYTE; }
    static constexpr std::size_t size() { return token_tables_detail::KEYWORDS_BY_BYTE.size(); }
};
inline constexpr StandardTokens STANDARD_TOKENS{};

// REVERSE_TOKENS: keyword text (upper case, exact) to its byte.
class ReverseTokens {
public:
    constexpr std::optional<int> find(std::string_view text) const {
        const auto& t = token_tables_detail::REVERSE_TABLE;
        auto it = std::lower_bound(t.begin(), t.end(), text,
                                   [](const std::pair<std::string_view, int>& e, std::string_view k) { return e.first < k; });
        if (it == t.end() || it->first != text) return std::nullopt;
        return it->second;
    }
    constexpr bool contains(std::string_view text) const { return find(text).has_value(); }
    static constexpr std::size_t size() { return token_tables_detail::REVERSE_TABLE.size(); }
};
inline constexpr ReverseTokens REVERSE_TOKENS{};

// A constant set of upper-case words; contains() is an exact lookup.
class KeywordSet {
public:
    template <std::size_t N>
    constexpr KeywordSet(const std::array<std::string_view, N>& sorted_members)
        : members_(sorted_members.data()), size_(N) {}
    constexpr bool contains(std::string_view word) const { return std::binary_search(begin(), end(), word); }
    constexpr const std::string_view* begin() const { return members_; }
    constexpr const std::string_view* end() const { return members_ + size_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }

private:
    const std::string_view* members_;
    std::size_t size_;
};

// The keyword classes (the dialect's _TOKEN_TYPES).
enum class KeywordClass { COMMAND, FUNCTION, OPERATOR, CONSTANTS, KEYWORD_FUNCTION };

struct TokenTypes {
    KeywordSet COMMAND;
    KeywordSet FUNCTION;
    KeywordSet OPERATOR;
    KeywordSet CONSTANTS;
    KeywordSet KEYWORD_FUNCTION;

    constexpr const KeywordSet& of(KeywordClass c) const {
        switch (c) {
            case KeywordClass::COMMAND: return COMMAND;
            case KeywordClass::FUNCTION: return FUNCTION;
            case KeywordClass::OPERATOR: return OPERATOR;
            case KeywordClass::CONSTANTS: return CONSTANTS;
            case KeywordClass::KEYWORD_FUNCTION: break;
        }
        return KEYWORD_FUNCTION;
    }
};
inline constexpr TokenTypes TOKEN_TYPES{
    token_tables_detail::COMMAND_CLASS, token_tables_detail::FUNCTION_CLASS, token_tables_detail::OPERATOR_CLASS,
    token_tables_detail::CONSTANTS_CLASS, token_tables_detail::KEYWORD_FUNCTION_CLASS};

// Words that make a statement a command (and so never an assignment without LET).
inline constexpr KeywordSet COMMAND_KEYWORDS{token_tables_detail::COMMAND_KEYWORD_LIST};
// Keywords the interpreter refuses; the .bas reader reports lines that use them.
inline constexpr KeywordSet UNSUPPORTED_COMMANDS{token_tables_detail::UNSUPPORTED_COMMAND_LIST};
inline constexpr std::array<std::string_view, 0> UNSUPPORTED_FUNCTION_LIST{};
inline constexpr KeywordSet UNSUPPORTED_FUNCTIONS{UNSUPPORTED_FUNCTION_LIST};

// The upper-case form of a word short enough to be a keyword, held without
// allocation. view() is empty when the word cannot be a keyword (longer
// than any keyword, or not ASCII).
class KeywordKey {
public:
    static constexpr std::size_t MAX_LENGTH = 9;  // "RANDOMIZE", "SETFORMAT"

    constexpr explicit KeywordKey(std::string_view word) {
        if (word.size() > MAX_LENGTH) return;
        for (char c : word) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                size_ = 0;
                return;
            }
            buf_[size_++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
    }
    constexpr std::string_view view() const { return {buf_.data(), size_}; }
    constexpr bool operator==(std::string_view upper) const { return view() == upper && !upper.empty(); }

private:
    std::array<char, MAX_LENGTH> buf_{};
    std::size_t size_ = 0;
};

// A word of up to nine ASCII characters (KeywordKey::MAX_LENGTH) packed into
// 7 bits a character, first character highest, so that keyword lookups
// compare integers.
constexpr std::uint64_t pack_keyword(std::string_view upper) {
    std::uint64_t key = 0;
    for (char c : upper) key = (key << 7) | static_cast<unsigned char>(c);
    return key;
}

// The class of a keyword written in any letter case; none for a word that is
// in no class (a name, "ERROR", a number).
std::optional<KeywordClass> keyword_class(std::string_view word);

}  // namespace vontra
