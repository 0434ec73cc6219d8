/*
 * Checks the token value type, which holds a text, an integer or a double and keeps short values
 * inside itself. The cases sit at the edges of that storage, where a copy, move or assignment
 * could mix up kinds, lose bits or mishandle memory. Texts and numbers go through the same steps,
 * then come texts held by reference, printing and equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "basic/tokens.h"
#include "tests/basic/token_show.h"

using namespace vontra;

namespace {

// Texts on both sides of the size a token holds in itself, with a zero
// byte (a comment read from a file can hold one) and a letter of two bytes
// across the edge.
const std::string TEXTS[] = {
    "", "A", "PRIN\xC4\x8C", "PRINT", "RETURN", std::string("RE\0M", 4), std::string("\0\0\0\0\0\0", 6),
    "\"HELLO \xC4\x8C" "ESKO\"", std::string(300, 'x'),
};

// Numbers whose bits the token must not take for anything else: doubles
// of every class, integers on both sides of the size a token holds itself.
const Token NUMBERS[] = {
    Token(0.0),   Token(-0.0),    Token(1000.0),        Token(-2.5),           Token(HUGE_VAL), Token(-HUGE_VAL),
    Token(5e-324), Token(1e308),  Token(0LL),           Token(-1LL),           Token(140737488355327LL),
    Token(-140737488355328LL),    Token(140737488355328LL), Token(-140737488355329LL),
    Token(std::numeric_limits<long long>::max()),       Token(std::numeric_limits<long long>::min()),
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
        // Reading the moved-from token is intended: being the empty text afterwards is part of
        // what a token promises, not just a valid but unknown state.
        EXPECT_EQ(copy.text(), "") << "a moved-from token is the empty text";

        // Over every other kind, and onto itself.
        for (Token target : {Token("short"), Token(std::string(40, 'y')), Token(7LL), Token(2.5)}) {
            // The targets cover a short text, a long one, an integer and a double, so each
            // assignment must first let go of a different kind of content.
            target = original;
            EXPECT_EQ(target, original) << text;
            target = std::move(moved);
            EXPECT_EQ(target.text(), text);
            // The move above emptied this token, so it is filled again for the next target and for
            // the self-assignments after the loop.
            moved = target;
        }
        // Source and target are now one object. An assignment that released its old content before
        // reading the new would lose the text here, above all the one of 300 characters.
        Token& self = moved;
        moved = self;
        moved = std::move(self);
        EXPECT_EQ(moved.text(), text);
    }
}

TEST(Token, NumbersSurviveCopiesMovesAndAssignments) {
    for (const Token& number : NUMBERS) {
        // The text is a stricter witness than the number alone, since it tells kinds apart:
        // integer 1000 prints as "1000", the double as "1000.0".
        const std::string text = token_text(number);
        Token copy = number;
        EXPECT_EQ(copy, number) << text;
        EXPECT_EQ(copy.is_integer(), number.is_integer()) << text;
        EXPECT_TRUE(copy.is_number() && !copy.is_text()) << text;
        EXPECT_EQ(copy.text(), "") << text;
        Token moved = std::move(copy);
        EXPECT_EQ(token_text(moved), text);
        // 140737488355327 is 2^47 - 1, the last integer on the inner side of the edge; 1LL << 60
        // lies far beyond it, so that target starts with an integer of the larger sort.
        for (Token target : {Token(std::string(40, 'y')), Token("AB"), Token(1LL << 60), Token(0.5)}) {
            target = number;
            EXPECT_EQ(token_text(target), text);
        }
    }
    // A NaN whose bits the token uses for its other kinds is still a NaN.
    const Token nan(-std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan.is_real());
    EXPECT_TRUE(std::isnan(Token(nan).real()));
    EXPECT_EQ(token_text(nan), "nan");
}

TEST(Token, ALastingTextIsTheTextItNames) {
    // The token points at these characters instead of copying them, so they must outlive it and
    // its copies; static storage ensures that.
    static const std::string_view KEYWORD = "RANDOMIZE";
    const Token keyword = Token::lasting_text(KEYWORD);
    Token copy = keyword;
    EXPECT_EQ(copy.text(), "RANDOMIZE");
    EXPECT_EQ(copy.text().data(), KEYWORD.data()) << "no copy of the text is made";
    EXPECT_EQ(copy, Token("RANDOMIZE"));
    EXPECT_TRUE(token_is(keyword, "RANDOMIZE"));
}

TEST(Token, NumbersKeepTheirKindAndEveryBit) {
    const Token integer(std::numeric_limits<long long>::min());
    EXPECT_TRUE(integer.is_integer());
    EXPECT_EQ(integer.integer(), std::numeric_limits<long long>::min());
    EXPECT_EQ(Token(-0.0).real(), 0.0);
    // -0.0 == 0.0 holds, so the comparison above can't see a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(Token(-0.0).real()));
    EXPECT_TRUE(std::isnan(Token(std::nan("")).real()));
    EXPECT_EQ(Token(1000LL).number(), 1000.0);
    EXPECT_EQ(Token(0.25).number(), 0.25);
    // number() does not parse: a text gives 0.0 even when it spells a number.
    EXPECT_EQ(Token("5").number(), 0.0);

    struct Case {
        Token token;
        const char* text;
    };
    const Case cases[] = {
        {Token(1000LL), "1000"},  {Token(1000.0), "1000.0"},   {Token(1e16), "1e+16"},
        {Token(0.1), "0.1"},      {Token(HUGE_VAL), "inf"},    {Token(-42LL), "-42"},
        {Token("\"A\""), "\"A\""}, {Token(), ""},      {Token(140737488355328LL), "140737488355328"},
        {Token(std::numeric_limits<long long>::min()), "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(token_text(c.token), c.text);
        // Starting from "x" shows that the function adds to the string and does not replace what
        // it holds.
        std::string appended = "x";
        append_token_text(appended, c.token);
        EXPECT_EQ(appended, std::string("x") + c.text);
    }
    EXPECT_EQ(token_value(Token(3LL)), Value(3LL));
    EXPECT_EQ(token_value(Token(3.0)), Value(3.0));
    EXPECT_EQ(token_value(Token(std::string(20, 'z'))), Value(std::string(20, 'z')));
}

// Kind comes before value, so integer 1 and double 1.0 differ. Doubles compare as numbers and not
// as bits: -0.0 equals 0.0, and a NaN token differs even from another NaN.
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
    // The helpers for texts don't convert either: the integer 5 is not the text "5", and
    // token_string yields nothing for it.
    EXPECT_FALSE(token_is(Token(5LL), "5"));
    EXPECT_FALSE(token_string(Token(5LL)));
}
