// READ and RESTORE over the DATA list, INPUT through the input callback,
// and DIM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/input_answers.h"
#include "basic/interpreter.h"
#include "tests/basic/program_runner.h"

using vontra::Value;
using vontra::VontraInterpreter;
using vontra::testing::ProgramRunner;

namespace {

Value text(const char* s) { return Value(std::string(s)); }

// Takes the stored key, which is the name cut to two characters: AGE is found under AG. The
// reference points into the runner's interpreter, so the runner must outlive it.
const Value& scalar(const ProgramRunner& r, const std::string& key) { return r.interpreter->scalar_vars.at(key); }

// The indices are the ones written in BASIC, with no offset: A(3) is {3}.
const Value& element(const ProgramRunner& r, const std::string& key, std::initializer_list<long long> indices) {
    return r.interpreter->array_vars.at(key).get_value(indices);
}

TEST(ReadStatement, ReadsItemsIntoVariablesByTheirKind) {
    // pointer is the index of the next DATA item after the run. An item that fails is not passed:
    // with 5, -2.5, X read into A, B, X, the third read fails and the pointer stays at 2. A number
    // read into a string variable gets a leading blank unless it is negative, hence " 5" but
    // "-2.5". After RESTORE 10 the pointer is 0 again, so B and C take items 1 and 2 and it ends
    // at 2.
    struct Case {
        const char* program;
        std::vector<std::pair<std::string, Value>> scalars;
        const char* console;
        long long pointer;
    } cases[] = {
        {"10 DATA 5, -2.5, X\n20 READ A$, B$, X$",
         {{"A$", text(" 5")}, {"B$", text("-2.5")}, {"X$", text("X")}}, "", 3},
        {"10 DATA 5, -2.5, X\n20 READ A, B, X",
         {{"A", Value(5.0)}, {"B", Value(-2.5)}},
         "ERROR on line 20: Type mismatch: attempted to read string into numeric variable X\n", 2},
        {"10 DATA 0.25, 1E-5, 1E20, 0, \"a, b\"\n20 READ A$, B$, C$, D$, E$",
         {{"A$", text(" 0.25")}, {"B$", text(" 1e-05")}, {"C$", text(" 100000000000000000000")},
          {"D$", text(" 0")}, {"E$", text("a, b")}}, "", 5},
        // Names count by their first two characters; an empty target is skipped.
        {"10 DATA 1, 2\n20 READ SCORE,, SCALE", {{"SC", Value(2.0)}}, "", 2},
        {"10 DATA 1\n20 READ A, B", {{"A", Value(1.0)}}, "ERROR on line 20: Out of DATA\n", 1},
        {"10 DATA 1, 2\n20 READ A: RESTORE 10: READ B, C",
         {{"A", Value(1.0)}, {"B", Value(1.0)}, {"C", Value(2.0)}}, "", 2},
        {"10 DATA 1\n20 READ A\n30 READ B", {{"A", Value(1.0)}}, "ERROR on line 30: Out of DATA\n", 1},
    };
    for (const Case& c : cases) {
        // A fresh runner for each row keeps variables and the DATA pointer from leaking into the
        // next one.
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
        for (const auto& [key, value] : c.scalars) {
            ASSERT_TRUE(runner.interpreter->scalar_vars.count(key)) << c.program << " " << key;
            EXPECT_EQ(scalar(runner, key), value) << c.program << " " << key;
        }
        EXPECT_EQ(runner.interpreter->data_pointer, c.pointer) << c.program;
    }
}

TEST(ReadStatement, ReadsIntoArrayElementsCreatingTheArray) {
    ProgramRunner runner;
    runner.run("10 DATA 7, 8, NAME\n20 READ A(3), M(1, I + 2), N$(10)\n30 DIM A(20)");
    EXPECT_EQ(element(runner, "A", {3}), Value(7.0));
    EXPECT_EQ(runner.interpreter->array_vars.at("A").dims, (std::vector<long long>{11}));
    EXPECT_EQ(element(runner, "M", {1, 2}), Value(8.0));
    EXPECT_EQ(runner.interpreter->array_vars.at("M").dims, (std::vector<long long>{11, 11}));
    EXPECT_EQ(element(runner, "N$", {10}), text("NAME"));
    EXPECT_EQ(runner.console(), "ERROR on line 30: Array 'A' already dimensioned.\n");

    ProgramRunner out_of_range;
    // DIM A(2) allows the indices 0 to 2. The failing index must not use up the item, so the
    // pointer is still 0 afterwards.
    out_of_range.run("10 DATA 7\n20 DIM A(2): READ A(5)");
    EXPECT_EQ(out_of_range.end_reason(), "error");
    EXPECT_EQ(out_of_range.interpreter->data_pointer, 0);

    ProgramRunner string_array;
    string_array.run("10 DATA 7\n20 DIM S$(2): READ S$(1), N$\n30 PRINT S$(1); \"|\"; N$");
    EXPECT_EQ(string_array.console(), "ERROR on line 20: Out of DATA\n");
    EXPECT_EQ(element(string_array, "S$", {1}), text(" 7"));
}

TEST(InputStatement, PassesPromptAndVariablesAndStoresTheAnswers) {
    ProgramRunner runner;
    runner.front_end.script_input({"Ann", "3.5", "x", "12"});
    runner.run("10 INPUT \"Your name\"; N$, AGE, T$(2), V(1, 1)");
    const auto calls = runner.front_end.input_calls();
    // All four variables are asked for in one call, not one call per variable.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].prompt, std::optional<std::string>("Your name"));
    ASSERT_EQ(calls[0].variables.size(), 4u);
    // The callback sees the names as written, AGE and not the stored AG, and array elements
    // without their indices.
    const std::pair<const char*, bool> expected[] = {{"N$", true}, {"AGE", false}, {"T$", true}, {"V", false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[0].variables[i].name, expected[i].first);
        EXPECT_EQ(calls[0].variables[i].is_string, expected[i].second);
    }
    EXPECT_EQ(scalar(runner, "N$"), text("Ann"));
    EXPECT_EQ(scalar(runner, "AG"), Value(3.5));
    EXPECT_EQ(element(runner, "T$", {2}), text("x"));
    EXPECT_EQ(element(runner, "V", {1, 1}), Value(12.0));
}

TEST(InputStatement, PromptsAndPartialAnswers) {
    // A numeric prompt is turned into text, so 6 * 7 arrives as "42.0". Blanks in a string answer
    // are kept. The scalars list names only the variables to check.
    struct Case {
        const char* program;
        std::vector<std::string> answer;
        std::optional<std::string> prompt;
        std::vector<std::pair<std::string, Value>> scalars;
        const char* console;
    } cases[] = {
        {"10 INPUT A", {"4"}, std::nullopt, {{"A", Value(4.0)}}, ""},
        {"10 INPUT ; A", {"4"}, std::nullopt, {{"A", Value(4.0)}}, ""},
        {"10 P$ = \"Go\"\n20 INPUT P$ + \"!\"; A$", {" spaced "}, "Go!", {{"A$", text(" spaced ")}}, ""},
        {"10 INPUT 6 * 7; A", {"1"}, "42.0", {{"A", Value(1.0)}}, ""},
        // A stopped run answers with fewer values: the rest keep theirs.
        {"10 B = 9\n20 INPUT A, B", {"1"}, std::nullopt, {{"A", Value(1.0)}, {"B", Value(9.0)}}, ""},
        {"10 INPUT A", {"abc"}, std::nullopt, {}, "ERROR on line 10: Cannot convert 'abc' to a number.\n"},
        {"10 INPUT \"Prompt\";", {}, std::nullopt, {}, "ERROR on line 10: Missing variable name in INPUT.\n"},
        {"10 INPUT", {}, std::nullopt, {}, "ERROR on line 10: Missing variable name in INPUT.\n"},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.front_end.script_input(c.answer);
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
        const auto calls = runner.front_end.input_calls();
        // A row that fails for want of a variable name may have made no call, and calls[0] would
        // then be out of range.
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].prompt, c.prompt) << c.program;
        }
        for (const auto& [key, value] : c.scalars) {
            ASSERT_TRUE(runner.interpreter->scalar_vars.count(key)) << c.program << " " << key;
            EXPECT_EQ(scalar(runner, key), value) << c.program << " " << key;
        }
    }
}

