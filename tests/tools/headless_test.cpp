// Runs vontra-headless as a separate process and checks its two streams.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "headless_runner.h"

TEST(Headless, EmptyInputEndsWithStatusZero) {
    auto r = run_headless("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Headless, RejectsUnknownOption) {
    auto r = run_headless("", {"--bogus"});
    EXPECT_EQ(r.status, 2);
}

TEST(Headless, StoresTypedLinesSilently) {
    auto r = run_headless("10 PRINT \"HELLO\"\n20 GOTO 10\n10\nPRINT 5\n   \n\"unterminated\n30 A = 1E999\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}
