// Memory that runs out during a run or a typed command: reported like any
// run-time error, with a message the user can understand, and the run ends
// as an error run does.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <new>
#include <unistd.h>

#include "basic/interpreter.h"
#include "tests/basic/program_runner.h"

using vontra::testing::ProgramRunner;

namespace {

TEST(OutOfMemory, IsReportedAsARunTimeErrorOfTheRunOrOfTheTypedLine) {
    // KEY$ asks the front end; here the request fails for want of memory.
    struct Case {
        const char* program;  // empty: the line is typed
        const char* typed;
        const char* console;
    } cases[] = {
        {"10 PRINT 1\n20 PRINT KEY$", nullptr, " 1\nERROR on line 20: Out of memory.\n"},
        {"10 IF KEY$=\"\" THEN PRINT 1", nullptr, "ERROR on line 10: Out of memory.\n"},
        {"", "PRINT KEY$", "ERROR: Out of memory.\n"},
        {"", "IF KEY$=\"\" THEN PRINT 1", "ERROR: Out of memory.\n"},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.interpreter->key_callback = []() -> std::string { throw std::bad_alloc(); };
        if (c.typed) {
            runner.interpreter->run_command(c.typed);
            EXPECT_FALSE(runner.interpreter->_is_running) << c.typed;
        } else {
            runner.run(c.program);
            EXPECT_EQ(runner.end_reason(), "error") << c.program;
            EXPECT_EQ(runner.ends_reported(), 1) << c.program;
        }
        EXPECT_EQ(runner.console(), c.console) << (c.typed ? c.typed : c.program);
    }
}

// The address space this process uses now, in bytes.
rlim_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(OutOfMemory, AProgramThatFillsTheMemoryEndsWithTheMessageAndLosesNothingElse) {
    ProgramRunner runner;
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
    rlimit tight = old_limit;
    tight.rlim_cur = address_space_in_use() + (rlim_t{256} << 20);
    if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < tight.rlim_cur) tight.rlim_cur = old_limit.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    // 101 copies of a text of 16 MiB do not fit into 256 MB.
    runner.run("10 B$=\"X\": FOR J=1 TO 24: B$=B$+B$: NEXT J\n20 DIM A$(100)\n"
               "30 FOR I=0 TO 100: A$(I)=B$: NEXT I\n40 PRINT \"DONE\"");
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old_limit), 0);

    EXPECT_EQ(runner.console(), "ERROR on line 30: Out of memory.\n");
    EXPECT_EQ(runner.end_reason(), "error");
    EXPECT_FALSE(runner.interpreter->_is_running);
    // What the program had stored is still there.
    runner.interpreter->run_command("PRINT LEN(A$(0))");
    EXPECT_EQ(runner.console(), "ERROR on line 30: Out of memory.\n 16777216\n");
}

}  // namespace
