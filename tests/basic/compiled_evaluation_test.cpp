// Compiled expressions against the token evaluators: a program run with its
// expressions compiled must leave exactly what the same program leaves when
// every expression is read from its tokens: the console, the end of the
// run, the variables and the arrays.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "basic/compiled_expression.h"
#include "basic/program_text.h"
#include "tests/basic/program_runner.h"

namespace vontra::testing {
namespace {

struct Outcome {
    std::string console;
    std::string end_reason;
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> arrays;

    bool operator==(const Outcome&) const = default;
};

std::string shown(const Value& v) { return (is_text(v) ? "text " : "number ") + plain_text(v); }

Outcome run_program(const std::string& program, bool compiled, const std::vector<std::string>& keys = {}) {
    ProgramRunner runner;
    runner.interpreter->compile_expressions = compiled;
    for (const std::string& key : keys) runner.front_end.press_key(key);
    runner.run(program);
    Outcome outcome{runner.console(), runner.end_reason().value_or("none"), {}, {}};
    for (const auto& [key, value] : runner.interpreter->scalar_vars) outcome.variables[key] = shown(value);
    for (const auto& [key, array] : runner.interpreter->array_vars) {
        std::string& text = outcome.arrays[key];
        for (long long d : array.dims) text += std::to_string(d) + ",";
        for (const Value& v : array.data) text += " " + shown(v);
    }
    return outcome;
}

void expect_same_both_ways(const std::string& program, const std::vector<std::string>& keys = {}) {
    const Outcome compiled = run_program(program, true, keys);
    const Outcome tokens = run_program(program, false, keys);
    EXPECT_EQ(compiled.console, tokens.console) << program;
    EXPECT_EQ(compiled.end_reason, tokens.end_reason) << program;
    EXPECT_EQ(compiled.variables, tokens.variables) << program;
    EXPECT_EQ(compiled.arrays, tokens.arrays) << program;
}

// Random programs that always end: jumps go forward only, loops have
// constant bounds, and the one subroutine only assigns and returns.
class ProgramGenerator {
public:
    explicit ProgramGenerator(unsigned seed) : random_(seed) {}