// The rule every front end applies to a typed line: the variables are
// written as "$" (string) and "#" (numeric).
TEST(InputAnswers, ATypedLineAnswersTheWaitingVariablesInOrder) {
    using Values = std::vector<std::string>;
    // before holds the answers already collected, and the typed line goes on from there: with "5"
    // present, "7" answers the second variable. An empty part counts as 0 for a number and as
    // empty text for a string. Surplus parts are dropped. accepted does not mean that the answers
    // are complete: a blank line for "##" gives one 0 and leaves the second variable waiting.
    struct Case {
        const char* variables;
        Values before;
        const char* line;
        Values after;
        bool accepted;
    } cases[] = {
        {"$#", {}, " Ann , 3.5 ", {"Ann", "3.5"}, true},
        {"##", {}, "  ", {"0"}, true},
        {"#$", {}, " , ", {"0", ""}, true},
        {"##", {"5"}, "7", {"5", "7"}, true},
        {"#", {}, "1, 2, 3", {"1"}, true},
        {"$", {}, "a,b", {"a"}, true},
        {"#", {}, " 1_000 ", {"1000"}, true},
        {"##$", {}, "1, x, 3", {"1"}, false},
        {"#", {}, "_1", {}, false},
        {"#", {}, "0x10", {}, false},
        {"$$", {}, "x, 0x10", {"x", "0x10"}, true},
    };
    for (const Case& c : cases) {
        std::vector<vontra::InputVarInfo> variables;
        // Only the kind matters here, so variables of the same kind share one name.
        for (const char* v = c.variables; *v; ++v) variables.push_back({*v == '$' ? "A$" : "A", *v == '$'});
        Values values = c.before;
        // values is changed in place, also when the line is refused: "1, x, 3" returns false but
        // leaves the 1 that came before the bad part.
        EXPECT_EQ(vontra::take_input_answers(c.line, variables, values), c.accepted) << c.line;
        EXPECT_EQ(values, c.after) << c.line;
    }
}

