#include "basic/memory_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "basic/errors.h"
#include "tests/support/temp_dir.h"

using vontra::MemoryMap;
using vontra::ValueError;
using vontra::testing::TempDir;

namespace {

const char* const ADDRESS_MESSAGE = "The address must be an integer in the range 0-65535.";
const char* const VALUE_MESSAGE = "The value must be an integer in the range 0-255";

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

TEST(MemoryMap, LoadKeepsOnlyWhatPokeCouldHaveStored) {
    struct Case {
        const char* content;
        std::vector<std::pair<int, int>> cells;
        bool set_aside;  // unreadable: renamed to ram.dat.bad
    } cases[] = {
        {R"({"300": 12})", {{300, 12}}, false},
        {R"({"1": 1, "x": 2})", {}, true},
        {R"([1, 2])", {}, true},
        {"not json", {}, true},
        {"", {}, true},
        {R"({"1": 300, "2": -1, "3": 1.5, "4": "7", "5": true, "70000": 1, "-3": 4, "6": 6})", {{6, 6}}, false},
        {R"({" 7 ": 1, "+8": 2})", {{7, 1}, {8, 2}}, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("ram.dat", c.content);
        MemoryMap m(dir.file("ram.dat"));
        EXPECT_EQ(m.entries(), c.cells) << c.content;
        EXPECT_EQ(std::filesystem::exists(dir.file("ram.dat.bad")), c.set_aside) << c.content;
        if (c.set_aside) {
            EXPECT_EQ(dir.read("ram.dat.bad"), c.content);
        }
    }
}

TEST(MemoryMap, MissingFileGivesEmptyMemory) {
    TempDir dir;
    MemoryMap m(dir.file("absent.dat"));
    EXPECT_EQ(m.size(), 0u);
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
    MemoryMap m(dir.file("gone/ram.dat"));
    std::string notice;
    m.notify = [&](const std::string& text) { notice = text; };
    EXPECT_NO_THROW(m.save());
    EXPECT_EQ(notice.rfind("Memory saving error: ", 0), 0u);
}

