#include "console/lprint_spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/printers.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using testing::TempDir;

// The GUI thread as a list of posted tasks that the test runs when it
// chooses, and the printer as the list of texts it was given.
struct SpoolFixture {
    std::mutex mutex;
    std::vector<std::function<void()>> posted;  // under mutex
    std::vector<std::string> printed;
    // Declared last, so that the lock and the lists its two callbacks use exist before it and
    // outlive it.
    LprintSpool spool{{[this](std::function<void()> task) {
                           std::lock_guard<std::mutex> lock(mutex);
                           posted.push_back(std::move(task));
                       },
                       [this](const std::string& text) { printed.push_back(text); }}};

    void run_gui() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The tasks are swapped out and run without the lock, because a task that posted
            // another would otherwise wait for a mutex its own thread holds. Anything posted
            // meanwhile stays for the next run_gui().
            tasks.swap(posted);
        }
        for (auto& task : tasks) task();
    }
};

// Text that is only white space is held back and not thrown away: it stays in pending(). Once
// there is one visible character the whole buffer is printed as it stands, with no trimming and no
// line end added.
TEST(LprintSpool, AFlushPrintsTheWholeBufferUnchangedUnlessItIsOnlyWhiteSpace) {
    struct Case {
        const char* name;
        std::string buffer;
        bool printed;
    };
    // The no-break space counts as white space although it is not an ASCII one.
    const Case cases[] = {
        {"empty", "", false},
        {"spaces and line ends", "  \n\n ", false},
        {"tabs and a carriage return", "\t\r\n", false},
        {"no-break space", "\u00a0\n", false},
        {"one character", "A", true},
        {"text within white space", "\n\n  AB  \n", true},
        {"a line without its end", "TOTAL 12;", true},
        {"Czech text", "Příliš žluťoučký kůň\n", true},
    };
    for (const auto& c : cases) {
        SpoolFixture f;
        f.spool.append(c.buffer, false);
        f.spool.flush();
        // The caller never waits: nothing is printed before the GUI thread runs.
        EXPECT_TRUE(f.printed.empty()) << c.name;
        f.run_gui();
        if (c.printed) {
            EXPECT_EQ(f.printed, std::vector<std::string>{c.buffer}) << c.name;
            EXPECT_EQ(f.spool.pending(), "") << c.name;
        } else {
            EXPECT_TRUE(f.printed.empty()) << c.name;
            EXPECT_EQ(f.spool.pending(), c.buffer) << c.name;
        }
    }
}

// The first two appends leave "\n  " in the buffer, which the first flush does not print. "A" and
// "B\n" are then added behind it, and the second flush prints all of it as one job.
TEST(LprintSpool, WhiteSpaceThatStayedIsPrintedInFrontOfTheNextText) {
    SpoolFixture f;
    f.spool.append("", true);
    f.spool.append("  ", false);
    f.spool.flush();
    f.spool.append("A", false);
    f.spool.append("B", true);
    f.spool.flush();
    f.run_gui();
    EXPECT_EQ(f.printed, std::vector<std::string>{"\n  AB\n"});
}

// All the flushes come before the GUI thread runs, so each must keep its own text; a task that
// only read the buffer when it ran would find the three joined.
TEST(LprintSpool, EachFlushIsOneJobAndJobsKeepTheOrderOfTheirFlushes) {
    SpoolFixture f;
    for (const char* text : {"first", "second", "third"}) {
        f.spool.append(text, true);
        f.spool.flush();
    }
    f.spool.flush();  // nothing more to print
    f.run_gui();
    EXPECT_EQ(f.printed, (std::vector<std::string>{"first\n", "second\n", "third\n"}));
}

// A flush may carry off characters that other threads have just added, so neither the number of
// jobs nor their content is fixed. What must hold is the total: 4 threads * 200 appends = 800
// characters, 200 of each digit.
TEST(LprintSpool, FlushesFromManyThreadsLoseNothing) {
    SpoolFixture f;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&f, t] {
            for (int i = 0; i < 200; ++i) {
                f.spool.append(std::to_string(t), false);
                f.spool.flush();
            }
        });
    for (auto& thread : threads) thread.join();
    f.run_gui();
    std::string all;
    for (const auto& text : f.printed) all += text;
    EXPECT_EQ(all.size(), 800u);
    for (char digit : {'0', '1', '2', '3'}) EXPECT_EQ(std::count(all.begin(), all.end(), digit), 200) << digit;
}

// The job thread against a fake list of printers: which printer a job goes
// to, and how a failure is reported.
struct JobsFixture {
    TempDir dir;
    std::vector<std::string> reports;
    std::mutex mutex;
    // The callback may run on the job thread, hence the lock. As the last member this is destroyed
    // first, while the list and the mutex still exist.
    LprintJobs jobs{[this](const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(reason);
    }};

