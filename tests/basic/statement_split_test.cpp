// Cutting lines into statements and statement arguments into parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/interpreter.h"
#include "basic/program_text.h"
#include "tests/support/interpreter_internals.h"

using vontra::Token;
using vontra::TokenList;
using vontra::TokenSpan;
using vontra::testing::Internals;

namespace {

// The statements as their token texts joined by blanks, separated by " | ".
std::string show_statements(const std::vector<TokenList>& statements) {
    std::string out;
    for (const TokenList& statement : statements) {
        // The separator goes in only once there is text before it, so one statement shows without
        // a bar and two show as "X = 1 | REM A:B".
        if (!out.empty()) out += " | ";
        std::string joined;
        for (const Token& token : statement) joined += (joined.empty() ? "" : " ") + vontra::token_text(token);
        out += joined;
    }
    return out;
}

// REM keeps the rest of the line, colons included. IF does the same, because the statements after
// THEN depend on its condition: "A=1:IF A THEN B=2:PRINT B" gives two statements, not three. Empty
// statements between colons vanish.
TEST(StatementSplit, CutsAtColonsOutsideStringsAndComments) {
    struct Case {
        const char* line;
        const char* statements;
    } cases[] = {
        {"10 PRINT \"A:B\";X", "PRINT \"A:B\" ; X"},
        {"10 REM A:B", "REM A:B"},
        {"10 X=1:REM A:B", "X = 1 | REM A:B"},
        {"10 DATA 1:REM X", "DATA 1 | REM X"},
        {"10 A=1:IF A THEN B=2:PRINT B", "A = 1 | IF A THEN B = 2 : PRINT B"},
        {"10 ::PRINT 1", "PRINT 1"},
        {"10 FOR I=1 TO 3:PRINT I:NEXT I:PRINT 4", "FOR I = 1 TO 3 | PRINT I | NEXT I | PRINT 4"},
        {"10 PRINT 1::", "PRINT 1"},
    };
    for (const Case& c : cases) {
        const auto lines = vontra::text_to_lines(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(show_statements(Internals::split_line_into_commands(lines[0].tokens)), c.statements)
            << c.line;
    }
}

TEST(StatementSplit, KeepsRemAndIfAsDataItemsAndCutsTokensEndingInAColon) {
    // Tokens as other readers may give them: a DATA item spelt IF or REM,
    // blank tokens, and a name token that ends in ":".
    const TokenList tokens = {std::string("DATA"), 1LL, std::string(","), std::string("IF"), std::string(" "),
                              std::string(","), std::string("REM"), std::string("X:"), std::string("PRINT"), 2LL};
    // After DATA, IF and REM are plain items and don't swallow the rest. The blank token
    // disappears, and "X:" loses its colon and ends the statement, so PRINT 2 stands alone.
    EXPECT_EQ(show_statements(Internals::split_line_into_commands(tokens)),
              "DATA 1 , IF , REM X | PRINT 2");
}

TEST(StatementSplit, SplitsArgumentsAtTopLevelDelimitersDroppingEmptyParts) {
    // Only delimiters outside parentheses cut. In "A(1,2),B" the first comma lies at depth one and
    // stays, while the second lies at depth zero and separates the two parts.
    struct Case {
        const char* text;
        const char* delimiter;
        const char* parts;
    } cases[] = {
        {"A(1,2),B", ",", "A ( 1 , 2 ) | B"},
        {",A,,B,", ",", "A | B"},
        {"F(X;Y);Z", ";", "F ( X ; Y ) | Z"},
        {"A),B", ",", "A ) | B"},  // a stray ")" does not take the depth below zero
    };
    for (const Case& c : cases) {
        const TokenList tokens = vontra::text_to_lines(std::string("PRINT ") + c.text)[0].tokens;
        // PRINT is there just to make the text a statement; subspan(1) drops it so that only the
        // arguments are split.
        const TokenSpan args = TokenSpan(tokens).subspan(1);
        std::vector<TokenList> parts;
        for (TokenSpan part : Internals::split_args_by_delimiter(args, c.delimiter))
            parts.emplace_back(part.begin(), part.end());
        EXPECT_EQ(show_statements(parts), c.parts) << c.text;
    }
}

}  // namespace
