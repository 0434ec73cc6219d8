/*
 * Checks the evaluation of BASIC expressions and conditions against a FakeContext that supplies
 * variables, memory, ports, keys and the print position. ctx.eval first tries an expression as a
 * condition and, where that fails, computes it again as arithmetic, so a relation gives 1 on its
 * own but -1 as part of a sum or product. Built-ins with side effects go through a journal in
 * evaluation_state, so the second pass does not repeat them. Tables compare results through show
 * and failure_of, which make the kind count as well as the content. Tests of the built-in table
 * and of number conversion need no context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <pthread.h>
#include <string>
#include <string_view>

#include "basic/boolean_evaluator.h"
#include "basic/builtin_functions.h"
#include "basic/expression_evaluator.h"
#include "basic/random.h"
#include "basic/token_tables.h"
#include "fake_context.h"

using namespace vontra;
using vontra_test::FakeContext;

namespace {

using S = std::string;

// Puts the kind in front of the text, so that an integer 3 (integer 3) and a double 3 (double 3.0)
// do not pass for each other. Comparing text also tells -0.0 from 0.0, which compare equal as
// numbers.
std::string show(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return "text \"" + *s + "\"";
    if (std::holds_alternative<long long>(v)) return "integer " + plain_text(v);
    return "double " + plain_text(v);
}

// The failure an evaluation raises: its kind and message.
std::string failure_of(const std::function<void()>& f) {
    // Handlers are tried from top to bottom, so the one for std::exception has to stay last;
    // placed earlier it would take the kinds derived from it and the label would be lost.
    try {
        f();
    } catch (const ZeroDivisionError& e) {
        return S("zero-division: ") + e.what();
    } catch (const TypeError& e) {
        return S("type: ") + e.what();
    } catch (const OverflowError& e) {
        return S("overflow: ") + e.what();
    } catch (const IndexError& e) {
        return S("index: ") + e.what();
    } catch (const ValueError& e) {
        return S("value: ") + e.what();
    } catch (const RecursionError& e) {
        return S("recursion: ") + e.what();
    } catch (const BasicShutdown& e) {
        return S("shutdown: ") + e.what();
    } catch (const std::exception& e) {
        return S("other: ") + e.what();
    }
    // Returned as ordinary text, so an expression that unexpectedly succeeds shows up as a
    // mismatch, and a table row can also expect success, as the empty expression does.
    return "no failure";
}

// Fixture with a small BASIC world. GoogleTest builds a new one for every test, so variables,
// arrays and counters changed by one test do not reach another.
class Evaluator : public ::testing::Test {
public:
    void SetUp() override {
        ctx.scalar_vars.set("A", 2.0);
        ctx.scalar_vars.set("B", 3.0);
        ctx.scalar_vars.set("X", 100.0);
        ctx.scalar_vars.set("H$", S("HELLO"));
        // POS and YPOS read these as integers, not doubles. That makes POS the way for an
        // expression in these tests to get an exact integer 3.
        ctx.print_col = 3;
        ctx.print_row = 7;
        ctx.memory[500] = 10;
        // The parameter has the same name as the scalar X, which is 100, so FNA(2) gives 4 only if
        // the parameter hides the scalar.
        ctx.define("FNA", "X", "X*X");
        // X is not a parameter here and comes from outside the function: FNB(1) is 100 + 1 = 101.
        ctx.define("FNB", "Y", "X+Y");
        // Shows that a parameter is visible in its own function's body only: FNC(7) gives 101,
        // because FNB still sees X as 100. If the 7 leaked into the inner call the result would be
        // 8.
        ctx.define("FNC", "X", "FNB(1)");
        // The body is a condition, so the function returns 1 or 0, not -1 or 0.
        ctx.define("FNG", "X", "X > 5");
    }
    // Given straight to the expression evaluator.
    Value direct(const std::string& expr) {
        const TokenList t = FakeContext::tokens(expr);
        // Enters below the condition attempt that ctx.eval makes first, so a relation in
        // parentheses gives -1 here where ctx.eval gives 1.
        return ExpressionEvaluator(t, ctx).parse_bitwise_or();
    }
    FakeContext ctx;
};

}  // namespace

// Expression in, value (kind and text) out, through the evaluation entry point.
TEST_F(Evaluator, Values) {
    // Some rows differ from other languages. Powers group from the left, so 2^3^2 is 8^2 = 64, and
    // a leading minus binds tighter, so -2^2 is 4. LEN and ASC take a number as text: LEN(5)
    // counts the three characters of 5.0, while ASC(65) gives 54, the code of the digit 6. DEC
    // reads its argument as written, so DEC(10) is 16. A count of -1 in LEFT$, RIGHT$ or MID$
    // drops one character from the selection. Lengths count characters, not UTF-8 bytes.
    struct Case {
        const char* expr;
        Value value;
    } cases[] = {
        // Precedence and associativity.
        {"2^3^2", 64.0}, {"-2^2", 4.0}, {"2^-1", 0.5}, {"-A*B", -6.0}, {"1+2*3-4/2", 5.0}, {"7/2", 3.5},
        {"0.1+0.2", 0.30000000000000004}, {"1/100000", 1e-05}, {"10^16", 1e16},
        // Bitwise AND and OR on two's-complement integers.
        {"1 AND 3", 1.0}, {"6 or 1.9", 7.0}, {"-1 AND 255", 255.0}, {"5 OR -8", -3.0}, {"2.5 AND \"3\"", 2.0},
        {"1 OR 2 AND 3", 3.0},
        // Texts.
        {"\"AB\"+\"CD\"", S("ABCD")}, {"\"AB\"*POS", S("ABABAB")}, {"POS*\"AB\"", S("ABABAB")},
        {"\"AB\"*(POS-POS)", S("")}, {"\"HELLO\"", S("HELLO")}, {"H$+\"!\"", S("HELLO!")},
        // Integers stay exact only where the print position is involved.
        {"POS", 3LL}, {"YPOS", 7LL}, {"POS*POS", 9LL}, {"POS^POS", 27LL}, {"-POS", -3LL}, {"POS^2", 9.0},
        {"POS/POS", 1.0}, {"POS+0.5", 3.5}, {"POS(3)", 3LL},
        // Variables, arrays and user functions.
        {"Q", 0.0}, {"Q$", S("")}, {"SCORE", 0.0}, {"FNA(2)", 4.0}, {"FN A(2)", 4.0}, {"fna(3)", 9.0},
        {"FNB(1)", 101.0}, {"FNC(7)", 101.0}, {"FNG(6)", 1.0}, {"FNG(4)", 0.0}, {"FNX(1)", 0.0},
        // Conditions and relations in parentheses.
        {"A = 2", 1.0}, {"(A = 2)", 1.0}, {"2 * (A = 2)", -2.0}, {"(A = 2) + 0", -1.0}, {"(A = 2) AND 6", 1.0},
        {"\"AB\" < \"B\"", 1.0},
        // Constants and functions.
        {"PI", 3.141592653589793}, {"pi", 3.141592653589793}, {"EU", 2.718281828459045},
        {"LEN(5)", 3.0}, {"LEN(12.5)", 4.0}, {"LEN(\"\")", 0.0}, {"LEN(\"\xC5\xBElu\xC5\xA5\")", 4.0},
        {"INT(-2.5)", -3.0}, {"INT(2.9)", 2.0}, {"ABS(\"5\")", 5.0}, {"ABS(-2)", 2.0}, {"SGN(-0)", 0.0},
        {"SGN(-3)", -1.0}, {"SQR(16)", 4.0}, {"LDE(1000)", 3.0}, {"LOG(EU)", 1.0}, {"EXP(0)", 1.0},
        {"DEG(PI)", 180.0}, {"RAD(180)", 3.141592653589793}, {"ATN(1)*4", 3.141592653589793}, {"COS(0)", 1.0},
        {"CHR$(65.9)", S("A")}, {"ASC(\"A\")", 65.0}, {"ASC(65)", 54.0},
        // The machine's code page: byte 135 is "č", 200 a box-drawing corner.
        {"CHR$(135)", S("\xC4\x8D")}, {"CHR$(200)", S("\xE2\x95\x9A")}, {"ASC(\"\xC4\x8D\")", 135.0},
        {"ASC(CHR$(255))", 255.0}, {"ASC(\"\xE2\x82\xAC\")", 8364.0},
        {"HEX$(255)", S("FF")}, {"HEX$(16.9)", S("10")}, {"HEX$(0)", S("0")}, {"HEX$(-255)", S("-FF")},
        {"DEC(\"FF\")", 255.0}, {"DEC(\"0x1f\")", 31.0}, {"DEC(\" -a \")", -10.0}, {"DEC(10)", 16.0},
        {"PEEK(500)", 10.0}, {"PEEK$(500)", S("0A")}, {"PEEK$(1)", S("00")},
        {"INP(65)", 65.0}, {"INP$(10)", S("0A")}, {"INP(-1)", 255.0},
        {"LEFT$(\"HELLO\",2)", S("HE")}, {"LEFT$(\"HELLO\",0)", S("")}, {"LEFT$(\"HELLO\",-1)", S("HELL")},
        {"LEFT$(\"HELLO\",9)", S("HELLO")}, {"RIGHT$(\"HELLO\",2)", S("LO")}, {"RIGHT$(\"HELLO\",0)", S("")},
        {"RIGHT$(\"HELLO\",9)", S("HELLO")}, {"RIGHT$(\"HELLO\",-1)", S("ELLO")},
        {"MID$(\"HELLO\",2,3)", S("ELL")}, {"MID$(\"HELLO\",1.5,2)", S("HE")}, {"MID$(\"HELLO\",1,-1)", S("HELL")},
        {"MID$(\"HELLO\",9,2)", S("")}, {"MID$(\"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\",4,3)", S("\xC5\xA5ou")},
        {"STR$(5)", S(" 5")}, {"STR$(-2.5)", S("-2.5")}, {"STR$(0.1)", S(" 0.1")},
        {"STR$(1E20)", S(" 100000000000000000000")}, {"STR$(-0)", S(" 0")}, {"STR$(POS)", S(" 3")},
        {"STR$(\"X\")", S("X")},
        {"VAL(\"12AB\")", 12.0}, {"VAL(\" 1 2 \")", 12.0}, {"VAL(\"AB\")", 0.0}, {"VAL(\"1E\")", 1.0},
        {"VAL(\"-.5E2X\")", -50.0},
        {"TIME$", S("09 05 03")}, {"DATE$", S("07 03 2025")}, {"TIC", 21.5}, {"TIF", 70.7},
        {"LGD(100)", 0.0},
        // Hexadecimal prefix and numbers written as text.
        {"%FF", 255.0}, {"INF", HUGE_VAL}, {"1E999", HUGE_VAL},
        // Tokens after a complete expression are ignored.
        {"1 2", 1.0}, {"A B", 2.0},
    };
    // Compared through show because the kind matters: POS*POS must be the integer 9, but POS^2 the
    // double 9.0, since a literal 2 is a double.
    for (const auto& c : cases) EXPECT_EQ(show(ctx.eval(c.expr)), show(c.value)) << c.expr;
    // Reading an unset variable creates it. Only the first two letters of a name count, so SCORE
    // is stored as SC.
    EXPECT_TRUE(ctx.scalar_vars.count("Q") && ctx.scalar_vars.count("Q$") && ctx.scalar_vars.count("SC"));
    EXPECT_EQ(ctx.scalar_vars.at("X"), Value(100.0));  // the parameter hid it and left it alone
    // LGD has no computation of its own; reading it gives 0 and leaves a variable named by its
    // first two letters.
    EXPECT_TRUE(ctx.scalar_vars.count("LG"));
}

// Token lists that program text cannot spell.
TEST_F(Evaluator, HandMadeTokenLists) {
    // Quotes decide the kind of a token: a 5 between two quotes is text, but with only the opening
    // quote it is read as the number 5. Without a number in it, such an open token stays text, as
    // HELLO does. A single quote mark is an empty text. Blanks around names and numbers are
    // ignored, so the last row is 2 + 1 = 3. Digits after % that are not hexadecimal give 0, not a
    // failure.
    struct Case {
        TokenList tokens;
        Value value;
    } cases[] = {
        {{}, 0.0},
        {{S("%"), S("1F")}, 31.0},
        {{S("%"), S("XY")}, 0.0},
        {{S("%")}, 0.0},
        {{S("%"), 12LL}, 12.0},
        {{S("\"HELLO")}, S("HELLO")},
        {{S("\""), S("+"), S("\"A\"")}, S("A")},
        {{S("12.5")}, 12.5},
        {{S("  7 ")}, 7.0},
        {{S("\"5\"")}, S("5")},
        {{S("\"5")}, 5.0},
        {{S("\"")}, S("")},
        {{S(" A "), S("+"), S(" 1")}, 3.0},
    };
    for (const auto& c : cases) EXPECT_EQ(show(ctx._eval_expr_from_tokens(c.tokens)), show(c.value));
}

TEST_F(Evaluator, RelationsGivenStraightToTheExpressionEvaluator) {
    // True is -1, which has all bits set in two's complement, so the result can be used with the
    // bitwise AND and OR.
    EXPECT_EQ(direct("(3 > 2)"), Value(-1.0));
    EXPECT_EQ(direct("(3 < 2)"), Value(0.0));
    EXPECT_EQ(direct("(\"A\" < \"AB\")"), Value(-1.0));
    // Equality between a number and a text is allowed and simply false; only the ordering
    // operators, tested below, raise a type error.
    EXPECT_EQ(direct("(1 = \"X\")"), Value(0.0));
    EXPECT_EQ(direct("(1 <> \"X\")"), Value(-1.0));
    // An integer and a double are compared by value, so the difference in kind that show reports
    // does not matter here.
    EXPECT_EQ(direct("(POS = 3.0)"), Value(-1.0));
    EXPECT_EQ(direct("(INF = INF)"), Value(-1.0));
    EXPECT_EQ(direct("(NAN = NAN)"), Value(0.0));
    EXPECT_EQ(direct("(NAN <> NAN)"), Value(-1.0));
    EXPECT_EQ(failure_of([&] { direct("(1 < \"X\")"); }), "type: Type mismatch for operator <.");
    // A relation does not chain: after 1 < 2 the parser wants the closing parenthesis and reports
    // the second operator.
    EXPECT_EQ(failure_of([&] { direct("(1 < 2 < 3)"); }),
              "value: Expected ')', found '<' after parenthesized expression.");
}

// Bad input in, the failure's kind and exact message out.
TEST_F(Evaluator, Failures) {
    // Repeating a text needs a count of integer kind, so * 2.0 fails, and so does POS+1, because
    // the literal 1 makes the sum a double. POS^POS^POS^POS is an integer, but 3^27, about 7.6
    // million million copies. In the joining row the exponent is 3*(3+3)-3 = 15, and the two texts
    // together would have 28,697,814 characters against a limit of 16,777,216. AND and OR cut the
    // number 2.5 down to 2 but refuse the text 1.5.
    struct Case {
        const char* expr;
        const char* failure;
    } cases[] = {
        {"1/0", "zero-division: Division by zero."},
        {"1/-0", "zero-division: Division by zero."},
        {"1/(2-2)", "zero-division: Division by zero."},
        {"0^-1", "zero-division: Zero cannot be raised to a negative power."},
        {"\"AB\"+1", "type: Type mismatch for operator +."},
        {"\"AB\"-1", "type: Type mismatch for operator -."},
        {"\"AB\"*2.0", "type: Type mismatch for operator *."},
        {"\"AB\"/2", "type: Type mismatch for operator /."},
        {"-\"AB\"", "type: Type mismatch for operator -."},
        {"1 AND \"X\"", "value: Cannot convert 'X' to an integer."},
        {"1 AND \"1.5\"", "value: Cannot convert '1.5' to an integer."},
        {"1 OR 1E999", "overflow: Cannot convert an infinite number to an integer."},
        {"(1 + 2", "value: Expected ')', found 'None' after parenthesized expression."},
        {"(1 + 2 3)", "value: Expected ')', found '3' after parenthesized expression."},
        {"", "no failure"},
        {"1 +", "value: Unexpected end of expression."},
        {"Z(1 2)", "value: Expected ',' or ')' in array index list."},
        {"Z()", "value: The array must have at least one dimension."},
        {"FNA 2", "value: Expected '(' after function call 'FNA'."},
        {"FNA(1,2)", "value: Expected ')' after argument for function 'FNA'."},
        {"LEN 5", "value: Function LEN requires parentheses and arguments (e.g., LEN(...))."},
        {"LEN(5", "value: Expected ')' at the end of the argument list for function 'LEN'."},
        {"RND()", "value: Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."},
        {"RND(1,2)", "value: Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."},
        {"RND(\"X\")", "value: The argument for function RND must be a number (e.g., RND(1))."},
        {"CHR$(256)", "value: The argument for CHR$ must be in the range 0-255."},
        {"CHR$(-1)", "value: The argument for CHR$ must be in the range 0-255."},
        {"MID$(\"HELLO\",0,1)", "value: The start position for MID$ must be greater than 0."},
        {"MID$(\"HELLO\",2)", "index: Missing argument for function MID$."},
        {"ABS()", "index: Missing argument for function ABS."},
        {"ASC(\"\")", "value: The argument for ASC cannot be an empty string."},
        {"SQR(-1)", "value: The argument for SQR cannot be negative."},
        {"INT(\"5\")", "type: Function INT requires a number."},
        {"INT(1E999)", "overflow: Cannot convert an infinite number to an integer."},
        {"ABS(\"X\")", "value: Cannot convert 'X' to a number."},
        {"LOG(0)", "value: Math domain error in LOG."},
        {"LDE(-1)", "value: Math domain error in LDE."},
        {"SIN(1E999)", "value: Math domain error in SIN."},
        {"EXP(1000)", "overflow: Numeric overflow."},
        {"10^400", "overflow: Numeric overflow."},
        {"(0-8)^(1/3)", "value: A negative number cannot be raised to a fractional power."},
        {"DEC(\"XY\")", "value: Invalid hexadecimal number: 'XY'."},
        {"PEEK(70000)", "value: The address must be an integer in the range 0-65535."},
        {"INP(184)", "shutdown: System shutdown via power strobe port $B8."},
        {"\"AB\"*(POS^POS^POS^POS)", "overflow: The text would be too long."},
        // Joining texts has the same 16 MiB limit as repeating one: two
        // texts of 3^15 (14,348,907) characters each may not be joined.
        {"\"X\"*POS^(POS*(POS+POS)-POS)+\"X\"*POS^(POS*(POS+POS)-POS)", "overflow: The text would be too long."},
        {"\"AB\"*(POS+1)", "type: Type mismatch for operator *."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of([&] { ctx.eval(c.expr); }), c.failure) << c.expr;
}

TEST_F(Evaluator, ArraysAreCreatedOnFirstUse) {
    // B is also a scalar with the value 3; the parenthesis selects the array B, which is separate
    // and starts out filled with zeros.
    EXPECT_EQ(ctx.eval("B(3)"), Value(0.0));
    ASSERT_TRUE(ctx.array_vars.count("B"));
    // An array that was never dimensioned gets 11 elements for each index used, numbered 0 to 10.
    // This is why index 10 works below and 11 does not.
    EXPECT_EQ(ctx.array_vars.at("B").dims, (std::vector<long long>{11}));
    EXPECT_EQ(ctx.eval("B(10)"), Value(0.0));
    EXPECT_EQ(failure_of([&] { ctx.eval("B(11)"); }), "value: Index 11 is out of range for dimension 0 (0-10).");
    // The first use fixed the number of dimensions at one; a later use with two does not create a
    // new array.
    EXPECT_EQ(failure_of([&] { ctx.eval("B(2,3)"); }), "value: Incorrect number of indices. Expected 1, got 2.");
    EXPECT_EQ(ctx.eval("N$(1,2)"), Value(S("")));
    EXPECT_TRUE(ctx.array_vars.at("N$").is_string);
    ctx.array_vars.at("N$").set_value({1, 2}, S("X"));
    // Indices are cut down to whole numbers, so 1.9 finds the element stored at 1.
    EXPECT_EQ(ctx.eval("N$(1.9, 2)"), Value(S("X")));
    EXPECT_EQ(ctx.eval("NAME$(1, 2)"), Value(S("")));  // NA$ is another array
    ctx.array_vars.at("B").set_value({3}, 5.0);
    EXPECT_EQ(ctx.eval("B(1+2) * 2"), Value(10.0));
    // Far too many dimensions on first use: a clear error, not an exhausted memory.
    EXPECT_EQ(failure_of([&] { ctx.eval("G(1,1,1,1,1,1,1,1)"); }),
              "value: Array too large: more than 4194304 elements.");
}

TEST_F(Evaluator, KeyRandomAndTimeBuiltins) {
    ctx.keys = {"K"};
    EXPECT_EQ(ctx.eval("KEY$"), Value(S("K")));
    // The first read took the only key from the queue; an empty queue gives an empty text and does
    // not wait.
    EXPECT_EQ(ctx.eval("KEY$"), Value(S("")));

    ctx.last_rnd_value.reset();
    // The same negative argument restarts the generator at the same place, so both calls return
    // the same number.
    const Value first = ctx.eval("RND(-1)");
    EXPECT_EQ(ctx.eval("RND(-1)"), first);
    const Value next = ctx.eval("RND(1)");
    // RND(0) repeats the last number drawn and does not advance the generator; the RND(1) after it
    // gives a new one.
    EXPECT_EQ(ctx.eval("RND(0)"), next);
    EXPECT_NE(ctx.eval("RND(1)"), next);
    // With no last number to repeat, RND(0) has to draw one and remember it.
    ctx.last_rnd_value.reset();
    const double drawn = std::get<double>(ctx.eval("RND(0)"));
    EXPECT_TRUE(drawn >= 0.0 && drawn < 1.0);
    EXPECT_EQ(ctx.last_rnd_value, drawn);
}

TEST_F(Evaluator, Conditions) {
    ctx.scalar_vars.set("A", 1.0);
    ctx.scalar_vars.set("B", 9.0);
    ctx.scalar_vars.set("D", 9.0);
    ctx.scalar_vars.set("E$", S(""));
    // AND binds tighter than OR: with A = 1, B = 9 and D = 9, the second row is true OR (false AND
    // false), which is true, while reading from left to right would give false. A text that holds
    // a number is compared by value with a number, so "10" > 9, but two texts are compared by
    // character, so "10" < "9". Unlike the relations given straight to the expression evaluator, a
    // text such as ABC can be ordered against a number here without a type error.
    struct Case {
        const char* condition;
        bool value;
    } cases[] = {
        {"A = 1", true},
        {"A = 1 OR B = 2 AND D = 3", true},
        {"NOT A = 1", false},
        {"NOT NOT A = 1", true},
        {"(A = 1) AND (B = 2)", false},
        {"(A = 1) OR (B = 2)", true},
        {"(A + 1) * 2 > 3", true},
        {"A AND 1", true},
        {"A AND 0", false},
        {"(A AND 6) = 0", true},
        {"A", true},
        {"H$", true},
        {"E$", false},
        {"\"10\" > 9", true},
        {"\"10\" < \"9\"", true},
        {"\"ABC\" = 5", false},
        {"\"ABC\" <> 5", true},
        {"\"ABC\" < 5", false},
        {"\"ABC\" > 5", true},
        {"5 = 5.0", true},
        {"FNG(6)", true},
        {"FNG(4) = 0", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ctx.eval_bool(FakeContext::tokens(c.condition)), c.value) << c.condition;
    // eval_bool turns an ordinary failure into a value error with a prefix, so 1/0 loses its
    // zero-division kind. The shutdown has to come through unchanged, or a power-off request would
    // look like a faulty condition.
    struct Bad {
        const char* condition;
        const char* failure;
    } bad[] = {
        {"A =", "value: Error in logical expression: Missing operand in comparison: A ="},
        {"= 1", "value: Error in logical expression: Missing operand in comparison: = 1"},
        {"", "value: Error in logical expression: Expected expression in condition."},
        {"NOT", "value: Error in logical expression: Expected expression in condition."},
        {"A = 1 AND", "value: Error in logical expression: Expected expression in condition."},
        // An unclosed group loses its last token, so "A =" misses an operand.
        {"(A = 1", "value: Error in logical expression: Missing operand in comparison: A ="},
        {"1/0 = 1", "value: Error in logical expression: Division by zero."},
        {"INP(184) = 0", "shutdown: System shutdown via power strobe port $B8."},
    };
    for (const auto& c : bad)
        EXPECT_EQ(failure_of([&] { ctx.eval_bool(FakeContext::tokens(c.condition)); }), c.failure) << c.condition;
    // Called directly, the comparison step reports its own message; the prefix is added further
    // out.
    EXPECT_EQ(failure_of([&] { ctx._eval_simple_comparison({}); }), "value: Empty expression in condition.");
}

TEST_F(Evaluator, BothSidesOfLogicalOperatorsRun) {
    // Cleared so that a value found afterwards proves the right side was evaluated, although A = 7
    // had already made the AND false.
    ctx.last_rnd_value.reset();
    EXPECT_FALSE(ctx.eval_bool(FakeContext::tokens("A = 7 AND RND(1) < 2")));
    EXPECT_TRUE(ctx.last_rnd_value.has_value());
    ctx.keys = {"K"};
    // A = 2 alone decides the OR, but the key must still be taken from the queue: the evaluator
    // does not stop early.
    EXPECT_TRUE(ctx.eval_bool(FakeContext::tokens("A = 2 OR KEY$ = \"K\"")));
    EXPECT_TRUE(ctx.keys.empty());
}

// An expression whose condition attempt fails is evaluated again as
// arithmetic; the built-ins with side effects still run once.
TEST_F(Evaluator, RetriedExpressionRunsSideEffectsOnce) {
    ctx.keys = {"A"};
    // The condition attempt reads the key and fails; the arithmetic pass must get the same A back,
    // giving 2 * -1 = -2. A second real read would find the queue empty and the result would be 0.
    EXPECT_EQ(ctx.eval("2*(KEY$=\"A\")"), Value(-2.0));
    EXPECT_EQ(ctx.key_reads, 1);

    random_seed(-7.0);
    // The declarators are initialised in order, so r1 is the first draw after the seed and r2 the
    // second.
    const double r1 = random_uniform(), r2 = random_uniform();
    random_seed(-7.0);
    EXPECT_EQ(ctx.eval("2*(RND(1)<2) + RND(1)*0"), Value(-2.0));
    // The two RND calls use up exactly r1 and r2. Had the second pass drawn again, the last number
    // would be a later one.
    EXPECT_EQ(ctx.last_rnd_value, r2);
    (void)r1;
    random_seed(-7.0);
    // RND(0) repeats the r1 just drawn by RND(1), so the relation is true and the result is -1 *
    // 5.
    EXPECT_EQ(ctx.eval("(RND(1) = RND(0)) * 5"), Value(-5.0));
    EXPECT_EQ(ctx.last_rnd_value, r1);
    // The next number from the generator is r2, which shows that the whole evaluation advanced it
    // once.
    EXPECT_EQ(random_uniform(), r2);

    // Set to zero here because the check below expects the count for this one expression.
    ctx.port_reads = 0;
    EXPECT_EQ(ctx.eval("3*(INP(65)=65)"), Value(-3.0));
    EXPECT_EQ(ctx.port_reads, 1);

    // A function body retried inside a retried expression.
    ctx.define("FNK", "X", "X*(KEY$=\"B\")");
    ctx.keys = {"B"};
    ctx.key_reads = 0;
    EXPECT_EQ(ctx.eval("2*(FNK(3)=-3)"), Value(-2.0));
    EXPECT_EQ(ctx.key_reads, 1);
    // Recorded results belong to one outermost evaluation; left behind, they could be replayed to
    // the next expression in place of fresh reads.
    EXPECT_TRUE(ctx.evaluation_state.journal.empty());
}

// A modest stack for a thread: 1 MiB, four under the address sanitizer,
// whose red zones make every frame larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t MODEST_STACK_BYTES = std::size_t{4} << 20;
#else
constexpr std::size_t MODEST_STACK_BYTES = std::size_t{1} << 20;
#endif

TEST_F(Evaluator, DeepNestingEndsWithABasicError) {
    // Nested far enough that the depth limit must stop it. Input like this would otherwise use up
    // the native stack, which ends the process and cannot be caught.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    const std::string deep_not = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "NOT ";
        return s + "A = 2";
    }();
    // Neither function has an end to its recursion, so only the depth limit can stop them. FNS
    // also has a relation in its body, which brings the second, arithmetic pass into the
    // recursion.
    ctx.define("FNR", "X", "FNR(X)+1");
    ctx.define("FNS", "X", "FNS(X)+(X=1)");
    // Run on a thread with a modest stack: the limit must hold well before it.
    struct Job {
        // A pthread start function takes a single pointer, so the inputs, the fixture and the room
        // for the results travel together. The job stays on this test's stack, which is valid
        // because the thread is joined before the test ends.
        Evaluator* self;
        std::string deep, deep_not, results[5];
    } job{this, deep, deep_not, {}};
    // Captures nothing, since only a lambda without captures converts to the plain function
    // pointer that pthread_create takes.
    auto body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        FakeContext& c = j->self->ctx;
        // The failure is caught on the thread and kept as text; an exception that left the start
        // function would end the process.
        j->results[0] = failure_of([&] { c.eval(j->deep); });
        j->results[1] = failure_of([&] { c.eval_bool(FakeContext::tokens(j->deep_not)); });
        j->results[2] = failure_of([&] { c.eval("FNR(1)"); });
        j->results[3] = failure_of([&] { c.eval("FNS(1) = 2"); });
        j->results[4] = failure_of([&] { c.eval(std::string(5000, '-') + "1"); });
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The stack size has to be in the attributes before the thread is created; it cannot be
    // changed afterwards.
    pthread_attr_setstacksize(&attr, MODEST_STACK_BYTES);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    // The results may be read only after this join, which also makes the thread's writes visible
    // here.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.results[0], "recursion: Expression nested too deeply.");
    // Only this case went through eval_bool, which wraps the failure as a value error; the others
    // keep their recursion kind.
    EXPECT_EQ(job.results[1], "value: Error in logical expression: Expression nested too deeply.");
    EXPECT_EQ(job.results[2], "recursion: Expression nested too deeply.");
    EXPECT_EQ(job.results[3], "recursion: Expression nested too deeply.");
    EXPECT_EQ(job.results[4], "recursion: Expression nested too deeply.");
    // Each failed evaluation has to give back the levels it entered. A count left above 0 would
    // make later, harmless expressions fail, which the next line also checks.
    EXPECT_EQ(ctx.evaluation_state.depth, 0);
    EXPECT_EQ(ctx.eval("(((1)))"), Value(1.0));
}

TEST_F(Evaluator, EntryPoints) {
    // Blank text gives an empty text here, whereas an empty token list evaluates to 0.
    EXPECT_EQ(ctx.eval_expr("   "), Value(S("")));
    EXPECT_EQ(ctx.eval_expr("1+2*3"), Value(7.0));
    // What follows a complete expression is ignored, even a character that is no part of one.
    EXPECT_EQ(ctx.eval_expr("\"A\"+\"B\" !"), Value(S("AB")));
    EXPECT_EQ(ctx.eval_expr("FNA(1.5E1)"), Value(225.0));

    // Splits a token list and turns each part back into text, so the expected parts can be written
    // as BASIC. The spacing in them comes from detokenize_line, not from the input.
    auto parts = [](const std::string& text) {
        std::vector<std::string> out;
        const TokenList t = FakeContext::tokens(text);
        for (auto part : InterpreterContext::_split_by_comma_outside_parens(t))
            out.push_back(detokenize_line(TokenList(part.begin(), part.end())));
        return out;
    };
    using V = std::vector<std::string>;
    // The comma inside the parentheses belongs to the index list of B and does not split.
    EXPECT_EQ(parts("A,B(1,2),D"), (V{"A", "B(1, 2)", "D"}));
    EXPECT_EQ(parts("FA(A,B),D"), (V{"FA (A, B)", "D"}));
    // Empty parts are dropped, so a caller cannot tell from the result that an argument was left
    // out.
    EXPECT_EQ(parts("A,,B"), (V{"A", "B"}));
    EXPECT_EQ(parts(",A,"), (V{"A"}));
    EXPECT_EQ(parts(","), V{});
    EXPECT_EQ(parts(""), V{});
    // A closing parenthesis without an opening one stops all later commas from splitting, so
    // everything stays in one part.
    EXPECT_EQ(parts("A),B,C"), (V{"A), B, C"}));
}

// Every function and constant keyword is computed by a row of the function
// table or by one of the few rules of the evaluator's own; no other word is
// a built-in.
TEST(BuiltinFunctions, EveryFunctionKeywordHasARowOrARule) {
    using K = BuiltinKind;
    // The keywords that have no function in their table row, with the rule that computes each. A
    // new keyword of this sort has to be added here, or the comparison of the two maps fails.
    const std::map<std::string_view, BuiltinKind> rules = {
        {"PI", K::NAME_ONLY},       {"EU", K::NAME_ONLY},       {"TIME$", K::NAME_ONLY},    {"DATE$", K::NAME_ONLY},
        {"POS", K::NAME_ONLY},      {"XPOS", K::NAME_ONLY},     {"YPOS", K::NAME_ONLY},     {"KEY$", K::JOURNALLED},
        {"TIC", K::JOURNALLED},     {"TIF", K::JOURNALLED},     {"RND", K::JOURNALLED},     {"INP", K::JOURNALLED},
        {"INP$", K::JOURNALLED},    {"DEC", K::RAW_TOKENS},     {"HEX$", K::RAW_TOKENS},    {"LGD", K::NO_COMPUTATION},
        {"DVM", K::NO_COMPUTATION}, {"TEC", K::NO_COMPUTATION}, {"TEF", K::NO_COMPUTATION},
    };
    std::map<std::string_view, BuiltinKind> found_rules;
    for (const KeywordSet* keywords : {&TOKEN_TYPES.FUNCTION, &TOKEN_TYPES.CONSTANTS}) {
        for (std::string_view name : *keywords) {
            const Builtin* builtin = find_builtin(name);
            // Has to be an ASSERT: the lines below dereference the pointer.
            ASSERT_NE(builtin, nullptr) << name << " has neither a row nor a rule";
            EXPECT_EQ(builtin->name, name);
            if (builtin->function)
                EXPECT_EQ(builtin_kind(*builtin), K::ROW) << name;
            else
                found_rules[name] = builtin_kind(*builtin);
        }
    }
    // Comparing whole maps catches differences both ways: a rule not listed above, and a listed
    // word that is no longer a keyword or now has a function.
    EXPECT_EQ(found_rules, rules);
    // FN, SPC and TAB look like functions but are not found as built-ins. ABSX checks that a name
    // has to match in full and not just at its start.
    for (std::string_view word : {"FN", "SPC", "TAB", "PRINT", "NOT", "A", "ABSX", ""})
        EXPECT_EQ(find_builtin(word), nullptr) << word;
}

TEST(ValueText, PlainTextForm) {
    // The exponent form starts at 1e16 and below 0.0001: 9999999999999998.0 is still written out
    // and 1e16 is not, just as 0.0001 is and 1e-05 is not. A whole double keeps its .0, which
    // tells it from an integer.
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {5.0, "5.0"},
        {0.25, "0.25"},
        {1234567.0, "1234567.0"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {1.5e-07, "1.5e-07"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::nan(""), "nan"},
        {-12LL, "-12"},
        {S("X"), "X"},
        {1.2345678901234568e+17, "1.2345678901234568e+17"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_text(c.value), c.text);
    // to_str, unlike plain_text, drops the .0 of a whole number and writes 1e20 out in full.
    EXPECT_EQ(to_str(5.0), "5");
    EXPECT_EQ(to_str(1e20), "100000000000000000000");
    EXPECT_EQ(to_str(2.5), "2.5");
    // Cuts towards zero, unlike the BASIC function INT, which goes down and turns -2.5 into -3.
    EXPECT_EQ(to_integer(Value(-2.9)), -2);
    EXPECT_EQ(to_integer(Value(S(" -12 "))), -12);
    EXPECT_EQ(to_integer(Value(S("+7"))), 7);
    // A text must be a whole decimal number with at most one sign. Blanks around it are accepted,
    // as in the -12 above, but not inside it.
    for (const char* bad : {"1.5", "", "-", "+-5", "1 2", "0x10"})
        EXPECT_THROW(to_integer(Value(S(bad))), ValueError) << bad;
    EXPECT_THROW(to_integer(Value(std::nan(""))), ValueError);
    EXPECT_THROW(to_integer(Value(HUGE_VAL)), OverflowError);
    EXPECT_EQ(read_decimal(" -1.5e3 "), -1500.0);
    EXPECT_EQ(read_decimal("5."), 5.0);
    // A number too small for a double becomes 0 and still counts as read; it is not a failure.
    EXPECT_EQ(read_decimal("1e-400"), 0.0);
    // Digits are needed on at least one side of the point and after an e, so 5. is read but a
    // point alone is not.
    for (const char* bad : {"1e", "e5", ".", "0x10", "1_0", "--1"}) EXPECT_FALSE(read_decimal(bad)) << bad;
}
