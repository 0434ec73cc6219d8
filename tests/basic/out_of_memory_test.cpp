// Memory that runs out during a run or a typed command: reported like any
// run-time error, with a message the user can understand, and the run ends
// as an error run does.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <unistd.h>

#include "basic/interpreter.h"
#include "basic/program_memory.h"
#include "tests/basic/program_runner.h"
#include "tests/support/interpreter_internals.h"

using vontra::testing::ProgramRunner;
namespace program_memory = vontra::program_memory;

namespace {

// A budget of the program memory for the life of a test's scope.
class ScopedBudget {
public:
    explicit ScopedBudget(std::size_t bytes) : old_(program_memory::set_budget(bytes)) {}
    ~ScopedBudget() { program_memory::set_budget(old_); }

private:
    std::size_t old_;
};

TEST(ProgramMemory, TheBudgetIsAFixedSizeOrAShareOfTheMachineWhicheverIsSmaller) {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    const std::size_t quarter = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size) / 4;
    EXPECT_EQ(program_memory::default_budget(), std::min<std::size_t>(std::size_t{256} << 20, quarter));
    EXPECT_EQ(program_memory::budget(), program_memory::default_budget());
}

// The program that once grew to 20 GB until the kernel killed the process:
// it ends with the error, and the interpreter goes on.
TEST(ProgramMemory, AProgramThatStoresWithoutEndStopsAtTheBudget) {
    const std::size_t before = program_memory::in_use();
    {
        ProgramRunner runner;
        runner.run(
            "10 S$=\"X\"\n20 S$=S$+S$:IF LEN(S$)<8000000 THEN 20\n30 DIM A$(4000000)\n"
            "40 FOR I=0 TO 4000000:A$(I)=S$:NEXT");
        EXPECT_EQ(runner.console(), "ERROR on line 40: Out of memory.\n");
        EXPECT_EQ(runner.end_reason(), "error");
        EXPECT_LE(program_memory::in_use(), program_memory::budget());
        runner.interpreter->run_command("PRINT 2+2; LEN(A$(3))");
        EXPECT_EQ(runner.console(), "ERROR on line 40: Out of memory.\n 4 8388608\n");
        // A new run starts with nothing stored.
        runner.run("10 PRINT LEN(S$)");
        EXPECT_EQ(runner.console(), "ERROR on line 40: Out of memory.\n 4 8388608\n 0\n");
        EXPECT_LT(program_memory::in_use(), before + 1024);
    }
    EXPECT_EQ(program_memory::in_use(), before) << "everything stored is released with the interpreter";
}

TEST(ProgramMemory, TextsAndArrayElementsCountAsTheyAreStoredAndReleased) {
    // 128 KiB of text in B$; the budget holds about seven of them.
    const std::string text_128k = "1 B$=\"X\":FOR J=1 TO 17:B$=B$+B$:NEXT J\n";
    struct Case {
        std::string program;
        const char* console;
    } cases[] = {
        {"10 A$=\"X\"\n20 A$=A$+A$:GOTO 20", "ERROR on line 20: Out of memory.\n"},
        {text_128k + "20 DIM A$(10)\n30 FOR I=0 TO 10:A$(I)=B$:NEXT I", "ERROR on line 30: Out of memory.\n"},
        {text_128k + "20 A$=B$:C$=B$:D$=B$:E$=B$:F$=B$:G$=B$:H$=B$:I$=B$", "ERROR on line 20: Out of memory.\n"},
        {"10 DIM A(30000)", "ERROR on line 10: Out of memory.\n"},
        {"10 A(30000)=1", "ERROR on line 10: Index 30000 is out of range for the last dimension (0-10).\n"},
        {"10 DIM A(3,3,3,3,3,3,3,3)", "ERROR on line 10: Out of memory.\n"},
        // What is replaced or cleared no longer counts.
        {text_128k + "20 FOR I=1 TO 50:A$=B$:A$=\"\":NEXT I:PRINT \"ok\"", "ok\n"},
        {text_128k + "20 DIM A$(5)\n30 FOR I=1 TO 50:A$(I-INT(I/6)*6)=B$:NEXT I:PRINT \"ok\"", "ok\n"},
        {"10 DIM A(20000)\n20 CLEAR\n30 DIM B(20000)\n40 PRINT \"ok\"", "ok\n"},
    };
    const std::size_t before = program_memory::in_use();
    const ScopedBudget budget(before + (std::size_t{1} << 20));
    for (const Case& c : cases) {
        {
            ProgramRunner runner;
            runner.run(c.program);
            EXPECT_EQ(runner.console(), c.console) << c.program;
        }
        EXPECT_EQ(program_memory::in_use(), before) << c.program;
    }
}