    std::string program() {
        std::string text;
        const int lines = pick(3, 12);
        if (chance(30)) text += "5 ON ERROR GOTO 990\n";
        if (chance(50)) text += "6 DIM M(" + std::to_string(pick(1, 6)) + ")\n";
        std::vector<std::string> open_loops;
        for (int i = 1; i <= lines; ++i) {
            const int number = 10 * i;
            std::string line = std::to_string(number) + " ";
            if (chance(15) && open_loops.size() < 2) {
                const std::string var = open_loops.empty() ? "I" : "J";
                open_loops.push_back(var);
                line += "FOR " + var + "=" + number_text() + " TO " + std::to_string(pick(-1, 4));
                if (chance(30)) line += " STEP " + std::string(chance(50) ? "-1" : "2");
            } else if (!open_loops.empty() && chance(25)) {
                line += "NEXT " + open_loops.back();
                open_loops.pop_back();
            } else {
                line += statement(number, lines * 10);
                if (chance(25)) line += ":" + statement(number, lines * 10);
            }
            text += line + "\n";
        }
        int number = lines * 10;
        while (!open_loops.empty()) {
            text += std::to_string(++number) + " NEXT " + open_loops.back() + "\n";
            open_loops.pop_back();
        }
        text += "980 PRINT A;B;C;A$;B$\n985 END\n";
        text += "990 PRINT \"ERR\"\n995 END\n";
        text += "900 A=A+1:B$=B$+\"S\":RETURN\n";
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <typename T>
    const T& one_of(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }

    std::string number_text() {
        static const std::vector<std::string> numbers = {"0", "1", "2", "3", "7", "2.5", "0.5", "10", "1E3", "-1"};
        return one_of(numbers);
    }

    std::string numeric(int depth) {
        if (depth <= 0 || chance(30)) {
            switch (pick(0, 6)) {
                case 0:
                case 1: return number_text();
                case 2: return one_of<std::string>({"A", "B", "C", "K", "AB", "ABC"});
                case 3: return "M(" + index(depth) + ")";
                case 4: return "PI";
                case 5: return "%" + std::string(chance(50) ? "FF" : "10");
                default: return "I";
            }
        }
        switch (pick(0, 11)) {
            case 0: return numeric(depth - 1) + "+" + numeric(depth - 1);
            case 1: return numeric(depth - 1) + "-" + numeric(depth - 1);
            case 2: return numeric(depth - 1) + "*" + numeric(depth - 1);
            case 3: return numeric(depth - 1) + "/" + numeric(depth - 1);
            case 4: return numeric(depth - 1) + "^" + one_of<std::string>({"2", "0.5", "-1", "3"});
            case 5: return "(" + numeric(depth - 1) + ")";
            case 6: return "-" + numeric(depth - 1);
            case 7: return "(" + numeric(depth - 1) + relation() + numeric(depth - 1) + ")";
            case 8:
                return one_of<std::string>({"ABS", "INT", "SQR", "LOG", "SIN", "SGN", "EXP"}) + "(" +
                       numeric(depth - 1) + ")";
            case 9: return one_of<std::string>({"LEN", "ASC", "VAL"}) + "(" + text(depth - 1) + ")";
            case 10: return numeric(depth - 1) + one_of<std::string>({" AND ", " OR "}) + numeric(depth - 1);
            default: return "(" + text(depth - 1) + relation() + text(depth - 1) + ")";
        }
    }

    std::string index(int depth) { return chance(80) ? std::to_string(pick(0, 4)) : numeric(depth - 1); }

    std::string text(int depth) {
        if (depth <= 0 || chance(35))
            return one_of<std::string>({"A$", "B$", "\"X\"", "\"5\"", "\"\"", "\"AB\"", "N$"});
        switch (pick(0, 4)) {
            case 0: return text(depth - 1) + "+" + text(depth - 1);
            case 1: return "CHR$(" + std::to_string(pick(64, 70)) + ")";
            case 2: return "MID$(" + text(depth - 1) + "," + std::to_string(pick(0, 3)) + ")";
            case 3: return "STR$(" + numeric(depth - 1) + ")";
            default: return "LEFT$(" + text(depth - 1) + "," + std::to_string(pick(0, 2)) + ")";
        }
    }

    std::string relation() { return one_of<std::string>({"=", "<>", "<", ">", "<=", ">="}); }

    // Either kind, sometimes mixed, sometimes not parsing.
    std::string any_expression() {
        const int depth = pick(0, 3);
        switch (pick(0, 9)) {
            case 0: return text(depth);
            case 1: return numeric(depth) + relation() + numeric(depth);
            case 2: return text(depth) + relation() + numeric(depth);
            case 3: return numeric(depth) + one_of<std::string>({")", " (", " 5", " A", "+", ",3"});
            case 4: return "2*(" + numeric(depth) + relation() + numeric(depth) + ")+1";
            case 5: return numeric(depth) + relation() + numeric(depth) + relation() + numeric(depth);
            default: return numeric(depth);
        }
    }

    std::string condition() {
        std::string c;
        switch (pick(0, 5)) {
            case 0: c = numeric(2); break;
            case 1: c = text(1) + relation() + text(1); break;
            case 2: c = text(1) + relation() + numeric(1); break;
            default: c = numeric(2) + relation() + numeric(2); break;
        }
        if (chance(20)) c = "NOT " + c;
        if (chance(25)) c += one_of<std::string>({" AND ", " OR "}) + numeric(1) + relation() + numeric(1);
        if (chance(5)) c += ")";
        return c;
    }

    std::string statement(int number, int last) {
        const auto forward = [&] { return std::to_string(pick(number / 10 + 1, last / 10 + 1) * 10); };
        switch (pick(0, 12)) {
            case 0: return "A$=" + text(2);
            case 1: return "B$=" + any_expression();
            case 2: return "M(" + index(2) + ")=" + numeric(2);
            case 3: return "IF " + condition() + " THEN " + forward();
            case 4: return "IF " + condition() + " THEN C=" + numeric(2) + " ELSE C=" + any_expression();
            case 5: return "GOSUB 900";
            case 6: return "PRINT " + one_of<std::string>({"A", "B", "C", "A$", "B$", "K"});
            case 7: return "IF " + condition() + " THEN PRINT \"T\":K=K+1";
            case 8: return "GOTO " + forward();
            case 9: return "LET " + one_of<std::string>({"A", "B", "K"}) + "=" + any_expression();
            default: return one_of<std::string>({"A", "B", "C", "K", "AB", "N"}) + "=" + any_expression();
        }
    }

    std::mt19937 random_;
};

TEST(CompiledEvaluation, RandomProgramsLeaveWhatTheTokenEvaluatorsLeave) {
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        expect_same_both_ways(program);
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(CompiledEvaluation, EvaluationRulesHoldBothWays) {
    // Each program is run both ways; the console is also checked, so that a
    // rule both ways break alike is caught too.
    const ProgramCase cases[] = {
        // A relation as a number: the condition first, then arithmetic.
        {"10 A=7:X=2*(A=7)+1:Y=2*(A=8)+1:PRINT X;Y", "-1 1\n"},
        {"10 A=1:B=2:X=A<B:Y=A=B=0:PRINT X;Y", " 1 0\n"},
        // The condition's right side does not parse: the arithmetic stops
        // at the relation, yet the condition has made B.
        {"10 A=5:X=A<(B:PRINT X", " 5\n"},
        // Tokens after a complete expression are ignored.
        {"10 X=1 2:Y=3)4:PRINT X;Y", " 1 3\n"},
        // Texts that read as numbers compare as numbers in conditions.
        {"10 IF \"5\"=5 THEN PRINT \"EQ\"", "EQ\n"},
        {"10 A$=\"B\":IF A$>\"A\" AND NOT A$=\"C\" THEN PRINT \"Y\" ELSE PRINT \"N\"", "Y\n"},
        // Errors at the moment the statement runs, with their texts.
        {"10 PRINT 1:A=1/0:PRINT 2", " 1\nERROR on line 10: Division by zero.\n"},
        {"10 A$=\"X\"-1", "ERROR on line 10: Type mismatch for operator -.\n"},
        {"10 IF 1/0=1 THEN 20\n20 END",
         "ERROR on line 10: Error in logical expression: Division by zero.\n"},
        {"10 A=(1+2", "ERROR on line 10: Expected ')', found 'None' after parenthesized expression.\n"},
        // A line that never runs reports nothing.
        {"10 GOTO 30\n20 A=(((\n30 PRINT \"OK\"", "OK\n"},
        // The division error wins over the comparison.
        {"10 I=2:X=2/(I-2)*(I=2)", "ERROR on line 10: Division by zero.\n"},
        // Arrays are made on first use, with the bound 10.
        {"10 X=Q(10):Q(10)=4:PRINT X;Q(10)", " 0 4\n"},
        {"10 X=Q(11)", "ERROR on line 10: Index 11 is out of range for dimension 0 (0-10).\n"},
        // Variables are told apart by two characters.
        {"10 SCORE=5:PRINT SC;SCX", " 5 5\n"},
        // CLEAR and RUN drop the variables a compiled line has read.
        {"10 A=A+1:PRINT A:CLEAR:B=A+1:PRINT B", " 1\n 1\n"},
        {"10 A=A+1:PRINT A\n20 IF PEEK(60000)=0 THEN POKE 60000,1:RUN", " 1\n 1\n"},
        // Loops keep their variable's place; the variable stays a variable.
        {"10 FOR I=1 TO 2:FOR J=1 TO 2:PRINT I;J:NEXT J,I", " 1 1\n 1 2\n 2 1\n 2 2\n"},
        {"10 IF 1 THEN FOR I=1 TO 3:PRINT I:NEXT I:PRINT \"E\"", " 1\n 2\n 3\nE\n"},
        {"10 FOR I=1 TO 3\n20 IF I=2 THEN CLEAR:I=5\n30 NEXT I\n40 PRINT I", " 6\n"},
        {"10 FOR I=1 TO 3:I=\"X\":NEXT I", "ERROR on line 10: Type mismatch for operator +.\n"},
        {"10 FOR I=1 TO 3:FOR J=1 TO 3:NEXT I:PRINT I;J", " 4 1\n"},
        {"10 FOR IX=1 TO 2:NEXT IZ",
         "ERROR on line 10: Variable mismatch in FOR-NEXT: expected NEXT IX, found NEXT IZ\n"},
        {"10 FOR I=1 TO 2 STEP A$:PRINT I:NEXT", "ERROR on line 10: Invalid syntax in FOR statement.\n"},
        {"10 FOR I=1 TO 2:GOSUB 100:NEXT I:PRINT \"D\":END\n100 FOR I=1 TO 5:NEXT I:RETURN", "D\n"},
        {"10 IF 0 THEN 40 ELSE PRINT \"EL\":IF 1 THEN PRINT \"IN\" ELSE PRINT \"NO\"\n40 END", "EL\nIN\n"},
        // Plain numbers take a shorter way; whatever is not one takes the
        // ordinary way with its errors.
        {"10 A=\"Q\":B=A+1", "ERROR on line 10: Type mismatch for operator +.\n"},
        {"10 A=\"Q\":B=2*(A=\"Q\"):PRINT B", "-2\n"},
        {"10 X=0*(1E308*10):IF X=X THEN PRINT \"EQ\"\n20 IF X<>X THEN PRINT \"NE\":Y=(X<1):PRINT Y", "NE\n 0\n"},
        {"10 X=2^-1:PRINT X:Y=0^-1", " 0.5\nERROR on line 10: Zero cannot be raised to a negative power.\n"},
        {"10 X=(-8)^0.5", "ERROR on line 10: A negative number cannot be raised to a fractional power.\n"},
        // A parenthesised group in a condition: a condition of its own
        // before a logical word or the end, else the start of a comparison.
        {"10 X=5:Y=(X<1):PRINT Y:IF (X<1) THEN PRINT \"A\"\n20 IF (X+1)*2=12 THEN PRINT \"C\"", " 0\nC\n"},
        {"10 IF (1<2) AND (3>4) OR (2=2) THEN PRINT \"B\"", "B\n"},
        {"10 A$=\"Q\":IF (A$=\"Q\") AND NOT (A$=\"R\") THEN PRINT \"F\"", "F\n"},
        {"10 IF ((1<2) OR (2<1)) AND 1 THEN PRINT \"G\"", "G\n"},
        {"10 Y=(2<3)+(3<2)*4:Z=(1=1) AND (2=3):PRINT Y;Z:IF (A$<1) THEN PRINT \"I\"", "-1 0\nI\n"},
        {"10 IF (X<1 THEN PRINT \"D\"",
         "ERROR on line 10: Error in logical expression: Missing operand in comparison: X <\n"},
        {"10 IF () THEN PRINT \"E\"",
         "ERROR on line 10: Error in logical expression: Expected expression in condition.\n"},
        {"10 IF (1<2) 5 THEN PRINT \"H\"",
         "ERROR on line 10: Error in logical expression: Expected ')', found 'None' after parenthesized expression.\n"},
        // FN and a name: the function when one is defined as the line
        // runs, else the array element; its body is read from its tokens,
        // as deeply nested as there.
        {"10 DEF FNA(X)=X*2:PRINT FNA(3);FNA(FNA(1)):Y=FNA(2)<5:IF FNA(1)=2 THEN PRINT Y", " 6 4\n 1\n"},
        {"10 PRINT FNC(1)\n20 DEF FNC(X)=X+1\n30 PRINT FNC(1)", " 0\n 2\n"},
        {"10 DEF FNR(X)=FNR(X)\n20 PRINT FNR(1)", "ERROR on line 20: Expression nested too deeply.\n"},
        {"10 DEF FNR(X)=RND(1)+FNR(X)\n20 ON ERROR GOTO 40\n30 X=RND(-1):Y=FNR(1)\n40 PRINT RND(1)",
         " 0.7544190104824076\n"},
        {"10 DEF FNA(X)=X:PRINT FNA(1,2)", "ERROR on line 10: Expected ')' after argument for function 'FNA'.\n"},
        // FN with the name apart, as .bas files hold it: the call when the
        // function is defined, else the variable FN with the rest unread.
        {"10 DEF FNA(X)=X*2:PRINT FN A(3);FN A(FN A(1))+1:Y=FN A(2)<5:PRINT Y", " 6 5\n 1\n"},
        {"10 FN=7:PRINT FN A(3)+1;:Y=FN A(3)+1:PRINT Y\n20 DEF FNA(X)=X+1\n30 PRINT FN A(3)+1", " 7 7\n 5\n"},
        {"10 DEF FNA(X)=X:DEF FNB(X)=2*X:PRINT FN A(1)+FN B(1);FN B(1)+FN C(1)+FN A(1)", " 3 2\n"},
        {"10 DEF FNA(X)=X:PRINT FN A 3", "ERROR on line 10: Expected '(' after function call 'FNA'.\n"},
        // The operands of PRINT, POKE, CLICK and ON, in the line and in a
        // THEN part, with their errors.
        {"10 A=3:PRINT A*2;TAB(5);\"X\";SPC(2);A$+\"Y\",A<4:PRINT -A;", " 6  X  Y         1\n-3"},
        {"10 POKE 60000,7:PRINT PEEK(60000);:POKE 60000,PEEK(60000)*2:PRINT PEEK(60000)", " 7 14\n"},
        {"10 ON 2 GOTO 20,30\n20 PRINT \"A\"\n30 PRINT \"B\":ON ERROR GOTO 50:X=1/0\n50 PRINT \"E\"", "B\nE\n"},
        {"10 IF 1 THEN PRINT 2*3;:PRINT TAB(1+1);\"T\"", " 6T\n"},
        {"10 A=5:PRINT (A<9);A<9;(A<9)*2", " 1 1-2\n"},
        {"10 PRINT TAB(1E30)", "ERROR on line 10: The number is too large to convert to an integer.\n"},
        {"10 CLICK -1:CLICK \"Q\":PRINT \"ON\"",
         "Invalid parameters in CLICK: CLICK sound number must be between 0 and 19.\n"
         "Invalid parameters in CLICK: Cannot convert 'Q' to an integer.\nON\n"},
        {"10 PRINT 1+:PRINT \"NOT HERE\"", "ERROR on line 10: Unexpected end of expression.\n"},
        {"10 N=3:DIM A(N*2):READ A(N+1),B(N-1):PRINT A(4);B(2):DIM A(2):DATA 7,8",
         " 7 8\nERROR on line 10: Array 'A' already dimensioned.\n"},
        // DEC and HEX$ read the tokens up to their ")" as one expression.
        {"10 PRINT DEC(\"FF\");DEC(10);HEX$(255);\" \";HEX$(DEC(\"1F\")+1);DEC(1,2);DEC((2))", " 255 16FF 20 1 2\n"},
        {"10 X=DEC(\"XY\")", "ERROR on line 10: Invalid hexadecimal number: 'XY'.\n"},
        {"10 X=DEC(\"1\"", "ERROR on line 10: Expected ')' at the end of the argument list for function 'DEC'.\n"},
        {"10 A$=HEX$()", "ERROR on line 10: Missing argument for function HEX$.\n"},
        // A whole number squared is a product; any other square is pow().
        {"10 A=0.1:X=A^2:K=8192:Y=K^2:Z=(K+0.5)^2:N=-3:W=N^2:V=(-0)^2:U=(K*K*K)^2\n20 PRINT X;Y;Z;W;V;U",
         " 0.010000000000000002 67108864 67117056.25 9 0 302231454903657293676544\n"},
        {"10 K=0:X=5/K", "ERROR on line 10: Division by zero.\n"},
        {"10 A=\"X\":A=5:A=A+1:PRINT A:A=\"Y\":PRINT A:CLEAR:A=A+2:PRINT A", " 6\nY\n 2\n"},
        {"10 M(1.9)=3:PRINT M(1);M(-0.5)", " 3 0\n"},
        {"10 X=M(0*(1E308*10))", "ERROR on line 10: Cannot convert NaN to an integer.\n"},
        {"10 X=SQR(-1)", "ERROR on line 10: The argument for SQR cannot be negative.\n"},
        // Functions of one number take a shorter way; outside their domain
        // the ordinary way gives the error.
        {"10 PRINT ABS(-2);SGN(-3);SGN(0);INT(-2.5);SQR(16);LOG(1);LDE(100)", " 2-1 0-3 4 0 2\n"},
        {"10 PRINT DEG(0);RAD(0);ATN(0);COS(0);SIN(0);TAN(0);EXP(0);SIN(0,2)", " 0 0 0 1 0 0 1 0\n"},
        {"10 X=LOG(0)", "ERROR on line 10: Math domain error in LOG.\n"},
        {"10 X=LDE(-1)", "ERROR on line 10: Math domain error in LDE.\n"},
        {"10 X=EXP(1000)", "ERROR on line 10: Numeric overflow.\n"},
        {"10 X=INT(1E308*10)", "ERROR on line 10: Cannot convert an infinite number to an integer.\n"},
        {"10 X=SIN(1E308*10)", "ERROR on line 10: Math domain error in SIN.\n"},
        // An array is found again after CLEAR, DIM and the making of another.
        {"10 A(1)=5:CLEAR:A(1)=A(1)+1:PRINT A(1)", " 1\n"},
        {"10 FOR I=1 TO 2:A(I)=I:B(I)=A(I)*2:NEXT:PRINT A(2);B(2)", " 2 4\n"},
        {"10 A(1)=1:CLEAR:DIM A(3):A(3)=7:PRINT A(3);A(1)", " 7 0\n"},
        {"10 A$(1)=\"X\":A$(2)=5", "ERROR on line 10: Cannot assign a number to a string array.\n"},
        {"10 A(10)=1:A(11)=1", "ERROR on line 10: Index 11 is out of range for the last dimension (0-10).\n"},
        // An index that does not convert stops the element before the next
        // index is evaluated.
        {"10 X=M(1E30,Q(99))", "ERROR on line 10: The number is too large to convert to an integer.\n"},
    };
    for (const ProgramCase& c : cases) {
        expect_same_both_ways(c.program);
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
    }
}

TEST(CompiledEvaluation, BuiltinsWithEffectsRunOnceAsTheTokenEvaluatorsRunThem) {
    // Keys A, B and C are waiting. A condition that fails after it read a
    // key is read again as arithmetic, which gets the same key.
    const ProgramCase cases[] = {
        {"10 A$=KEY$:B$=KEY$+\"X\":C=LEN(KEY$):D$=KEY$:PRINT A$;B$;C;D$", "ABX 1\n"},
        {"10 X$=KEY$=\"A\" AND SQR(-1):Y$=KEY$:PRINT X$;Y$", "AB\n"},
        {"10 IF KEY$=\"A\" AND KEY$<>\"C\" THEN PRINT KEY$", "C\n"},
        {"10 X=RND(-3):A=RND(1):B=RND(0):C=RND(1)<2:D=RND(1)=RND(0) AND SQR(-1):PRINT A=B;C;D<1",
         " 1 1 1\n"},
        {"10 X=RND(1,2)",
         "ERROR on line 10: Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0.\n"},
        {"10 PRINT \"AB\";:X=POS:Y=YPOS:PRINT X;Y", "AB 2 0\n"},
        {"10 X=INP(\"Q\")", "ERROR on line 10: Cannot convert 'Q' to an integer.\n"},
        // A user function's body runs again on the second reading, and
        // gets the key the first one read.
        {"10 DEF FNK(X)=ASC(KEY$)+X:Y=FNK(0)=65 AND SQR(-1):PRINT Y;KEY$", " 65B\n"},
    };
    for (const ProgramCase& c : cases) {
        expect_same_both_ways(c.program, {"A", "B", "C"});
        ProgramRunner runner;
        for (const char* key : {"A", "B", "C"}) runner.front_end.press_key(key);
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
    }
    // INP reads the ports as the token evaluators read them.
    expect_same_both_ways("10 X=INP(140):Y=INP(137)+INP(138)+INP(140)<>0:IF INP(140)<>X THEN PRINT \"P\"");
    for (const char* text :
         {"KEY$", "KEY$+\"X\"=\"AX\"", "RND(1)<2", "INP(140)<>0", "INP$(140)", "POS", "TIME$", "FNA(1)+FNA(2)",
          "DEC(\"F\")+1", "FN A(1)*FN A(2)", "FN A(FN A(2))+FN B(3)", "\"5"}) {
        const auto lines = text_to_lines(std::string("10 X=") + text);
        EXPECT_NE(CompiledExpression::compile_value(TokenSpan(lines[0].tokens).subspan(2)), nullptr) << text;
    }
}

TEST(CompiledEvaluation, TheBenchmarkShapesAreCompiled) {
    // Where they fall back to the tokens, the loops lose their speed
    // silently; each expression of these must have a compiled form.
    const char* const expressions[] = {"K+1", "K/K*K+K-K", "K/2*3+4-5", "K^2", "LOG(K)", "SIN(K)", "I+I+3",
                                       "2*(A=7)+1", "A<B", "(A<B)", "M(L)", "\"S\""};
    for (const char* text : expressions) {
        const auto lines = text_to_lines(std::string("10 X=") + text);
        ASSERT_EQ(lines.size(), 1u);
        const TokenList& tokens = lines[0].tokens;
        EXPECT_NE(CompiledExpression::compile_value(TokenSpan(tokens).subspan(2)), nullptr) << text;
    }
    for (const char* text : {"K<100000", "F(I)=0", "K>S", "A>1 AND NOT B<2"}) {
        const auto lines = text_to_lines(std::string("10 IF ") + text + " THEN 10");
        const TokenList& tokens = lines[0].tokens;
        EXPECT_NE(CompiledExpression::compile_condition(TokenSpan(tokens).subspan(1, tokens.size() - 3)), nullptr)
            << text;
    }
}

}  // namespace
}  // namespace vontra::testing
