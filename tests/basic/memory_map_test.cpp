/*
 * Checks the emulated memory as a sparse table of cells, loaded from a JSON file when the object
 * is built and written back by save(). The tests work in a temporary folder, build a MemoryMap on
 * a path there and compare its cells, its load_problem() or the file's text. Cells keep the order
 * of their first write, and addresses up to 65535 can be poked though only those up to 44800 are
 * saved. A file that cannot be fully used is moved aside to a .bad name, and a failed save goes to
 * notify instead of being thrown.
 */
#include "basic/memory_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "basic/errors.h"
#include "tests/support/temp_dir.h"

using vontra::MemoryMap;
using vontra::ValueError;
using vontra::testing::TempDir;

namespace {

const char* const ADDRESS_MESSAGE = "The address must be an integer in the range 0-65535.";
const char* const VALUE_MESSAGE = "The value must be an integer in the range 0-255";

// Turns the outcome of a call into text: the message of a ValueError, or a marker that matches no
// expected message when nothing was thrown. Other exceptions pass through and fail the test.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ValueError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

TEST(MemoryMap, PeekAndPokeRangesAndMessages) {
    TempDir dir;
    MemoryMap m(dir.file("ram.dat"));
    EXPECT_EQ(m.peek(0), 0);
    EXPECT_EQ(m.peek(65535), 0);
    EXPECT_EQ(m.size(), 0u) << "reading never adds a cell";
    m.poke(65535, 255);
    EXPECT_EQ(m.peek(65535), 255);

    struct Case {
        long long address, value;
        const char* message;
    } cases[] = {
        {65536, 0, ADDRESS_MESSAGE}, {-1, 0, ADDRESS_MESSAGE},   {0, 256, VALUE_MESSAGE},
        {0, -1, VALUE_MESSAGE},      {70000, 300, ADDRESS_MESSAGE},
    };
    // Address 70000 with value 300 breaks both rules and gets the address message, so the address
    // is checked first.
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { m.poke(c.address, c.value); }), c.message) << c.address << "," << c.value;
    }
    EXPECT_EQ(error_of([&] { m.peek(65536); }), ADDRESS_MESSAGE);
    EXPECT_EQ(error_of([&] { m.peek(-1); }), ADDRESS_MESSAGE);
    EXPECT_EQ(m.entries(), (std::vector<std::pair<int, int>>{{65535, 255}})) << "failed pokes change nothing";
}

TEST(MemoryMap, SaveWritesTheExactFormInFirstWriteOrderUpTo44800) {
    TempDir dir;
    dir.write("ram.dat", R"({"300": 12, "257": 10})");
    {
        MemoryMap m(dir.file("ram.dat"));
        // Cells from the file count as written first, in file order, so 300 stays before 257 and
        // new cells follow. Addresses 44801 and 51257 live in memory but are left out of the file.
        m.poke(258, 1);
        m.poke(257, 99);  // an existing cell keeps its place
        m.poke(44800, 7);
        m.poke(44801, 8);
        m.poke(51257, 3);
        m.save();
    }
    EXPECT_EQ(dir.read("ram.dat"), R"({"300": 12, "257": 99, "258": 1, "44800": 7})");

    MemoryMap next(dir.file("ram.dat"));
    EXPECT_EQ(next.peek(44800), 7);
    EXPECT_EQ(next.peek(44801), 0);
    EXPECT_EQ(next.peek(257), 99);
    next.clear();
    EXPECT_EQ(next.peek(257), 0);
    next.save();
    EXPECT_EQ(dir.read("ram.dat"), "{}");
    EXPECT_EQ(MemoryMap(dir.file("ram.dat")).size(), 0u);
}

