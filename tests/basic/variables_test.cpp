/*
 * Checks how BASIC names are folded into lookup keys and how arrays size, store and refuse
 * elements. Most expectations sit in tables run by one loop, with the thrown error turned into
 * text by a helper so that its class and exact message are compared together. The array tests
 * first show the inclusive bounds and start values, then the refusals, and end by checking that a
 * refused write changed nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "basic/errors.h"
#include "basic/variables.h"

using namespace vontra;

TEST(VariableKeys, Folding) {
    // The cut to two characters counts characters, not bytes: after n, the two-byte á is kept
    // whole and upper-cased to \xC3\x81. A trailing $ survives the cut, so "score$" gives "SC$",
    // yet "$" alone gives an empty key.
    struct Case {
        const char* name;
        const char* key;
    } vars[] = {{"SCORE", "SC"}, {"score$", "SC$"}, {"a", "A"}, {"A1", "A1"}, {"X$", "X$"},
                {"$", ""},       {"", ""},          {"n\xC3\xA1zev", "N\xC3\x81"}};
    for (const auto& c : vars) EXPECT_EQ(normalize_var_name(std::string_view(c.name)), c.key) << c.name;
    EXPECT_EQ(normalize_var_name(Value(5LL)), "5");

    // Function keys keep four characters including FN, and here a $ gets no special place: "FNA$"
    // fits, while "FNAB$" loses its $. A bare "fn" comes back in its own case.
    struct Case fns[] = {{"FNSUB", "FNSU"}, {"FNSU", "FNSU"}, {"fnsub", "FNSU"}, {"FNA", "FNA"}, {"FNA$", "FNA$"},
                         {"FNAB$", "FNAB"}, {"FN", "FN"},     {"fn", "fn"},       {"SUB", "SUB"}};
    for (const auto& c : fns) EXPECT_EQ(normalize_fn_name(c.name), c.key) << c.name;
}

namespace {

// E is caught first; another std::exception gets a prefix, so a wrong class can't match the
// expected message.
template <typename E>
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong kind: ") + e.what();
    }
    return "no failure";
}

}  // namespace

TEST(BasicArray, ShapeAndStartValues) {
    BasicArray a({3});
    // Bounds are inclusive: DIM 3 holds indices 0 to 3, hence size 4.
    EXPECT_EQ(a.dims, (std::vector<long long>{4}));
    EXPECT_FALSE(a.is_string);
    for (long long i = 0; i <= 3; ++i) EXPECT_EQ(a.get_value({i}), Value(0.0));

    BasicArray s({2, 3}, true);
    EXPECT_EQ(s.dims, (std::vector<long long>{3, 4}));
    EXPECT_EQ(s.data.size(), 12u);
    for (long long i = 0; i <= 2; ++i)
        for (long long j = 0; j <= 3; ++j) EXPECT_EQ(s.get_value({i, j}), Value(std::string()));

    // Rows are independent; values are stored unchanged.
    s.set_value({1, 2}, std::string("X"));
    EXPECT_EQ(s.get_value({1, 2}), Value(std::string("X")));
    EXPECT_EQ(s.get_value({0, 2}), Value(std::string()));
    EXPECT_EQ(s.get_value({2, 2}), Value(std::string()));
    a.set_value({3}, 7LL);
    EXPECT_EQ(a.get_value({3}), Value(7LL));
}

TEST(BasicArray, Failures) {
    BasicArray a({3});
    BasicArray s({2, 3}, true);
    // The last two bounds are the largest long long, where bound + 1 overflows, and still the size
    // error is expected.
    struct Case {
        std::function<void()> call;
        std::string message;
    } value_errors[] = {
        {[] { BasicArray({}); }, "The array must have at least one dimension."},
        {[&] { a.get_value({4}); }, "Index 4 is out of range for dimension 0 (0-3)."},
        {[&] { a.get_value({-1}); }, "Index -1 is out of range for dimension 0 (0-3)."},
        {[&] { a.set_value({4}, 1.0); }, "Index 4 is out of range for the last dimension (0-3)."},
        {[&] { a.set_value({-1}, 1.0); }, "Index -1 is out of range for the last dimension (0-3)."},
        {[&] { a.get_value({1, 2}); }, "Incorrect number of indices. Expected 1, got 2."},
        {[&] { s.set_value({5}, 1.0); }, "Incorrect number of indices. Expected 2, got 1."},
        {[&] { s.set_value({3, 0}, std::string()); }, "Index 3 is out of range for dimension 0 (0-2)."},
        {[&] { s.get_value({0, 4}); }, "Index 4 is out of range for dimension 1 (0-3)."},
        // The index is checked before the element kind.
        {[&] { s.set_value({0, 9}, 5.0); }, "Index 9 is out of range for the last dimension (0-3)."},
        // Far too many elements: refused before any memory is taken.
        {[] { BasicArray({1'000'000'000}); }, "Array too large: more than 4194304 elements."},
        {[] { BasicArray({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}); }, "Array too large: more than 4194304 elements."},
        {[] { BasicArray({0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL}); }, "Array too large: more than 4194304 elements."},
    };
    for (const auto& c : value_errors) EXPECT_EQ(failure<ValueError>(c.call), c.message);

    EXPECT_EQ(failure<TypeError>([&] { s.set_value({0, 0}, 5.0); }), "Cannot assign a number to a string array.");
    EXPECT_EQ(failure<TypeError>([&] { a.set_value({0}, std::string("X")); }),
              "Cannot assign a string to a numeric array.");
    // The refused writes left the start values in place.
    EXPECT_EQ(a.get_value({0}), Value(0.0));
    EXPECT_EQ(s.get_value({0, 0}), Value(std::string()));

    // A negative bound gives an empty dimension that no index reaches.
    BasicArray empty({-1});
    // The range prints 0 and size - 1; with size 0 that is "0--1".
    EXPECT_EQ(failure<ValueError>([&] { empty.get_value({0}); }), "Index 0 is out of range for dimension 0 (0--1).");
}
