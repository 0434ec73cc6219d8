#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "basic/tokens.h"
#include "tests/basic/token_show.h"

using namespace vontra;

namespace {

// Texts on both sides of the size a token holds in itself, one with a zero
// byte (a comment read from a file can hold one) and one with a letter of
// two bytes across the edge.
const std::string TEXTS[] = {
    "", "A", "PRINT", std::string("RE\0M", 4), "123456789012345", "1234567890123456",
    "\"HELLO \xC4\x8C" "ESKO\"", "12345678901234\xC4\x8C", std::string(300, 'x'),
};

}  // namespace

TEST(Token, TextsOfAnySizeSurviveCopiesMovesAndAssignments) {
    for (const std::string& text : TEXTS) {
        const Token original(text);
        ASSERT_TRUE(original.is_text()) << text;
        EXPECT_EQ(original.text(), text);

        Token copy = original;
        EXPECT_EQ(copy.text(), text);
        Token moved = std::move(copy);
        EXPECT_EQ(moved.text(), text);
        EXPECT_EQ(copy.text(), "") << "a moved-from token is the empty text";

        // Over every other kind, and onto itself.
        for (Token target : {Token("short"), Token(std::string(40, 'y')), Token(7LL), Token(2.5)}) {
            target = original;
            EXPECT_EQ(target, original) << text;
            target = std::move(moved);
            EXPECT_EQ(target.text(), text);
            moved = target;
        }
        Token& self = moved;
        moved = self;
        moved = std::move(self);
        EXPECT_EQ(moved.text(), text);
    }
}

TEST(Token, NumbersKeepTheirKindAndEveryBit) {
    const Token integer(std::numeric_limits<long long>::min());
    EXPECT_TRUE(integer.is_integer());
    EXPECT_EQ(integer.integer(), std::numeric_limits<long long>::min());
    EXPECT_EQ(Token(-0.0).real(), 0.0);
    EXPECT_TRUE(std::signbit(Token(-0.0).real()));
    EXPECT_TRUE(std::isnan(Token(std::nan("")).real()));
    EXPECT_EQ(Token(1000LL).number(), 1000.0);
    EXPECT_EQ(Token(0.25).number(), 0.25);
    EXPECT_EQ(Token("5").number(), 0.0);

    struct Case {
        Token token;
        const char* text;
    };
    const Case cases[] = {
        {Token(1000LL), "1000"},  {Token(1000.0), "1000.0"},   {Token(1e16), "1e+16"},
        {Token(0.1), "0.1"},      {Token(HUGE_VAL), "inf"},    {Token(-42LL), "-42"},
        {Token("\"A\""), "\"A\""}, {Token(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(token_text(c.token), c.text);
        std::string appended = "x";
        append_token_text(appended, c.token);
        EXPECT_EQ(appended, std::string("x") + c.text);
    }
    EXPECT_EQ(token_value(Token(3LL)), Value(3LL));
    EXPECT_EQ(token_value(Token(3.0)), Value(3.0));
    EXPECT_EQ(token_value(Token(std::string(20, 'z'))), Value(std::string(20, 'z')));
}

TEST(Token, EqualityIsKindAndValue) {
    EXPECT_EQ(Token("PRINT"), Token(std::string("PRINT")));
    EXPECT_EQ(Token(std::string(30, 'q')), Token(std::string(30, 'q')));
    EXPECT_EQ(Token(-0.0), Token(0.0));
    EXPECT_NE(Token(std::nan("")), Token(std::nan("")));
    EXPECT_NE(Token(1LL), Token(1.0));
    EXPECT_NE(Token("1"), Token(1LL));
    EXPECT_NE(Token(""), Token(0LL));
    EXPECT_NE(Token("PRINT"), Token("PRINt"));
    EXPECT_TRUE(token_is(Token("REM"), "REM"));
    EXPECT_FALSE(token_is(Token(5LL), "5"));
    EXPECT_FALSE(token_string(Token(5LL)));
}
