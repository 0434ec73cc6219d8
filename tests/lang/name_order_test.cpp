/*
 * Checks how names are ordered in two kinds of list, one sorted by name_sort_key and one by
 * file_sort_key. A NameCollation decides the rule: without a collation the names are compared
 * folded and then lower-cased, with one they follow the order of the named locale. Most
 * expectations are whole sorted lists, run through both key functions, which must agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/language_files.h"
#include "lang/name_order.h"

using vontra::NameCollation;

namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const NameCollation& order) {
    vontra::stable_sort_by_key(names, [&](const std::string& name) { return vontra::name_sort_key(name, order); });
    return names;
}

std::vector<std::string> sorted_as_files(std::vector<std::string> names, const NameCollation& order) {
    vontra::stable_sort_by_key(names, [&](const std::string& name) { return vontra::file_sort_key(name, order); });
    return names;
}

const NameCollation kFolded{false, "cs_CZ.UTF-8"};  // the locale plays no part without a collation

}  // namespace

// Folding decomposes a character, drops what is not ASCII and lowers the case, so Č becomes c
// while 日 disappears. Lower-casing alone keeps the accents and the other scripts.
TEST(NameOrder, FoldedAndLowerCasedForms) {
    struct Case {
        const char* name;
        const char* folded;
        const char* lower;
    };
    const Case cases[] = {
        {"Čížek.BAS", "cizek.bas", "čížek.bas"},
        {"ÁBEL", "abel", "ábel"},
        {"\xEF\xAC\x81le", "file", "\xEF\xAC\x81le"},  // the ligature fi decomposes to f and i
        {"Straße", "strae", "straße"},                 // ß has no decomposition: dropped
        {"日本.bas", ".bas", "日本.bas"},
        {"ΣΟΦΟΣ", "", "σοφο\u03C2"},  // a final sigma, as the full case mapping gives it
        {"a\xFF"
         "b",
         "ab",
         "a\xEF\xBF\xBD"
         "b"},  // an invalid byte is U+FFFD
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vontra::accent_folded(c.name), c.folded) << c.name;
        EXPECT_EQ(vontra::lower_cased(c.name), c.lower) << c.name;
    }
}

TEST(NameOrder, KeyForms) {
    const auto catalog_key = vontra::name_sort_key("Čaj", kFolded);
    EXPECT_EQ(catalog_key.primary, "caj");
    EXPECT_EQ(catalog_key.secondary, "čaj");
    // The file key is one string: 7 bytes folded, a zero byte and 8 bytes lower-cased, 16 in
    // total. As zero is the lowest byte, comparing such strings gives the same order as comparing
    // the two parts in turn.
    EXPECT_EQ(vontra::file_sort_key("Čaj.bas", kFolded), std::string("caj.bas\0čaj.bas", 16));

    const NameCollation c_order{true, "C"};
    // In the C order the unchanged name is the whole key and no second part is needed.
    EXPECT_EQ(vontra::name_sort_key("Čaj", c_order).primary, "Čaj");
    EXPECT_EQ(vontra::name_sort_key("Čaj", c_order).secondary, "");
    EXPECT_EQ(vontra::file_sort_key("Čaj.bas", c_order), "Čaj.bas");
}

TEST(NameOrder, OrdersOfBothLists) {
    struct Case {
        const char* what;
        NameCollation order;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // In the first case "Ábel" and "abel" both fold to "abel", so the lower-cased form decides,
    // and the byte of a comes before the first byte of á. In the third, "Ω.bas" and "日本.bas" both
    // fold to ".bas", which sorts before "a.bas" and leaves their own order to the lower-cased
    // names.
    const std::vector<Case> cases = {
        {"folded: accents and case ignored first, then the lower-cased names",
         kFolded,
         {"Cukr", "čaj", "cibule", "Ábel", "abel", "Zebra", "žába"},
         {"abel", "Ábel", "čaj", "cibule", "Cukr", "žába", "Zebra"}},
        {"folded: names equal after folding and lower-casing keep their order",
         kFolded,
         {"ABC", "abc", "Abc"},
         {"ABC", "abc", "Abc"}},
        {"folded: a name without ASCII letters before its extension first",
         kFolded,
         {"a.bas", "日本.bas", "Ω.bas"},
         {"Ω.bas", "日本.bas", "a.bas"}},
        {"C: code-point order", NameCollation{true, "C"}, {"b", "a", "B", "é", "Z"}, {"B", "Z", "a", "b", "é"}},
        {"POSIX: code-point order", NameCollation{true, "POSIX"}, {"b", "A", "á"}, {"A", "b", "á"}},
        {"C.UTF-8: code-point order", NameCollation{true, "C.UTF-8"}, {"é", "e", "E"}, {"E", "e", "é"}},
        {"Czech: č after c, ch after h, ž after z, lower case first",
         NameCollation{true, "cs_CZ.UTF-8"},
         {"chata", "Zebra", "hrad", "žába", "Čaj", "cukr", "čaj", "ihla"},
         {"cukr", "čaj", "Čaj", "hrad", "chata", "ihla", "Zebra", "žába"}},
        {"Czech from the plain locale name", NameCollation{true, "cs_CZ"}, {"chata", "hrad"}, {"hrad", "chata"}},
        {"English: accents are secondary",
         NameCollation{true, "en_US.UTF-8"},
         {"cote", "côte", "Cote", "coté"},
         {"cote", "Cote", "coté", "côte"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sorted(c.names, c.order), c.expected) << c.what;
        EXPECT_EQ(sorted_as_files(c.names, c.order), c.expected) << c.what;
    }
}

TEST(NameOrder, CurrentOrderFollowsTheProcessCollation) {
    const auto order = NameCollation::current();
    // Compares with the flag instead of a fixed value, so the test holds whether or not a Czech
    // locale could be set.
    EXPECT_EQ(order.use_collation, vontra::_CZECH_LOCALE_OK);
    EXPECT_FALSE(order.locale.empty());
}
