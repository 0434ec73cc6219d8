/*
 * Checks the catalog's data rules apart from any window: reading the JSON, formatting columns and
 * spoken rows, sorting names, choosing a collation locale, and working out which programs are new.
 * Records keep raw JSON values, so many cases turn on how null, false, zero, blank text and
 * numbers are read. Sorting takes its collation as an argument, while the locale step changes
 * process-wide state; tests of that step therefore save and restore the locale and environment
 * around it. The Czech tests use an installed locale, build one in a private folder, or are
 * skipped.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <langinfo.h>
#include <locale.h>

#include "catalog/catalog_model.h"
#include "support/temp_dir.h"

using nlohmann::json;
using vontra::CatalogRecord;
using vontra::NameCollation;

namespace {

// One entry of every kind the format allows, and elements that are no entry.
const char* const kMixedCatalog = R"([
  {"name": "Žabka", "url": "zabka.bas", "author": "Jan", "year": 1991, "instructions": "zabka.txt"},
  {"name": "abeceda", "file": "abc.bas", "author": "", "year": "1993"},
  {"name": "Beta", "url": "", "file": "beta.bas", "author": "   ", "year": 0},
  {"name": "alfa", "url": "alfa.bas", "file": "ignored.bas", "author": " Eva ", "year": "0"},
  {"name": "", "url": "empty.bas", "year": 0.0},
  {"name": "Čaj", "url": "caj.bas", "author": "Petr", "year": false, "instructions": "   "},
  {"name": "caj", "url": "caj2.bas", "author": null, "year": null, "extra": [1, 2]},
  {"name": "CAJ", "url": null, "file": "caj3.bas", "year": 1991.5},
  {"name": "Ábel", "url": "abel.bas", "author": 42, "year": ""},
  {"name": "no address"},
  {"url": "nameless.bas", "file": "nameless.bas"},
  42, "text", null, [1, 2], true,
  {"name": "no url", "url": null},
  {"name": "日本", "url": "jp.bas", "author": "\t", "instructions": null}
])";

// One expected record of the mixed catalog, in both its column forms and its spoken form. The
// spoken text joins name, author and year with ", " even when one is empty, which is why some rows
// end in a comma and a space.
struct Row {
    const char* name;    // the Name column
    const char* author;  // the Author column
    const char* year;    // the Year column
    const char* url;
    const char* spoken;
};

// In catalog order.
const Row kMixedRows[] = {
    {"Žabka", "Jan", "1991", "zabka.bas", "Žabka, Jan, 1991. Press F2 for instructions"},
    {"abeceda", "unknown author", "1993", "abc.bas", "abeceda, unknown author, 1993"},
    {"Beta", "unknown author", "unknown year", "beta.bas", "Beta, unknown author, unknown year"},
    {"alfa", " Eva ", "unknown year", "alfa.bas", "alfa,  Eva , unknown year"},
    {"", "unknown author", "unknown year", "empty.bas", ", unknown author, unknown year"},
    {"Čaj", "Petr", "unknown year", "caj.bas", "Čaj, Petr, unknown year. Press F2 for instructions"},
    {"caj", "unknown author", "", "caj2.bas", "caj, unknown author, "},
    {"CAJ", "unknown author", "1991.5", "caj3.bas", "CAJ, unknown author, 1991.5"},
    {"Ábel", "42", "", "abel.bas", "Ábel, 42, "},
    {"no url", "unknown author", "", "", "no url, unknown author, "},
    {"日本", "unknown author", "", "jp.bas", "日本, unknown author, "},
};

// Names are JSON values, so they are compared through their text form, in the order of the
// records.
std::vector<std::string> names_of(const std::vector<CatalogRecord>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(vontra::text_form(record.name));
    return names;
}

// Builds a record directly, without the parser, so a test can give a field a value such as null or
// false. Instructions keep their default.
CatalogRecord record(json name, json url, json author = "", json year = "") {
    CatalogRecord r;
    r.name = std::move(name);
    r.url = std::move(url);
    r.author = std::move(author);
    r.year = std::move(year);
    return r;
}

// The process locale categories a test changes, put back when it ends.
class LocaleRestorer {
public:
    // A null locale argument asks for the current setting without changing it. The names are
    // copied because a later setlocale call may overwrite the returned string.
    LocaleRestorer() : collate_(std::setlocale(LC_COLLATE, nullptr)), numeric_(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~LocaleRestorer() {
        std::setlocale(LC_COLLATE, collate_.c_str());
        std::setlocale(LC_NUMERIC, numeric_.c_str());
    }

private:
    std::string collate_;
    std::string numeric_;
};

// An environment variable set (or removed) for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied before the change, since setenv
    // and unsetenv can invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was absent is removed again instead of being set to an empty string, which
    // is a different state for locale lookup.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set before.
    std::optional<std::string> old_;
};

// Asks for the encoding of a locale's collation data, since a name such as cs_CZ does not show it.
// The probe is a separate locale object, so the process locale stays as it is. A locale that
// cannot be loaded gives "refused", and the code set is copied before the object that owns it is
// freed.
std::string collation_code_set(const std::string& locale) {
    const locale_t probe = newlocale(LC_COLLATE_MASK, locale.c_str(), static_cast<locale_t>(nullptr));
    if (!probe) return "refused";
    std::string code_set = nl_langinfo_l(_NL_COLLATE_CODESET, probe);
    freelocale(probe);
    return code_set;
}

}  // namespace

TEST(CatalogModel, MixedCatalogGivesItsRowsFormatsAndOrders) {
    const auto content = vontra::parse_catalog(kMixedCatalog);
    ASSERT_FALSE(content.error) << *content.error;
    // Eleven entries survive. An entry needs a name key and a url or file key, but the value may
    // be null: "no url" stays while "no address" is dropped. Stopping on a different count also
    // keeps the loop inside the expected rows.
    ASSERT_EQ(content.records.size(), std::size(kMixedRows));
    for (std::size_t i = 0; i < content.records.size(); ++i) {
        const auto& r = content.records[i];
        const auto& expected = kMixedRows[i];
        EXPECT_EQ(vontra::text_form(r.name), expected.name) << i;
        EXPECT_EQ(vontra::_fmt_author(r.author), expected.author) << i;
        EXPECT_EQ(vontra::_fmt_year(r.year), expected.year) << i;
        // A url with a value wins over file, as with alfa. An empty or null url falls back to
        // file, which gives Beta "beta.bas" and CAJ "caj3.bas".
        EXPECT_EQ(vontra::text_form(r.url), expected.url) << i;
        EXPECT_EQ(vontra::spoken_row(r), expected.spoken) << i;
        const std::string without_hint = vontra::spoken_row_without_hint(r);
        // The form without the hint must be a prefix of the full one, so the expected text is cut
        // to its length before comparing.
        EXPECT_EQ(without_hint, std::string(expected.spoken).substr(0, without_hint.size())) << i;
        EXPECT_EQ(without_hint.find("Press F2"), std::string::npos) << i;
    }
    // The fields keep their JSON values.
    EXPECT_EQ(content.records[0].year, json(1991));
    EXPECT_EQ(content.records[1].year, json("1993"));
    EXPECT_EQ(content.records[4].year, json(0.0));
    EXPECT_EQ(content.records[6].author, json(nullptr));
    EXPECT_EQ(content.records[8].author, json(42));
    // The address is the exception: a null url with no file to replace it becomes empty text,
    // whereas a null author above stays null.
    EXPECT_EQ(content.records[9].url, json(""));
    EXPECT_EQ(content.records[0].instructions, json("zabka.txt"));
    EXPECT_EQ(content.records[10].instructions, json(nullptr));
    EXPECT_TRUE(vontra::has_instructions(content.records[5]));  // white space is a value
    EXPECT_FALSE(vontra::has_instructions(content.records[10]));

    struct Order {
        const char* what;
        NameCollation order;
        std::vector<std::string> names;
    };
    // With the folded key, accents and case matter little: Ábel falls between abeceda and alfa,
    // and Čaj follows caj and CAJ although it is earlier in the catalog. C.UTF-8 goes by code
    // point, so capitals precede small letters and accented letters follow both. The order is
    // passed in explicitly, so this test changes no process locale.
    const Order orders[] = {
        {"folded key",
         {false, "C"},
         {"", "日本", "abeceda", "Ábel", "alfa", "Beta", "caj", "CAJ", "Čaj", "no url", "Žabka"}},
        {"C.UTF-8 collation",
         {true, "C.UTF-8"},
         {"", "Beta", "CAJ", "abeceda", "alfa", "caj", "no url", "Ábel", "Čaj", "Žabka", "日本"}},
        {"Czech collation",
         {true, "cs_CZ.UTF-8"},
         {"", "abeceda", "Ábel", "alfa", "Beta", "caj", "CAJ", "Čaj", "no url", "Žabka", "日本"}},
    };
    for (const auto& o : orders) {
        const auto loaded = vontra::load_catalog(kMixedCatalog, o.order);
        EXPECT_FALSE(loaded.error);
        EXPECT_EQ(names_of(loaded.records), o.names) << o.what;
    }
}

TEST(CatalogModel, EqualKeysKeepCatalogOrder) {
    // The four names differ only in case and so share one folded key. The urls number their places
    // in the catalog, so a sort that is not stable would show up as a changed sequence.
    const auto loaded = vontra::load_catalog(
        R"([{"name": "Ab", "url": "1"}, {"name": "ab", "url": "2"}, {"name": "AB", "url": "3"}, {"name": "ab", "url": "4"}])",
        {false, "C"});
    std::vector<std::string> urls;
    for (const auto& r : loaded.records) urls.push_back(vontra::text_form(r.url));
    EXPECT_EQ(urls, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(CatalogModel, BodiesThatAreNoCatalog) {
    struct Case {
        const char* what;
        std::string body;
        bool error;
        std::vector<std::string> names;
    };
    // Valid JSON that is not an array is an empty catalog, not an error; only text that cannot be
    // parsed sets one. Broken bytes inside a string are replaced: \xFF gives one U+FFFD and the
    // cut-off \xE2\x82 another. The same kind of damage outside a string is an error. The literal
    // is split before B because B would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"top-level object", R"({"name": "A", "url": "a.bas"})", false, {}},
        {"top-level number", "42", false, {}},
        {"top-level text", R"("[]")", false, {}},
        {"empty array", "[]", false, {}},
        {"no entries", R"([1, {"name": "A"}, {"url": "x"}])", false, {}},
        {"HTML page", "<html><body>Not found</body></html>", true, {}},
        {"truncated file", R"([{"name": "A", "url": "a.bas"}, {"name": "B", )", true, {}},
        {"empty body", "", true, {}},
        {"invalid UTF-8 in a name",
         "[{\"name\": \"A\xFF\xE2\x82"
         "B\", \"url\": \"a.bas\"}]",
         false,
         {"A\xEF\xBF\xBD\xEF\xBF\xBD"
          "B"}},
        {"invalid UTF-8 outside strings", "[\xC3]", true, {}},
        {"byte order mark", "\xEF\xBB\xBF[{\"name\": \"A\", \"url\": \"a\"}]", false, {"A"}},
    };
    for (const auto& c : cases) {
        const auto content = vontra::parse_catalog(c.body);
        EXPECT_EQ(content.error.has_value(), c.error) << c.what;
        if (content.error) {
            // An error must carry text, since an empty message would tell the user nothing.
            EXPECT_FALSE(content.error->empty()) << c.what;
        }
        EXPECT_EQ(names_of(content.records), c.names) << c.what;
    }
    const auto html = vontra::parse_catalog("<html>");
    ASSERT_TRUE(html.error);
    EXPECT_NE(html.error->find("syntax error"), std::string::npos) << *html.error;
    // The parser library starts its messages with a bracketed exception id; the reason is kept and
    // that prefix must be gone.
    EXPECT_EQ(html.error->find("[json.exception"), std::string::npos) << *html.error;
}

TEST(CatalogModel, ColumnFormats) {
    struct Case {
        json value;
        const char* year;
        const char* author;
    };
    // The two columns treat empty values differently. Zero and false give "unknown year", but
    // null, empty text and empty containers leave the year blank, while all of these give "unknown
    // author". The text "0" is an unknown year and yet a real author, and "00" is kept in both.
    // White space, the no-break space included, stays as it is in the year but counts as no
    // author. 18446744073709551615 is the largest unsigned 64-bit value and would change if it
    // passed through a double or a signed integer.
    const Case cases[] = {
        {0, "unknown year", "unknown author"},
        {0.0, "unknown year", "unknown author"},
        {-0.0, "unknown year", "unknown author"},
        {false, "unknown year", "unknown author"},
        {"0", "unknown year", "0"},
        {nullptr, "", "unknown author"},
        {"", "", "unknown author"},
        {json::array(), "", "unknown author"},
        {json::object(), "", "unknown author"},
        {" \t\n\u00A0", " \t\n\u00A0", "unknown author"},
        {1993, "1993", "1993"},
        {-5, "-5", "-5"},
        {18446744073709551615ull, "18446744073709551615", "18446744073709551615"},
        {"1993", "1993", "1993"},
        {"00", "00", "00"},
        {1991.5, "1991.5", "1991.5"},
        {1993.0, "1993.0", "1993.0"},
        {true, "true", "true"},
        {json::array({1, "a"}), "[1,\"a\"]", "[1,\"a\"]"},
        {" Eva ", " Eva ", " Eva "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vontra::_fmt_year(c.value), c.year) << c.value.dump();
        EXPECT_EQ(vontra::_fmt_author(c.value), c.author) << c.value.dump();
    }
}

TEST(CatalogModel, CollationLocaleStepSetsCollationAlone) {
    LocaleRestorer restore;
    // Both categories start at "C", so a step that set the whole locale would be seen as a change
    // in the numeric one.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    ASSERT_NE(std::setlocale(LC_COLLATE, "C"), nullptr);
    // The user's default locale is C.UTF-8, which LC_ALL would give the
    // numbers too.
    ScopedEnv all("LC_ALL", nullptr), collate("LC_COLLATE", nullptr), numeric("LC_NUMERIC", nullptr),
        lang("LANG", "C.UTF-8");

    // LANG decides the default here only because LC_ALL and the category variables, which outrank
    // it, have been removed.
    const auto set = vontra::set_catalog_collation_locale();
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, std::setlocale(LC_COLLATE, nullptr));
    // The encoding is checked and not the name, because the name depends on which locales the
    // machine has.
    EXPECT_EQ(collation_code_set(*set), "UTF-8") << *set;
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The collation used for sorting has to report the locale that the step has just set.
    EXPECT_EQ(NameCollation::current().locale, *set);
}

TEST(CatalogModel, CollationLocaleStepTakesTheCByteOrder) {
    LocaleRestorer restore;
    // Starting from another collation makes the final "C" a result of the step and not of the
    // starting state.
    ASSERT_NE(std::setlocale(LC_COLLATE, "C.UTF-8"), nullptr);
    ScopedEnv all("LC_ALL", nullptr), collate("LC_COLLATE", nullptr), lang("LANG", nullptr),
        locpath("LOCPATH", "/nonexistent");  // no Czech locale can be found
    const auto set = vontra::set_catalog_collation_locale();
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, "C");
}

// The Czech locales, as the system has them or as localedef makes them in a
// private folder (LOCPATH) when the system has none.
class CzechLocale : public ::testing::Test {
protected:
    // Runs once for the suite, because building locales is slow. Each early return before the end
    // leaves available_ false, except the one for a usable system locale, and SetUp then skips the
    // tests.
    static void SetUpTestSuite() {
        if (collation_code_set("cs_CZ.UTF-8") == "UTF-8") {
            available_ = true;
            return;
        }
        const std::filesystem::path sources = "/usr/share/i18n/locales/cs_CZ";
        // Building needs both the locale's source file and the localedef tool; a non-zero status
        // from the shell means that the tool was not found.
        if (!std::filesystem::exists(sources) || std::system("command -v localedef >/dev/null 2>&1") != 0) return;
        folder_ = new vontra::testing::TempDir();
        const std::string base = "localedef -c -i cs_CZ -f ";
        const std::string quiet = " >/dev/null 2>&1";
        // Debian's plain cs_CZ is ISO-8859-2; the step must pass it by.
        if (std::system((base + "UTF-8 '" + folder_->file("cs_CZ.UTF-8") + "'" + quiet).c_str()) != 0 ||
            std::system((base + "ISO-8859-2 '" + folder_->file("cs_CZ") + "'" + quiet).c_str()) != 0)
            return;
        // Set only after both builds have succeeded, so a half-filled folder is never offered
        // through LOCPATH.
        private_folder_ = true;
        available_ = true;
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also suits the runs where no folder was
        // made.
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        if (!available_) GTEST_SKIP() << "no cs_CZ.UTF-8 locale installed, and localedef cannot make one";
        // LOCPATH is changed only for a private folder, leaving the normal lookup alone when the
        // system has the locale.
        if (private_folder_) locpath_.emplace("LOCPATH", folder_->path().c_str());
    }

    // Static, because the suite's setup runs before any test object exists and its findings serve
    // all of the suite's tests.
    static inline bool available_ = false;
    static inline bool private_folder_ = false;
    static inline vontra::testing::TempDir* folder_ = nullptr;
    // Holds a value only while LOCPATH is replaced. It is destroyed with the test object, after
    // the test body's locals, so the process locale is restored while the private folder can still
    // be found.
    std::optional<ScopedEnv> locpath_;
};

TEST_F(CzechLocale, StepChoosesItAndTheOrderIsItsCollation) {
    LocaleRestorer restore;
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    // The step also leaves the process collation set, and the strcoll comparison at the end of
    // this test relies on that.
    const auto set = vontra::set_catalog_collation_locale();
    ASSERT_TRUE(set);
    EXPECT_EQ(collation_code_set(*set), "UTF-8") << *set;
    // The exact name is known only for the private folder, where a plain cs_CZ in another encoding
    // lies beside the right one. A system may spell its locale differently.
    if (private_folder_) {
        EXPECT_EQ(*set, "cs_CZ.UTF-8");
    }
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    const NameCollation order{true, *set};
    // The words are picked for the places where Czech order departs from byte order: č, ř, š and ž
    // are letters of their own after c, r, s and z, and ch follows h, so "chata" comes after
    // "hrad" and before "ihla".
    const std::vector<std::string> expected = {"cukr", "čaj",  "dub", "hrad",  "chata", "ihla",
                                               "řeka", "sova", "šum", "zebra", "žába"};
    const auto loaded = vontra::load_catalog(
        R"([{"name": "žába", "url": "1"}, {"name": "chata", "url": "2"}, {"name": "šum", "url": "3"},
            {"name": "hrad", "url": "4"}, {"name": "čaj", "url": "5"}, {"name": "zebra", "url": "6"},
            {"name": "řeka", "url": "7"}, {"name": "ihla", "url": "8"}, {"name": "cukr", "url": "9"},
            {"name": "sova", "url": "10"}, {"name": "dub", "url": "11"}])",
        order);
    EXPECT_EQ(names_of(loaded.records), expected);
    // The system's own transform of the locale agrees.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_LT(strcoll(expected[i].c_str(), expected[i + 1].c_str()), 0) << expected[i] << " " << expected[i + 1];
}

TEST(CatalogNotice, NewEntries) {
    const std::vector<CatalogRecord> base = {record("Alpha", "a.bas"), record("Beta", "b.bas")};
    // Copies the base before adding to it, so the cases stay independent of one another.
    auto with = [&](std::vector<CatalogRecord> added) {
        auto records = base;
        records.insert(records.end(), added.begin(), added.end());
        return records;
    };
    const json seen_base = json::array({"a.bas", "b.bas"});
    struct Case {
        const char* what;
        std::vector<CatalogRecord> records;
        // The list of ids saved from an earlier load; null stands for a missing key.
        json stored;
        bool failed;
        // No value means that there is nothing to announce.
        std::optional<std::string> message;
        // The ids to save; no value means that the saved list must be left alone, which is not the
        // same as saving an empty one.
        std::optional<std::vector<std::string>> store;
    };
    // Without a usable saved list nothing is announced, but the current ids are saved as the
    // starting point. After that the saved list is replaced, not extended: when Alpha moves to
    // a2.bas and Beta goes, only "a2.bas" remains. Names are announced in record order while ids
    // are saved sorted and without duplicates. Nameless entries are left out of the count, so
    // x.bas, Gamma and y.bas announce 1 program; if no new entry has a name, the distinct ids are
    // listed instead. From five programs on, the sentence begins with "A total of".
    const std::vector<Case> cases = {
        {"first load: the key is missing", base, nullptr, false, std::nullopt,
         std::vector<std::string>{"a.bas", "b.bas"}},
        {"first load: an empty list", base, json::array(), false, std::nullopt,
         std::vector<std::string>{"a.bas", "b.bas"}},
        {"a stored value that is no list", base, "a.bas", false, std::nullopt,
         std::vector<std::string>{"a.bas", "b.bas"}},
        {"a stored list of false-like entries only", base, json::array({nullptr, false, 0, ""}), false, std::nullopt,
         std::vector<std::string>{"a.bas", "b.bas"}},
        {"0 new entries", base, seen_base, false, std::nullopt, std::vector<std::string>{"a.bas", "b.bas"}},
        {"1 new entry", with({record("Gamma", "g.bas")}), seen_base, false,
         "1 new program was added to the catalog: Gamma.", std::vector<std::string>{"a.bas", "b.bas", "g.bas"}},
        {"3 new entries, in display order",
         with({record("Gamma", "g.bas"), record(" Delta ", "d.bas"), record("Epsilon", "e.bas")}), seen_base, false,
         "3 new programs were added to the catalog: Gamma, Delta and Epsilon.",
         std::vector<std::string>{"a.bas", "b.bas", "d.bas", "e.bas", "g.bas"}},
        {"4 new entries", with({record("C", "c"), record("D", "d"), record("E", "e"), record("F", "f")}), seen_base,
         false, "4 new programs were added to the catalog: C, D, E and F.",
         std::vector<std::string>{"a.bas", "b.bas", "c", "d", "e", "f"}},
        {"5 new entries",
         with({record("C", "c"), record("D", "d"), record("E", "e"), record("F", "f"), record("G", "g")}), seen_base,
         false, "A total of 5 new programs were added to the catalog: C, D, E, F and G.",
         std::vector<std::string>{"a.bas", "b.bas", "c", "d", "e", "f", "g"}},
        {"6 new entries",
         with({record("C", "c"), record("D", "d"), record("E", "e"), record("F", "f"), record("G", "g"),
               record("H", "h")}),
         seen_base, false, "A total of 6 new programs were added to the catalog: C, D, E, F, G and H.",
         std::vector<std::string>{"a.bas", "b.bas", "c", "d", "e", "f", "g", "h"}},
        {"a changed url, an entry gone",
         {record("Alpha", " a2.bas ")},
         seen_base,
         false,
         "1 new program was added to the catalog: Alpha.",
         std::vector<std::string>{"a2.bas"}},
        {"the name is the id without a url", with({record(" Gamma ", ""), record("Delta", nullptr)}),
         json::array({"a.bas", "b.bas", "Gamma"}), false, "1 new program was added to the catalog: Delta.",
         std::vector<std::string>{"Delta", "Gamma", "a.bas", "b.bas"}},
        {"a new entry without a name is not listed",
         with({record("", "x.bas"), record("Gamma", "g.bas"), record(nullptr, "y.bas")}), seen_base, false,
         "1 new program was added to the catalog: Gamma.",
         std::vector<std::string>{"a.bas", "b.bas", "g.bas", "x.bas", "y.bas"}},
        {"no new entry has a name: their ids are listed",
         with({record("", "x.bas"), record("  ", "y.bas"), record(false, "x.bas")}), seen_base, false,
         "2 new programs were added to the catalog: x.bas and y.bas.",
         std::vector<std::string>{"a.bas", "b.bas", "x.bas", "y.bas"}},
        {"two new entries with the same name", with({record("Gamma", "g1.bas"), record("Gamma", "g2.bas")}), seen_base,
         false, "2 new programs were added to the catalog: Gamma and Gamma.",
         std::vector<std::string>{"a.bas", "b.bas", "g1.bas", "g2.bas"}},
        {"records without an id take no part", with({record("", ""), record(nullptr, false)}), seen_base, false,
         std::nullopt, std::vector<std::string>{"a.bas", "b.bas"}},
        {"a stored list of numbers is compared as text",
         {record("One", 1), record("Two and a half", "2.5"), record("Three", 3.0), record("Four", "4")},
         json::array({1, 2.5, 3.0, false, 0, nullptr, "", "4"}),
         false,
         std::nullopt,
         std::vector<std::string>{"1", "2.5", "3.0", "4"}},
        {"ids compare exactly",
         {record("Alpha", "A.BAS")},
         json::array({"a.bas"}),
         false,
         "1 new program was added to the catalog: Alpha.",
         std::vector<std::string>{"A.BAS"}},
        {"the stored list is in code-point order",
         {record("x", "ábel"), record("y", "Zeta"), record("z", "alpha"), record("w", "Zeta")},
         json::array({"Zeta"}),
         false,
         "2 new programs were added to the catalog: x and z.",
         std::vector<std::string>{"Zeta", "alpha", "ábel"}},
        {"a failed load leaves the list as it was", {}, seen_base, true, std::nullopt, std::nullopt},
        {"a failed load with records left", base, json::array({"z"}), true, std::nullopt, std::nullopt},
        {"a load without entries leaves the list as it was", {}, seen_base, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The failure flag is passed apart from the records, because a failed load may still have
        // records and must not save their ids.
        const auto notice = vontra::new_entries_notice(c.records, c.stored, c.failed);
        EXPECT_EQ(notice.message, c.message) << c.what;
        // The spoken form adds the key prompt to the message, and is empty when there is no
        // message, so nothing is said.
        EXPECT_EQ(notice.spoken, c.message ? *c.message + " Press Enter." : "") << c.what;
        EXPECT_EQ(notice.store, c.store) << c.what;
    }
}

TEST(CatalogNotice, CatalogIds) {
    struct Case {
        json url;
        json name;
        const char* id;
    };
    // The trimmed url is the id if it has a value; otherwise the trimmed name is. A url of 0,
    // false or blanks falls through to "Alpha", while 7 becomes "7". The name follows the same
    // rule, so 12 gives "12" but 0 and an empty array give an empty id, and such a record takes no
    // part in the notice.
    const Case cases[] = {
        {" a.bas\t", "Alpha", "a.bas"},
        {"", " Alpha ", "Alpha"},
        {nullptr, "Alpha", "Alpha"},
        {false, "Alpha", "Alpha"},
        {0, "Alpha", "Alpha"},
        {"  ", "Alpha", "Alpha"},
        {7, "Alpha", "7"},
        {"", "", ""},
        {"", 0, ""},
        {"", json::array(), ""},
        {"", 12, "12"},
    };
    // The helper takes the name first, the reverse of the field order in the table.
    for (const auto& c : cases) EXPECT_EQ(vontra::catalog_id(record(c.name, c.url)), c.id) << c.url << " " << c.name;
}
