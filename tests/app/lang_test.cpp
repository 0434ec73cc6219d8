/*
 * Checks message translation and formatting without a window and without a loaded catalog, so a
 * translated text equals its id. Tables of cases fix how positional and named placeholders are
 * filled, what stays untouched when a value does not fit, and how a double is written as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/lang/lang.h"

using lang::format_message;
using lang::NamedArgs;

TEST(Translate, ReturnsTheIdWithoutACatalog) {
    EXPECT_EQ(_("Ready"), "Ready");
    EXPECT_EQ(_(""), "");
}

TEST(Format, PositionalPlaceholders) {
    struct Case {
        const char* fmt;
        std::vector<lang::FmtArg> args;
        const char* expected;
    };
    // %d cuts toward zero, so -7.9 gives -7. Hex keeps the sign before the magnitude: 26 is
    // 1*16+10, so -26 gives -1A.
    const std::vector<Case> cases = {
        {"ERROR: %s", {"boom"}, "ERROR: boom"},
        {"Line %d of %d", {3, 10}, "Line 3 of 10"},
        {"%d", {7.9}, "7"},
        {"%d", {-7.9}, "-7"},
        {"$%X", {255}, "$FF"},
        {"%x", {255}, "ff"},
        {"%X", {-26}, "-1A"},
        {"100%% sure", {}, "100% sure"},
        {"%s and %s", {"one"}, "one and %s"},  // a missing value leaves the placeholder
        {"%d", {"abc"}, "%d"},                  // a value that is no integer too
        {"%s", {1.5}, "1.5"},
        {"%s", {42}, "42"},
        {"trailing %", {}, "trailing %"},
        {"%q stays", {"x"}, "%q stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_message(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, NamedPlaceholders) {
    NamedArgs args = {{"line_num", 10}, {"err_msg", "Division by zero"}};
    EXPECT_EQ(format_message("ERROR on line %(line_num)s: %(err_msg)s", args), "ERROR on line 10: Division by zero");
    EXPECT_EQ(format_message("%(missing)s!", args), "%(missing)s!");
    // The doubled percent sign collapses in the named form too.
    EXPECT_EQ(format_message("%(line_num)d%%", args), "10%");
    EXPECT_EQ(format_message("%(unclosed", args), "%(unclosed");
}

TEST(Format, FloatReprIsShortestRoundTrip) {
    struct Case {
        double v;
        const char* expected;
    };
    // Whole numbers keep ".0". The exponent form begins at 1e16 and below 0.0001, with at least
    // two exponent digits.
    const Case cases[] = {
        {0.0, "0.0"},           {-0.0, "-0.0"},        {1.0, "1.0"},
        {0.1 + 0.2, "0.30000000000000004"},            {1e-05, "1e-05"},
        {0.0001, "0.0001"},     {1e16, "1e+16"},       {1e15, "1000000000000000.0"},
        {123.456, "123.456"},   {-2.5e-10, "-2.5e-10"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},     {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    // Comparing text rather than doubles is what tells -0.0 from 0.0 and lets nan match.
    for (const auto& c : cases) EXPECT_EQ(lang::float_repr(c.v), c.expected);
}

TEST(Translate, FormatsAfterTranslation) {
    EXPECT_EQ(_f("ERROR: Line %s does not exist.", 30), "ERROR: Line 30 does not exist.");
}
