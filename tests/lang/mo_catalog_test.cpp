/*
 * Parses catalogs built in memory by make_mo, first well-formed ones in both byte orders, then
 * copies with single bytes changed or the end cut off. A damaged catalog must give no result and a
 * non-empty error text.
 */
#include <gtest/gtest.h>

#include "lang/mo_catalog.h"
#include "mo_test_data.h"

using lang::MoCatalog;

TEST(MoCatalog, ReadsEntriesInBothByteOrders) {
    // The explicit lengths 10 and 14 keep the zero byte that separates singular and plural; a
    // plain literal would end there.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Ready", "Připraven"},
        {"ERROR: %s", "CHYBA: %s"},
        {std::string("file\0files", 10), std::string("soubor\0soubory", 14)},
        {"Untranslated", ""},
    };
    for (bool big_endian : {false, true}) {
        std::string error;
        auto catalog = MoCatalog::parse(make_mo(entries, big_endian), error);
        ASSERT_TRUE(catalog) << error;
        EXPECT_EQ(*catalog->find("Ready"), "Připraven");
        EXPECT_EQ(*catalog->find("ERROR: %s"), "CHYBA: %s");
        EXPECT_EQ(*catalog->find("file"), "soubor");  // plural entry: the singular's first form
        EXPECT_EQ(catalog->find("Untranslated"), nullptr);
        EXPECT_EQ(catalog->find(""), nullptr);  // the header is no translation
        EXPECT_EQ(catalog->find("Missing"), nullptr);
    }
}

TEST(MoCatalog, RejectsDamagedFiles) {
    const std::string good = make_mo({{"Ready", "Připraven"}});
    std::string bad_magic = good;
    bad_magic[0] = 'X';
    std::string string_past_end = good;
    // The id table starts at 28 with a length, so the offset is at 32. Its low byte changes from
    // 44 to 127, beyond the 61 bytes of the file.
    string_past_end[28 + 4] = '\x7f';  // offset of the first id points far away
    std::string table_past_end = good;
    table_past_end[8] = '\x7f';  // more strings than the file holds
    std::string bad_version = good;
    // Byte 6 belongs to the upper half of the revision number, so the major revision becomes 5.
    bad_version[6] = '\x05';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short", good.substr(0, 20)},
        {"magic", bad_magic},
        {"version", bad_version},
        {"table past end", table_past_end},
        {"string past end", string_past_end},
        {"truncated strings", good.substr(0, good.size() - 12)},
    };
    for (const auto& [name, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(MoCatalog::parse(bytes, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}