// A key that is no number rejects the whole file, while a bad address or value drops its own
// entry: of the twelve entries in the long row only 6 is kept, hence the 11. Addresses 44801 and
// 65535 are loaded but still counted as 2 problems, because a save would leave them out. With a
// repeated key the last value wins, in the first one's place.
TEST(MemoryMap, LoadKeepsOnlyWhatPokeCouldHaveStoredAndKeepsTheFileWhenItLeavesSomethingOut) {
    struct Case {
        const char* content;
        std::vector<std::pair<int, int>> cells;
        const char* problem;  // the start of load_problem(); nullptr: none, the file stays
    } cases[] = {
        {R"({"300": 12})", {{300, 12}}, nullptr},
        {R"({"5": 1, "3": 2, "5": 9})", {{5, 9}, {3, 2}}, nullptr},
        {R"({" 7 ": 1, "+8": 2})", {{7, 1}, {8, 2}}, nullptr},
        {R"({"1": 1, "x": 2})",
         {},
         "Error reading the memory file, starting with empty memory: the file holds a key that is not a memory "
         "address. The"},
        {R"([1, 2])", {}, "Error reading the memory file, starting with empty memory: the file does not hold a JSON"},
        {"7", {}, "Error reading the memory file, starting with empty memory: the file does not hold a JSON"},
        {"not json", {}, "Error reading the memory file, starting with empty memory: parse error"},
        {"", {}, "Error reading the memory file, starting with empty memory: parse error"},
        {R"({"1": 2} x)", {}, "Error reading the memory file, starting with empty memory: parse error"},
        {R"({"1": 300, "2": -1, "3": 1.5, "4": "7", "5": true, "70000": 1, "-3": 4, "6": 6, "7": null,)"
         R"( "8": {"9": 1}, "10": [1], "11": 18446744073709551615})",
         {{6, 6}},
         "Some entries of the memory file cannot be kept (an address outside 0-44800 or a value that is not a whole "
         "number 0-255): 11"},
        {R"({"44800": 1, "44801": 2, "65535": 3})",
         {{44800, 1}, {44801, 2}, {65535, 3}},
         "Some entries of the memory file cannot be kept (an address outside 0-44800 or a value that is not a whole "
         "number 0-255): 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TempDir dir;
        dir.write("ram.dat", c.content);
        MemoryMap m(dir.file("ram.dat"));
        EXPECT_EQ(m.entries(), c.cells);
        EXPECT_EQ(std::filesystem::exists(dir.file("ram.dat")), !c.problem);
        if (!c.problem) {
            EXPECT_EQ(m.load_problem(), std::nullopt);
            continue;
        }
        EXPECT_EQ(dir.read("ram.dat.bad"), c.content);
        ASSERT_TRUE(m.load_problem());
        // rfind from position 0 tests the beginning and ends_with the end, which leaves the
        // parser's own wording in between free.
        EXPECT_EQ(m.load_problem()->rfind(c.problem, 0), 0u) << *m.load_problem();
        EXPECT_TRUE(m.load_problem()->ends_with(". The file was kept as " + dir.file("ram.dat.bad")))
            << *m.load_problem();
    }
}

TEST(MemoryMap, WhatIsNoOrdinaryFileOrFarTooLargeIsKeptAsideUnreadAndEveryCopyStays) {
    TempDir dir;
    const std::string path = dir.file("ram.dat");
    // The blanks keep this valid JSON, so size alone can be the reason to refuse it: 8 characters
    // of JSON plus MAX_FILE_SIZE blanks is 8 over the limit.
    const std::string too_large = "{\"1\": 1" + std::string(MemoryMap::MAX_FILE_SIZE, ' ') + "}";
    const std::function<void()> makers[] = {
        [&] { std::filesystem::create_directory(path); },
        [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },  // opened, it would block the start
        [&] { dir.write("ram.dat", too_large); },
        [&] { dir.write("ram.dat", "{oops"); },
    };
    const char* const reasons[] = {
        "it is a folder or a special file, not an ordinary file",
        "it is a folder or a special file, not an ordinary file",
        "the file is larger than 4194304 bytes",
        "syntax error",
    };
    const char* const copies[] = {"ram.dat.bad", "ram.dat.bad.2", "ram.dat.bad.3", "ram.dat.bad.4"};
    // makers, reasons and copies are read by the same index. The rounds depend on their order:
    // each leaves its copy behind, so the next ones must take the endings .2, .3 and .4.
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        makers[i]();
        MemoryMap m(path);
        EXPECT_EQ(m.size(), 0u) << i;
        ASSERT_TRUE(m.load_problem()) << i;
        EXPECT_NE(m.load_problem()->find(reasons[i]), std::string::npos) << *m.load_problem();
        EXPECT_NE(m.load_problem()->find(dir.file(copies[i])), std::string::npos) << *m.load_problem();
        EXPECT_FALSE(std::filesystem::exists(path)) << i;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("ram.dat.bad")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("ram.dat.bad.2")));
    EXPECT_EQ(dir.read("ram.dat.bad.3"), too_large);
    EXPECT_EQ(dir.read("ram.dat.bad.4"), "{oops");
}

TEST(MemoryMap, AFullMemoryFileReadsBackCellForCell) {
    TempDir dir;
    std::vector<std::pair<int, int>> cells;
    {
        MemoryMap m(dir.file("ram.dat"));
        // Pokes run from the highest saved address down, so the cells read back match only if the
        // order of first writes survives, not the order of addresses.
        for (int address = MemoryMap::SAVED_ADDRESS_LIMIT; address >= 0; --address) {
            m.poke(address, address % 256);
            cells.emplace_back(address, address % 256);
        }
        m.save();
    }
    MemoryMap again(dir.file("ram.dat"));
    EXPECT_EQ(again.entries(), cells);
    // No load problem also means that the file of a full memory stays within MAX_FILE_SIZE.
    EXPECT_EQ(again.load_problem(), std::nullopt);
}

TEST(MemoryMap, MissingFileGivesEmptyMemory) {
    TempDir dir;
    MemoryMap m(dir.file("absent.dat"));
    EXPECT_EQ(m.size(), 0u);
    // Building the map on a missing path must not create the file; that is left to save().
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.dat")));
}

TEST(MemoryMap, FailedSaveIsReportedAndLeavesNoTrace) {
    TempDir dir;
    dir.write("ram.dat", R"({"1": 2})");
    MemoryMap m(dir.file("ram.dat"));
    std::vector<std::string> notices;
    m.notify = [&](const std::string& text) { notices.push_back(text); };
    m.poke(1, 3);
    // The file's place taken by a folder: the final rename fails, even for root.
    std::filesystem::remove(dir.file("ram.dat"));
    std::filesystem::create_directory(dir.file("ram.dat"));
    // A file inside keeps the folder from being replaced and shows later that the save left it
    // untouched.
    dir.write("ram.dat/keep", "x");
    m.save();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Memory saving error: ", 0), 0u) << notices[0];
    EXPECT_EQ(dir.read("ram.dat/keep"), "x");
    EXPECT_EQ(m.peek(1), 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

TEST(MemoryMap, SaveIntoAMissingFolderIsReportedNotThrown) {
    TempDir dir;
    // The folder gone does not exist, so building the map finds no file and save() cannot create
    // one; the error arrives through notify.
    MemoryMap m(dir.file("gone/ram.dat"));
    std::string notice;
    m.notify = [&](const std::string& text) { notice = text; };
    EXPECT_NO_THROW(m.save());
    EXPECT_EQ(notice.rfind("Memory saving error: ", 0), 0u);
}