TEST(ProgramMemory, ATypedCommandPastTheBudgetIsAnErrorOfItsOwnAndTheNextOneRuns) {
    const ScopedBudget budget(program_memory::in_use() + (std::size_t{1} << 20));
    ProgramRunner runner;
    runner.interpreter->run_command("A$=\"X\":FOR J=1 TO 30:A$=A$+A$:NEXT J");
    runner.interpreter->run_command("PRINT 2+2; LEN(A$)");
    EXPECT_EQ(runner.console(), "ERROR: Out of memory.\n 4 1048576\n");
}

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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Under a sanitizer an address space limit ends the process: the sanitizer's allocator aborts "
                    "instead of failing the allocation.";
#endif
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

// T$ = T$ + term appends where the text is stored: the same results,
// errors and notes as joining a copy (the parenthesised target takes the
// ordinary way), and the bytes counted.
TEST(ProgramMemory, AppendingToATextInPlaceGivesWhatJoiningGives) {
    struct Case {
        const char* before;  // statements that run first
        const char* term;
    };
    const Case cases[] = {
        {"A$=\"AB\"", "\"C\""},
        {"A$=\"AB\"", "A$"},
        {"A$=\"AB\"", "\"X\"*3"},
        {"A$=\"AB\"", "CHR$(65)+\"Z\""},
        {"A$=\"AB\":B$=\"Q\"", "MID$(B$+\"R\",2,1)"},
        {"A$=\"AB\"", "\"\""},
        {"A$=\"AB\"", "1"},
        {"A$=\"AB\"", "X$"},
        {"A$=\"\xC3\"", "\"\xA9\""},  // a character split over the join
        {"A$=\"X\":FOR I=1 TO 24:A$=(A$)+A$:NEXT", "\"Y\""},
    };
    for (const Case& c : cases) {
        std::string printed[2];
        for (int ordinary = 0; ordinary < 2; ++ordinary) {
            ProgramRunner runner;
            runner.run(std::string("10 ") + c.before + "\n20 A$=" + (ordinary ? "(A$)" : "A$") + "+" + c.term +
                       "\n30 PRINT LEN(A$);RIGHT$(A$,3)");
            const auto& noted = vontra::testing::internals(*runner.interpreter).last_extended_string_var_name();
            printed[ordinary] = runner.console() + (noted ? " noted " + *noted : " not noted");
        }
        EXPECT_EQ(printed[0], printed[1]) << c.before << " / " << c.term;
    }

    const std::size_t before = program_memory::in_use();
    ProgramRunner runner;
    runner.run("10 FOR I=1 TO 1000:A$=A$+\"XY\":NEXT");
    EXPECT_EQ(program_memory::in_use(), before + 2000);
    {
        // Past the budget the text stays as it was.
        ScopedBudget budget(program_memory::in_use() + 10);
        runner.interpreter->run_command("A$=A$+\"0123456789ABCDEF\"");
        runner.interpreter->run_command("PRINT LEN(A$)");
        EXPECT_EQ(runner.console(), "ERROR: Out of memory.\n 2000\n");
    }
}
