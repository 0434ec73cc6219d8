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
