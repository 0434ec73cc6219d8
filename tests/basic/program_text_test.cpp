/*
 * Checks the way from program text to tokens and back to a listing. text_to_lines splits and
 * tokenizes the text, show turns the tokens into a short string to compare, and to_text or
 * detokenize_line writes the listing. A round-trip test feeds listings back through the reader,
 * which ties both directions together. Token classes and the rules for blanks are checked on
 * tokens built by hand, so a failure there does not involve the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/program_text.h"
#include "token_show.h"

using namespace vontra;

using vontra::test::show;

// Program text in, tokens and listing out.
TEST(TextToLines, TokensAndListing) {
    // The tokens column uses the notation of show: text in brackets, i before an integer, d before
    // a double. This makes the number's kind visible: 1E3 gives d1000.0, while "1." gives i1.
    struct Case {
        const char* text;
        const char* tokens;
        const char* listing;
    } cases[] = {
        {"10", "", "10 "},
        {"10 ? 5", "[PRINT] i5", "10 PRINT 5"},
        {"10 rem  Hello  ", "[REM] [ Hello  ]", "10 REM  Hello  "},
        {"10 REM", "[REM] []", "10 REM "},
        {"10 REMARK = 1", "[REMARK] [=] i1", "10 REMARK = 1"},
        {"10 PRINT \"NO REM HERE\"", "[PRINT] [\"NO REM HERE\"]", "10 PRINT \"NO REM HERE\""},
        {"10 PRINT \"A\" REM ok", "[PRINT] [\"A\"] [REM] [ok]", "10 PRINT \"A\" REM ok"},
        {"10 PRINT 1:REM x", "[PRINT] i1 [:] [REM] [x]", "10 PRINT 1:REM x"},
        {"10 ? \"?\" REM ?", "[PRINT] [\"?\"] [REM] [PRINT]", "10 PRINT \"?\" REM PRINT"},
        {"10 A = %FF", "[A] [=] i255", "10 A = 255"},
        {"10 A = % 1F", "[A] [=] i31", "10 A = 31"},
        {"10 A = %G", "[A] [=] [G]", "10 A = G"},
        {"10 A = 1E3", "[A] [=] d1000.0", "10 A = 1000.0"},
        {"10 A = 1.", "[A] [=] i1", "10 A = 1"},
        {"10 A = .5 + 1.5E-7", "[A] [=] d0.5 [+] d1.5e-07", "10 A = 0.5 + 1.5e-07"},
        {"10 A = 1E999", "[A] [=] dinf", "10 A = inf"},
        {"10 A = 1E", "[A] [=] i1 [E]", "10 A = 1 E"},
        {"10 A = 1E16", "[A] [=] d1e+16", "10 A = 1e+16"},
        {"10 IF A = < B THEN 20", "[IF] [A] [<=] [B] [THEN] i20", "10 IF A <= B THEN 20"},
        {"10 IF A =>B OR A> <C OR A< >D", "[IF] [A] [>=] [B] [OR] [A] [<>] [C] [OR] [A] [<>] [D]",
         "10 IF A >= B OR A <> C OR A <> D"},
        {"10 PRINT \"1 < = 2\";\"% 1F\"", "[PRINT] [\"1 < = 2\"] [;] [\"% 1F\"]", "10 PRINT \"1 < = 2\"; \"% 1F\""},
        {"10 PRINT \"OPEN  ", "[PRINT] [\"OPEN]", "10 PRINT \"OPEN"},
        {"10 PRINT 'X'!#&[1]", "[PRINT] [X] i1", "10 PRINT X 1"},
        {"10 FORI=1TO9", "[FORI] [=] i1 [TO9]", "10 FORI = 1 TO9"},
        {"10 GOTO100", "[GOTO100]", "10 GOTO100"},
        {"10 A(1)=AB(1)+FNAB(2)+A$(3)+LEN(X)", "[A] [(] i1 [)] [=] [AB] [(] i1 [)] [+] [FNAB] [(] i2 [)] [+] [A$] [(] i3 [)] [+] [LEN] [(] [X] [)]",
         "10 A(1) = AB (1) + FNAB(2) + A$(3) + LEN(X)"},
        {"10 GOSUB 100 : END", "[GOSUB] i100 [:] [END]", "10 GOSUB 100:END"},
        {"10 PRINT - 5, \"X\"; A$", "[PRINT] [-] i5 [,] [\"X\"] [;] [A$]", "10 PRINT - 5, \"X\"; A$"},
        {"  20   DATA 1, two words , 3", "[DATA] i1 [,] [two] [words] [,] i3", "20 DATA 1, two words, 3"},
        {"10 PRINT 99999999999999999999", "[PRINT] d1e+20", "10 PRINT 1e+20"},
        {"10 A=B|C", "[A] [=] [B] [|] [C]", "10 A = B | C"},
    };
    for (const auto& c : cases) {
        auto lines = text_to_lines(c.text);
        // Stops the test before lines[0] is used on an empty result. The rows after a wrong count
        // are then not run.
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(show(lines[0].tokens), c.tokens) << c.text;
        EXPECT_EQ(lines[0].to_text(), c.listing) << c.text;
        // Holds even for rows with an unclosed quote or with characters that are dropped, such as
        // 'X'!#&[1], which leaves X and 1.
        EXPECT_FALSE(lines[0].raw_line) << c.text;
    }
}

TEST(TextToLines, LineNumbersAndSplitting) {
    // Text of nothing but blanks and line ends gives no lines at all, not one empty line.
    EXPECT_TRUE(text_to_lines("").empty());
    EXPECT_TRUE(text_to_lines("  \n\t\r\n   \r").empty());

    auto direct = text_to_lines("PRINT 5");
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_FALSE(direct[0].line_number);
    EXPECT_EQ(show(direct[0].tokens), "[PRINT] i5");
    EXPECT_EQ(show(text_to_lines("? 5")[0].tokens), "[?] i5");  // kept without a number
    // A line number counts only when a space follows it. A letter or a tab directly after the
    // digits leaves the line without a number, although blanks before the number are accepted.
    EXPECT_FALSE(text_to_lines("10PRINT 5")[0].line_number);
    EXPECT_FALSE(text_to_lines("10\tPRINT 5")[0].line_number);

    // Every line boundary of the character set; duplicates kept in order.
    auto lines = text_to_lines("10 A=1\r\n20 B=2\r30 C=3\v10 D=4\xE2\x80\xA8" "40 E=5\xC2\x85" "50 F=6");
    // The literal above is broken after each hex escape, because a digit following it directly
    // would be read as part of the escape. \r\n counts as one boundary.
    ASSERT_EQ(lines.size(), 6u);
    const long long numbers[] = {10, 20, 30, 10, 40, 50};
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].line_number, numbers[i]) << i;
    EXPECT_EQ(lines[3].to_text(), "10 D = 4");
}

// Reading a listing back gives the same tokens (the infinite number excepted).
TEST(TextToLines, ListingReadsBackToTheSameTokens) {
    // Picks forms whose listing differs from what was typed: .5 is listed as 0.5 and %1F as 31.
    // The comparison below is therefore made on tokens and not on text.
    const char* program =
        "10 FOR I = 1 TO 10 STEP .5: PRINT I; \"A:B\", A$(I)\n"
        "20 IF (A+1)*2 >= %1F AND NOT B$ <> \"X\" THEN 10 ELSE 30\n"
        "30 DEF FNA(X) = X^2 + 1E-5 - 1.25E+20 REM done: ok\n"
        "40 DATA 1, 2.5, HELLO\n";
    for (const auto& line : text_to_lines(program)) {
        auto again = text_to_lines(line.to_text());
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].line_number, line.line_number);
        EXPECT_EQ(again[0].tokens, line.tokens) << line.to_text();
    }
    // 1E999 overflows to infinity and is listed as inf, which the reader takes for a word and not
    // for a number.
    auto inf_line = text_to_lines(text_to_lines("10 A = 1E999")[0].to_text())[0];
    EXPECT_EQ(show(inf_line.tokens), "[A] [=] [inf]");
}

TEST(TokenType, Classification) {
    // Case of letters does not matter (print, Pi, and). B7 is a numeric variable but AB is
    // unknown; FN alone is a keyword, FNAB a user function, and FN1 neither.
    struct Case {
        Token token;
        const char* type;
    } cases[] = {
        {7LL, "NUMBER"},         {2.5, "NUMBER"},
        {std::string("print"), "COMMAND"},  {std::string("Pi"), "CONSTANTS"},
        {std::string("TAB"), "FUNCTION"},   {std::string("spc"), "FUNCTION"},
        {std::string("FN"), "KEYWORD_FUNCTION"}, {std::string("FNAB"), "USER_FUNCTION"},
        {std::string("fnx"), "USER_FUNCTION"},   {std::string("FN1"), "UNKNOWN"},
        {std::string("A$"), "STRING_VAR"},  {std::string("$"), "STRING_VAR"},
        {std::string("A"), "NUMERIC_VAR"},  {std::string("B7"), "NUMERIC_VAR"},
        {std::string("\xC3\xA1"), "NUMERIC_VAR"},  // a non-ASCII letter
        {std::string("AB"), "UNKNOWN"},     {std::string("7B"), "UNKNOWN"},
        {std::string("ERROR"), "UNKNOWN"},  {std::string(""), "UNKNOWN"},
        {std::string(":"), "UNKNOWN"},      {std::string("\""), "STRING"},
        {std::string("\"HI\""), "STRING"},  {std::string("<>"), "OPERATOR"},
        {std::string("and"), "OPERATOR"},   {std::string("LDE"), "FUNCTION"},
    };
    for (const auto& c : cases) EXPECT_EQ(token_type_name(get_token_type(c.token)), c.type) << token_text(c.token);
}

TEST(Detokenize, BlankRules) {
    using S = std::string;
    // A name of one letter joins its bracket, A(1), while AB, which is unknown above, gets a
    // blank. The text after REM follows one blank unchanged, so an empty text leaves "REM " with
    // its blank. -2 is a single token here and stays together, unlike the separate minus in "PRINT
    // - 5".
    struct Case {
        TokenList tokens;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{S("PRINT"), S("\"A\""), S(";"), S("A$")}, "PRINT \"A\"; A$"},
        {{S("A"), S("("), 1LL, S(")")}, "A(1)"},
        {{S("AB"), S("("), 1LL, S(")")}, "AB (1)"},
        {{S("REM"), S("")}, "REM "},
        {{S("REM"), S(":x")}, "REM :x"},
        {{S("X"), S(" "), S("Y")}, "X Y"},
        {{S("PRINT"), 1e16, S(","), -2LL}, "PRINT 1e+16, -2"},
    };
    for (const auto& c : cases) EXPECT_EQ(detokenize_line(c.tokens), c.text);
}
