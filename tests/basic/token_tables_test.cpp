/*
 * Checks the keyword tables against each other and against the fuzzer's dictionary, then the error
 * types. One table maps bytes to words and another maps them back; the class sets and command sets
 * overlap them without being equal. The exact sizes make a word added or lost by accident show up,
 * so a deliberate change to a table must change the counts here too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "basic/errors.h"
#include "basic/token_tables.h"

using namespace vontra;

TEST(TokenTables, EveryByteMapsBothWays) {
    std::set<std::string_view> seen;
    for (int b = FIRST_KEYWORD_BYTE; b <= LAST_KEYWORD_BYTE; ++b) {
        auto text = STANDARD_TOKENS.find(b);
        ASSERT_TRUE(text) << b;
        // insert reports false for a text already seen, so two bytes sharing one word fail here.
        // The reverse table could lead such a word back to only one of them.
        EXPECT_TRUE(seen.insert(*text).second) << *text;
        EXPECT_EQ(REVERSE_TOKENS.find(*text), b) << *text;
    }
    // 0x7F and 0xEC are the neighbours just outside the range. From 0x80 to 0xEB there are 235 -
    // 128 + 1 = 108 bytes, the count expected below.
    for (int b : {0, 0x7F, 0xEC, 0xFF, 0x100}) EXPECT_FALSE(STANDARD_TOKENS.find(b)) << b;
    EXPECT_EQ(seen.size(), 108u);
    // Spot checks across the table.
    EXPECT_EQ(*STANDARD_TOKENS.find(0x80), "END");
    EXPECT_EQ(*STANDARD_TOKENS.find(0x96), "PRINT");
    EXPECT_EQ(*STANDARD_TOKENS.find(0xB6), "ERROR");
    EXPECT_EQ(*STANDARD_TOKENS.find(0xCB), "LGD");
    EXPECT_EQ(*STANDARD_TOKENS.find(0xDF), "%");
    EXPECT_EQ(*STANDARD_TOKENS.find(0xEB), "DATE$");
    // No byte for these, and lookups are exact.
    for (auto w : {"?", "RANDOMIZE", "LDE", "<=", ">=", "<>", "print"}) EXPECT_FALSE(REVERSE_TOKENS.find(w)) << w;
}

TEST(TokenTables, Classes) {
    EXPECT_EQ(TOKEN_TYPES.COMMAND.size(), 53u);
    EXPECT_EQ(TOKEN_TYPES.FUNCTION.size(), 40u);
    EXPECT_EQ(TOKEN_TYPES.OPERATOR.size(), 15u);
    EXPECT_EQ(TOKEN_TYPES.CONSTANTS.size(), 2u);
    EXPECT_EQ(TOKEN_TYPES.KEYWORD_FUNCTION.size(), 3u);
    // keyword_class ignores case, unlike the exact lookups in the other tables, and needs the
    // whole word: PRINTX and RANDOMIZES have no class. ERROR has none either, although it has a
    // byte.
    struct Case {
        const char* word;
        std::optional<KeywordClass> cls;
    } cases[] = {
        {"print", KeywordClass::COMMAND},    {"?", KeywordClass::COMMAND},         {"RANDOMIZE", KeywordClass::COMMAND},
        {"Then", KeywordClass::COMMAND},     {"LGD", KeywordClass::FUNCTION},      {"lde", KeywordClass::FUNCTION},
        {"TIME$", KeywordClass::FUNCTION},   {"<>", KeywordClass::OPERATOR},       {"not", KeywordClass::OPERATOR},
        {"%", KeywordClass::OPERATOR},       {"Pi", KeywordClass::CONSTANTS},      {"TAB", KeywordClass::KEYWORD_FUNCTION},
        {"ERROR", std::nullopt},             {"PRINTX", std::nullopt},             {"", std::nullopt},
        {"RANDOMIZES", std::nullopt},        {"PRINT\xC3\xA1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keyword_class(c.word), c.cls) << c.word;
}

TEST(TokenTables, CommandKeywordsAndUnsupported) {
    EXPECT_EQ(COMMAND_KEYWORDS.size(), 44u);
    // This set does not follow the classes: TIME$ is classed as a function, yet it also counts as
    // a command keyword here.
    for (auto w : {"TIME$", "DATE$", "?", "RANDOMIZE", "PRINT"}) EXPECT_TRUE(COMMAND_KEYWORDS.contains(w)) << w;
    for (auto w : {"CALL", "CURSOR", "DEF", "LIST", "SYSTEM", "SAY", "print"})
        EXPECT_FALSE(COMMAND_KEYWORDS.contains(w)) << w;
    EXPECT_EQ(UNSUPPORTED_COMMANDS.size(), 6u);
    for (auto w : {"EXIT", "FREE", "FORMAT", "SETFORMAT", "CALL", "ERROR"}) {
        EXPECT_TRUE(UNSUPPORTED_COMMANDS.contains(w)) << w;
        // Unsupported words keep their bytes, so they can still be recognised as keywords.
        EXPECT_TRUE(REVERSE_TOKENS.contains(w)) << w;
    }
    EXPECT_TRUE(UNSUPPORTED_FUNCTIONS.empty());
}

// The fuzz target of typed program text finds the dialect's words through
// its dictionary; a word missing there is one the fuzzer seldom types.
TEST(TokenTables, TheFuzzDictionaryHoldsEveryKeyword) {
    std::ifstream dict(VONTRA_SOURCE_DIR "/fuzz/program_text.dict");
    ASSERT_TRUE(dict) << "fuzz/program_text.dict";
    std::set<std::string> entries;
    // Only lines that are wholly a quoted word count; comments and blank lines drop out. The size
    // check keeps a lone quote mark from making size() - 2 wrap around. "PRINT" with its quotes
    // has 7 characters, and substr(1, 5) leaves the word.
    for (std::string line; std::getline(dict, line);)
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') entries.insert(line.substr(1, line.size() - 2));
    // The tables share many words, and the set keeps each once, so a missing word is reported a
    // single time.
    std::set<std::string> words;
    for (int byte = vontra::FIRST_KEYWORD_BYTE; byte <= vontra::LAST_KEYWORD_BYTE; ++byte)
        words.emplace(*vontra::STANDARD_TOKENS.find(byte));
    for (const vontra::KeywordSet* set :
         {&vontra::TOKEN_TYPES.COMMAND, &vontra::TOKEN_TYPES.FUNCTION, &vontra::TOKEN_TYPES.OPERATOR,
          &vontra::TOKEN_TYPES.CONSTANTS, &vontra::TOKEN_TYPES.KEYWORD_FUNCTION, &vontra::COMMAND_KEYWORDS,
          &vontra::UNSUPPORTED_COMMANDS})
        words.insert(set->begin(), set->end());
    for (const std::string& word : words) EXPECT_TRUE(entries.count(word)) << "add \"" << word << "\" to the dictionary";
}

TEST(Errors, KindsAreDistinctAndShutdownIsNotABasicError) {
    try {
        // The order of the handlers matters: ValueError comes first, so it would catch the
        // exception if a zero division were ever derived from it.
        throw ZeroDivisionError("Division by zero.");
    } catch (const ValueError&) {
        FAIL() << "a zero division is not a value error";
    } catch (const BasicError& e) {
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    // The flag proves that the shutdown passed the inner handler and arrived at the outer one. A
    // handler for BASIC errors therefore can't swallow a shutdown by accident.
    bool reached = false;
    try {
        try {
            throw BasicShutdown("System shutdown via power strobe port $B8.");
        } catch (const BasicError&) {
            FAIL() << "shutdown caught as a BASIC error";
        }
    } catch (const BasicShutdown& e) {
        reached = true;
        EXPECT_STREQ(e.what(), "System shutdown via power strobe port $B8.");
    }
    EXPECT_TRUE(reached);
}