    std::filesystem::path document(const std::string& content) {
        // The counter is shared by all fixtures, so no document overwrites one that is still
        // queued.
        static int count = 0;
        const std::string name = "job" + std::to_string(++count) + ".ps";
        dir.write(name, content);
        return dir.path() / name;
    }
};

TEST(LprintJobs, AJobGoesToTheSettingsPrinterWhenListedExactlyElseToTheDefault) {
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        std::string default_printer;
        std::string printer_name;
        std::string expected;  // empty: the job fails
    };
    // Names are compared exactly, so "laser" does not find "Laser" and goes to the default. A job
    // fails only when its name is not listed and there is no default either.
    const Case cases[] = {
        {"installed", {"Laser", "Ink jet"}, "Ink jet", "Laser", "Laser"},
        {"gone", {"Laser", "Ink jet"}, "Ink jet", "Old laser", "Ink jet"},
        {"empty", {"Laser", "Ink jet"}, "Ink jet", "", "Ink jet"},
        {"differs in case", {"Laser", "Ink jet"}, "Ink jet", "laser", "Ink jet"},
        {"gone, no default", {"Laser"}, "", "Old laser", ""},
        {"no printer at all", {}, "", "Laser", ""},
    };
    for (const auto& c : cases) {
        FakePrinters printers(c.installed, c.default_printer);
        JobsFixture f;
        const auto path = f.document("%!PS " + std::string(c.name));
        f.jobs.submit(path, c.printer_name, "LPRINT");
        f.jobs.wait_until_idle();
        // The document is gone after a failed job as well as after a sent one: submit() hands the
        // file over.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        if (c.expected.empty()) {
            EXPECT_TRUE(printers.jobs().empty()) << c.name;
            EXPECT_EQ(f.reports, std::vector<std::string>{"no printer is available"}) << c.name;
            continue;
        }
        ASSERT_EQ(printers.jobs().size(), 1u) << c.name;
        EXPECT_EQ(printers.jobs()[0].printer, c.expected) << c.name;
        EXPECT_EQ(printers.jobs()[0].title, "LPRINT") << c.name;
        EXPECT_EQ(printers.jobs()[0].document, "%!PS " + std::string(c.name)) << c.name;
        EXPECT_TRUE(f.reports.empty()) << c.name;
    }
}

TEST(LprintJobs, AFailureIsReportedOncePerRunOrTypedCommand) {
    FakePrinters printers({"Laser"}, "Laser");
    printers.refuse_jobs("out of paper");
    JobsFixture f;
    for (int i = 0; i < 3; ++i) f.jobs.submit(f.document("%!PS"), "", "LPRINT");
    // A job whose pages could not be made has no path and brings its reason along. It passes
    // through the same queue, so it counts towards the same single report.
    f.jobs.submit({}, "", "LPRINT", "the pages could not be made");
    f.jobs.wait_until_idle();
    EXPECT_EQ(f.reports, std::vector<std::string>{"out of paper"});

    // A new period allows one more report. The first failure in it is the missing pages, so the
    // refusal that follows stays silent.
    f.jobs.new_period();
    f.jobs.submit({}, "", "LPRINT", "the pages could not be made");
    f.jobs.submit(f.document("%!PS"), "", "LPRINT");
    f.jobs.wait_until_idle();
    EXPECT_EQ(f.reports, (std::vector<std::string>{"out of paper", "the pages could not be made"}));
}

// At close the queued jobs are still sent; after one that fails the rest
// are given up. No document is left behind either way.
TEST(LprintJobs, JobsQueuedAtCloseAreSentAndLeaveNoFileBehind) {
    FakePrinters printers({"Laser"}, "Laser");
    for (const char* refusal : {"", "out of paper"}) {
        printers.refuse_jobs(refusal);
        TempDir dir;
        std::vector<std::filesystem::path> documents;
        {
            // Nothing waits for the queue before this block ends, so the destructor meets jobs
            // that may still be unsent and has to finish or give them up.
            LprintJobs jobs([](const std::string&) {});
            for (int i = 0; i < 3; ++i) {
                documents.push_back(dir.path() / ("job" + std::to_string(i) + ".ps"));
                dir.write(documents.back().filename().string(), "%!PS");
                jobs.submit(documents.back(), "", "LPRINT");
            }
        }
        for (const auto& document : documents) EXPECT_FALSE(std::filesystem::exists(document)) << refusal;
    }
    // The printers are shared by both rounds, and the refused round adds nothing to the 3 jobs of
    // the first.
    EXPECT_EQ(printers.jobs().size(), 3u);
}

}  // namespace
}  // namespace vontra
