/*
 * Checks three helpers used at program start: reading the language from the settings file,
 * recognising a command-line flag, and loading the pronunciation and braille tables of a language.
 * Each test goes through a table of cases, and where files are involved each case gets its own
 * temporary folder, so it sees only what it wrote. The language tables are looked up through the
 * application folder, a setting shared by the whole process, which therefore has to be set before
 * the load and reset after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/language_loading.h"
#include "app/startup.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "support/temp_dir.h"

using vontra::testing::TempDir;

TEST(StartLanguage, ReadOnlyFromTheSettingsFile) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {"no file", nullptr, "cs"},
        {"english", R"({"voice_rate": 5, "language": "en"})", "en"},
        {"no language", R"({"voice_rate": 5})", "cs"},
        {"not JSON", "language=en", "cs"},
        {"an array", R"(["language", "en"])", "cs"},
        {"empty", "", "cs"},
        {"not UTF-8", "{\"language\": \"\xff\xfe\"}", "cs"},
        {"unknown code passed on", R"({"language": "de"})", "de"},
        {"a number is an unknown language", R"({"language": 5})", "5"},
        // A file that does not parse keeps a plain language member.
        {"broken, language kept", R"({"language": "en", broken)", "en"},
        {"broken, blanks around the colon", "{\n  \"voice_rate\": 5,\n  \"language\" :\t\"sk\",\n  \"x\"", "sk"},
        {"broken, not a code", R"({"language": "english", broken)", "cs"},
        {"broken, an escape", R"({"language": "e\u006e", broken)", "cs"},
        {"broken, the key alone", R"({"language", "en"})", "cs"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // A null content leaves the file out, while the empty string creates a file of zero bytes;
        // these are two separate cases.
        if (c.content) dir.write("settings.json", c.content);
        EXPECT_EQ(vontra::read_start_language(dir.path() / "settings.json"), c.expected) << c.name;
    }
    // What is no regular file is not read: a FIFO, opened, would hold the start.
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "settings.json").c_str(), 0600), 0);
    EXPECT_EQ(vontra::read_start_language(dir.path() / "settings.json"), "cs");
    // The FIFO has to go first, because the folder takes the same name.
    std::filesystem::remove(dir.path() / "settings.json");
    std::filesystem::create_directory(dir.path() / "settings.json");
    EXPECT_EQ(vontra::read_start_language(dir.path() / "settings.json"), "cs");
}

// The flag may stand anywhere after the program name, but must match exactly, including case and
// without an added value.
TEST(StartFlags, PostUpdateFocusIsOneWholeElement) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"vontra"}, false},
        {{"vontra", "--post-update-focus"}, true},
        {{"vontra", "file.bas", "--post-update-focus"}, true},
        {{"vontra", "--POST-UPDATE-FOCUS"}, false},
        {{"vontra", "--post-update-focus=1"}, false},
        {{"--post-update-focus"}, false},  // the program name itself does not count
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(vontra::has_post_update_flag(args), expected) << args.back();
}

namespace {

// Has the four members a braille table needs, nearly all of them empty. A table with
// key_to_dot_map alone is the case below that the handler reports.
constexpr const char* kBrailleTable =
    R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {"LOWERCASE": {}}, "prefixes": {}})";

}  // namespace

// The two tables fail separately: a bad braille table leaves the pronunciation entries loaded, and
// a missing pronunciation table does not stop the braille one.
TEST(LanguageData, LoadsEachFileIndependentlyWithTheCzechFallback) {
    struct Case {
        const char* name;
        const char* lang;
        std::vector<std::pair<std::string, std::string>> files;
        // Shows which table was used, since the Czech one has one entry and the Slovak one two.
        std::size_t map_size;
        bool braille_reported;                   // the handler reported an unusable table
        std::vector<std::string> warning_paths;  // the files that the warnings name, in order
    };
    const std::string cs_table = R"({".": "tečka"})";
    const std::string sk_table = R"({".": "bodka", ",": "čiarka"})";
    // A language without a table of its own uses the Czech one without a warning, as "de" does. If
    // that is missing too, the warning names the file of the requested language, so "es" gives
    // pronunciation_es.json.
    const Case cases[] = {
        {"unknown language, Czech tables present", "de",
         {{"pronunciation_cs.json", cs_table}, {"braille_cs.json", kBrailleTable}}, 1, false, {}},
        {"own table first", "sk",
         {{"pronunciation_cs.json", cs_table}, {"pronunciation_sk.json", sk_table}, {"braille_cs.json", kBrailleTable}},
         2, false, {}},
        {"no Czech table", "cs", {{"braille_cs.json", kBrailleTable}}, 0, false, {"pronunciation_cs.json"}},
        {"no table at all names the language's own", "es", {}, 0, true, {"pronunciation_es.json"}},
        {"empty pronunciation file", "cs", {{"pronunciation_cs.json", ""}, {"braille_cs.json", kBrailleTable}}, 0,
         false, {"pronunciation_cs.json"}},
        {"a braille table without its members is reported by the handler", "cs",
         {{"pronunciation_cs.json", cs_table}, {"braille_cs.json", R"({"key_to_dot_map": {}})"}}, 1, true, {}},
        {"a braille table of another form is the builder's warning", "cs",
         {{"pronunciation_cs.json", cs_table}, {"braille_cs.json", "[]"}}, 1, false, {"braille_cs.json"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [name, content] : c.files) dir.write(name, content);
        vontra::set_app_dir(dir.path());
        std::vector<std::string> reports;
        const auto data = vontra::load_language_data(c.lang, std::make_shared<vontra::SoundQueue>(),
                                                     [&](const std::string& n) { reports.push_back(n); });
        // Reset before the checks, because a failing ASSERT leaves the test at once and later
        // tests would then be pointed at a deleted folder.
        vontra::set_app_dir({});
        EXPECT_EQ(data.pronunciation_map.size(), c.map_size) << c.name;
        // Always a handler, empty when its table failed.
        ASSERT_NE(data.braille_handler, nullptr) << c.name;
        // A table the handler finds unusable is reported once through the callback. JSON of
        // another form, such as [], produces a warning instead and no report.
        EXPECT_EQ(reports.size(), c.braille_reported ? 1u : 0u) << c.name;
        if (c.braille_reported || !c.warning_paths.empty()) {
            EXPECT_TRUE(data.braille_handler->wx_key_map().empty()) << c.name;
        }
        // The sizes must agree before the loop uses the same index for both lists.
        ASSERT_EQ(data.warnings.size(), c.warning_paths.size()) << c.name;
        for (std::size_t i = 0; i < c.warning_paths.size(); ++i) {
            const std::string& w = data.warnings[i];
            EXPECT_EQ(w.rfind("WARNING: Cannot load ", 0), 0u) << w;
            // The warning carries the full path in brackets, followed by a colon and the reason.
            EXPECT_NE(w.find("(" + (dir.path() / c.warning_paths[i]).string() + "): "), std::string::npos) << w;
        }
    }
}
