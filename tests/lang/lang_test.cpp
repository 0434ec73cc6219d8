/*
 * Checks how program texts are produced: placeholders are filled from positional or named values,
 * numbers are written out, and ids are translated through the catalog of the current language. The
 * first tests need no files. The later ones use the LanguageUnit fixture, which points the program
 * folder at a temporary one, so the catalogs and tables a test writes there are those the language
 * functions find. Files must be written before init_language_unit or set_language is called, as
 * these load the catalog. Program folder, language and toolkit hook are shared by the process, so
 * the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lang/lang.h"

using lang::format_message;
using lang::NamedArgs;

// The empty id is worth its own check: a catalog keeps its header under it, and that must not
// appear as a text.
TEST(Translate, ReturnsTheIdWithoutACatalog) {
    EXPECT_EQ(_("Ready"), "Ready");
    EXPECT_EQ(_(""), "");
}

// A placeholder that cannot be filled stays in the text instead of raising an error. "%d" cuts
// toward zero, so -7.9 gives -7 and not -8. Hexadecimal output is a sign and a magnitude: -26 is
// written as -1A, not as a two's complement pattern.
TEST(Format, PositionalPlaceholders) {
    struct Case {
        const char* fmt;
        std::vector<lang::FmtArg> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"ERROR: %s", {"boom"}, "ERROR: boom"},
        {"Line %d of %d", {3, 10}, "Line 3 of 10"},
        {"%d", {7.9}, "7"},
        {"%d", {-7.9}, "-7"},
        {"$%X", {255}, "$FF"},
        {"%x", {255}, "ff"},
        {"%X", {-26}, "-1A"},
        {"100%% sure", {}, "100% sure"},
        {"%s and %s", {"one"}, "one and %s"},  // a missing value leaves the placeholder
        {"%d", {"abc"}, "%d"},                  // a value that is no integer too
        {"%s", {1.5}, "1.5"},
        {"%s", {42}, "42"},
        {"trailing %", {}, "trailing %"},
        {"%q stays", {"x"}, "%q stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_message(c.fmt, c.args), c.expected) << c.fmt;
}

// Values are found by name, so their order does not matter, and the integer 10 fills "%s" as well
// as "%d". An unknown name or an unclosed parenthesis leaves the text as it was.
TEST(Format, NamedPlaceholders) {
    NamedArgs args = {{"line_num", 10}, {"err_msg", "Division by zero"}};
    EXPECT_EQ(format_message("ERROR on line %(line_num)s: %(err_msg)s", args), "ERROR on line 10: Division by zero");
    EXPECT_EQ(format_message("%(missing)s!", args), "%(missing)s!");
    EXPECT_EQ(format_message("%(line_num)d%%", args), "10%");
    EXPECT_EQ(format_message("%(unclosed", args), "%(unclosed");
}

TEST(Format, FloatReprIsShortestRoundTrip) {
    struct Case {
        double v;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0.0"},           {-0.0, "-0.0"},        {1.0, "1.0"},
        {0.1 + 0.2, "0.30000000000000004"},            {1e-05, "1e-05"},
        {0.0001, "0.0001"},     {1e16, "1e+16"},       {1e15, "1000000000000000.0"},
        {123.456, "123.456"},   {-2.5e-10, "-2.5e-10"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},     {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(lang::float_repr(c.v), c.expected);
}

TEST(Translate, FormatsAfterTranslation) {
    EXPECT_EQ(_f("ERROR: Line %s does not exist.", 30), "ERROR: Line 30 does not exist.");
}

// ---- Languages and catalogs, in a program folder laid out for the test ----

#include <clocale>
#include <filesystem>

#include "lang/language_files.h"
#include "lang/paths.h"
#include "mo_test_data.h"
#include "support/temp_dir.h"

namespace {

// Gives each test a program folder of its own. SetUp only sets the path; a test writes its files
// and then starts the unit or picks a language itself.
class LanguageUnit : public ::testing::Test {
protected:
    void SetUp() override { vontra::set_app_dir(program_dir.path()); }
    void TearDown() override {
        // Back to the executable's folder, Czech and no catalog.
        lang::set_toolkit_language_hook(nullptr);
        // The hook is already removed here, because it may hold references to locals of the
        // finished test and init_language_unit calls it. The empty folder then lets the unit
        // return to Czech without finding a catalog.
        vontra::set_app_dir(empty_dir.path());
        lang::init_language_unit();
        vontra::set_app_dir({});
    }
    // Stores the bytes, valid or not, at the place where set_language looks for the catalog of
    // this code.
    void write_catalog(const std::string& code, const std::string& bytes) {
        const auto dir = program_dir.path() / "locales" / code / "LC_MESSAGES";
        std::filesystem::create_directories(dir);
        program_dir.write((dir / "vontra.mo").string(), bytes);
    }

    vontra::testing::TempDir program_dir;
    vontra::testing::TempDir empty_dir;
};

}  // namespace

TEST_F(LanguageUnit, SetLanguageLoadsTheCatalogOrFallsBackToTheIds) {
    write_catalog("cs", make_mo({{"Ready", "Připraven"}}));
    // Forty bytes are more than the 28 of a catalog header, so the magic number is what fails and
    // not the length.
    write_catalog("sk", std::string(40, 'x'));
    write_catalog("en", "not a catalog either");
    struct Case {
        const char* code;
        const char* ready;
        const char* console_line;  // what set_language writes to standard output
    };
    const Case cases[] = {
        {"cs", "Připraven", ""},
        {"sk", "Ready", "VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk 'sk': Bad magic number\n"},
        {"en", "Ready", ""},    // a damaged English catalog is silent
        {"de", "Ready", ""},    // no catalog: silently the ids
        {"../cs", "Ready", ""},  // not a language code: never a path
        {"CS", "Ready", ""},
        {"", "Ready", ""},
    };
    lang::init_language_unit();
    EXPECT_EQ(_("Ready"), "Připraven");  // Czech from the start
    // The cases follow each other without a reset, so "sk" right after "cs" also shows that a
    // failed load does not leave the Czech texts in use.
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        lang::set_language(c.code);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console_line) << c.code;
        EXPECT_EQ(_("Ready"), c.ready) << c.code;
        EXPECT_EQ(_("Unknown id"), "Unknown id") << c.code;
        // The code is remembered as it was given, even when no catalog was loaded for it, as with
        // "../cs".
        EXPECT_EQ(lang::get_language(), c.code);
    }
}

TEST_F(LanguageUnit, ToolkitHookGetsEveryLanguage) {
    std::vector<std::string> seen;
    lang::set_toolkit_language_hook([&](const std::string& code, const std::filesystem::path& dir) {
        seen.push_back(code);
        EXPECT_EQ(dir, program_dir.path() / "locales");
    });
    // The hook is set before this call because the start of the unit already reports "cs"; a code
    // that is not valid is passed on as well.
    lang::init_language_unit();
    lang::set_language("xx-invalid");
    EXPECT_EQ(seen, (std::vector<std::string>{"cs", "xx-invalid"}));
}

// No catalog is written here, so the names depend on the language code alone. A code without a
// name of its own gets the English one.
TEST_F(LanguageUnit, AppNamePerLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"cs", "Překladač Vontra Basicu"}, {"es", "Traductor Vontra Basic"}, {"sk", "Prekladač Vontra Basicu"},
        {"en", "Vontra Basic Interpreter"}, {"de", "Vontra Basic Interpreter"}, {"", "Vontra Basic Interpreter"},
    };
    for (const auto& [code, name] : cases) {
        lang::set_language(code);
        EXPECT_EQ(vontra::get_app_name(), name) << code;
    }
}

// A valid code gets its own file if that exists, then the Czech one if that exists, and otherwise
// its own path. A code that is not valid is replaced by "cs" whether or not the file exists: "Sk"
// gives braille_cs.txt, which was never written.
TEST_F(LanguageUnit, LanguageFilePathFallsBackToCzech) {
    program_dir.write("pronunciation_cs.json", "{}");
    program_dir.write("pronunciation_en.json", "{}");
    program_dir.write("braille_sk.txt", "");
    const auto p = [&](const char* name) { return program_dir.path() / name; };
    struct Case {
        const char* base;
        const char* lang;
        const char* extension;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"pronunciation", "en", "json", p("pronunciation_en.json")},
        {"pronunciation", "sk", "json", p("pronunciation_cs.json")},  // none of its own: the Czech one
        {"pronunciation", "../../etc/x", "json", p("pronunciation_cs.json")},  // never part of a path
        {"braille", "es", "json", p("braille_es.json")},  // neither exists: the language's own path
        {"braille", "sk", "txt", p("braille_sk.txt")},
        {"braille", "Sk", "txt", p("braille_cs.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vontra::get_language_file_path(c.base, c.lang, c.extension), c.expected) << c.base << " " << c.lang;
    }
    // Without a third argument the extension is json.
    EXPECT_EQ(vontra::get_language_file_path("pronunciation", "en"), p("pronunciation_en.json"));
}

TEST_F(LanguageUnit, PronunciationTableLoading) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        vontra::PronunciationMap expected;
        bool fails;
    };
    // A file that cannot be read as a JSON object gives an error and an empty map, while a single
    // value of the wrong type only loses its own entry. The byte \xff cannot occur in UTF-8.
    const Case cases[] = {
        {"good", R"({".": "tečka", "(": "levá závorka"})", {{".", "tečka"}, {"(", "levá závorka"}}, false},
        {"values that are no texts are skipped", R"({".": "dot", "x": 5, "y": null})", {{".", "dot"}}, false},
        {"empty file", "", {}, true},
        {"not JSON", "{'.': 'dot'}", {}, true},
        {"an array", R"([".", "dot"])", {}, true},
        {"not UTF-8", "{\".\": \"\xff\"}", {}, true},
        {"missing", nullptr, {}, true},
    };
    for (const auto& c : cases) {
        const auto path = program_dir.path() / "table.json";
        // The cases share one file name; without the removal, "missing" would read the table left
        // by the case before it.
        std::filesystem::remove(path);
        if (c.content) program_dir.write("table.json", c.content);
        const auto table = vontra::load_pronunciation_table(path);
        EXPECT_EQ(table.map, c.expected) << c.name;
        EXPECT_EQ(table.error.has_value(), c.fails) << c.name;
        if (table.error) {
            EXPECT_FALSE(table.error->empty()) << c.name;
        }
    }
}

TEST(CollationLocale, SetsOnlyTheCollation) {
    // Calling setlocale with nullptr only asks for the current name. It is copied into a string
    // because a later setlocale call may overwrite the returned buffer. A changed LC_NUMERIC could
    // turn the decimal point into a comma.
    const std::string numeric_before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string ctype_before = std::setlocale(LC_CTYPE, nullptr);
    // The user's default locale (the first name) can always be set here.
    EXPECT_TRUE(vontra::_init_czech_locale_for_sort());
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric_before);
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), ctype_before);
}