TEST(InputStatement, WithoutTheCallbackStringsGetEmptyTextsAndNumbersFail) {
    ProgramRunner runner;
    runner.interpreter->input_callback = nullptr;
    runner.run("10 INPUT A$, B$\n20 INPUT N");
    EXPECT_EQ(scalar(runner, "A$"), text(""));
    EXPECT_EQ(scalar(runner, "B$"), text(""));
    EXPECT_EQ(runner.console(), "ERROR on line 20: Cannot convert '' to a number.\n");
}

TEST(DimStatement, CreatesArraysAndReportsItsErrors) {
    // CAT and CAR share the key CA, so the second counts as a repeat, and the message still gives
    // the name as written. Assigning to B(1) creates B, which makes the later DIM an error too.
    struct Case {
        const char* program;
        const char* console;
    } cases[] = {
        {"10 DIM A(5 ", "ERROR on line 10: Invalid DIM syntax: Mismatched parentheses.\n"},
        {"10 DIM A", "ERROR on line 10: Invalid syntax in DIM declaration: A\n"},
        {"10 DIM A(2)3", "ERROR on line 10: Invalid syntax in DIM declaration: A(2)3\n"},
        {"10 DIM A()", "ERROR on line 10: The array must have at least one dimension.\n"},
        {"10 B(1) = 1: DIM B(3)", "ERROR on line 10: Array 'B' already dimensioned.\n"},
        {"10 DIM CAT(2), CAR(3)", "ERROR on line 10: Array 'CAR' already dimensioned.\n"},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
    }

    ProgramRunner runner;
    // Sizes may be expressions: B(1) is 2, so C(5, B(1)) becomes C(5, 2). The empty declaration
    // between the two commas is skipped, and the run stops at D(1) E.
    runner.run("10 B(1) = 2\n20 DIM A(5), B$(2, 3), C(5, B(1)),, D(1) E");
    const auto& arrays = runner.interpreter->array_vars;
    // Each dimension is stored as the highest index plus one, because index 0 counts: A(5) has 6
    // elements.
    EXPECT_EQ(arrays.at("A").dims, (std::vector<long long>{6}));
    EXPECT_FALSE(arrays.at("A").is_string);
    EXPECT_EQ(arrays.at("B$").dims, (std::vector<long long>{3, 4}));
    EXPECT_TRUE(arrays.at("B$").is_string);
    EXPECT_EQ(arrays.at("C").dims, (std::vector<long long>{6, 3}));
    // Declarations before a failing one stay created.
    EXPECT_EQ(runner.console(), "ERROR on line 20: Invalid syntax in DIM declaration: D(1)E\n");
    // The text after the closing bracket is noticed before D is created.
    EXPECT_FALSE(arrays.count("D"));
}

}  // namespace
