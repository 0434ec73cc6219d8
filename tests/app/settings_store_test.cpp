/*
 * Runs a SettingsStore against real files in a temporary folder and checks what it reads, repairs,
 * reports and writes back. In the fixture tests a settings.json is put in place or left out,
 * start() builds and initialises a store, and the store's values are then compared with the text
 * on disk. The callbacks given to the store append to vectors in the fixture, so reports and voice
 * requests from several starts in one test add up until they are cleared. Calling start() again on
 * the same fixture stands for the next run of the program, because the folder stays.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using vontra::SettingsStore;
using vontra::testing::TempDir;

namespace {

// Lowercase hex in groups of 8-4-4-4-12, with the third group starting with 4 and the fourth with
// 8, 9, a or b. The pattern has no anchors: regex_search finds an id inside the file's text, while
// regex_match requires the whole string to be one.
const std::regex kUuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// GoogleTest makes a new fixture object for each TEST_F, so no settings file or recorded message
// passes from one test to another.
class Settings : public ::testing::Test {
protected:
    // tmp is declared further down but is already constructed when this body runs. The folder is
    // made here, the file is not, so a test that writes nothing gets a first start.
    Settings() { fs::create_directories(config_dir()); }

    fs::path config_dir() const { return tmp.path() / "config"; }
    fs::path file() const { return config_dir() / "settings.json"; }
    fs::path documents() const { return tmp.path() / "Documents"; }
    void write_file(const std::string& text) const { tmp.write("config/settings.json", text); }
    std::string read_file() const { return tmp.read("config/settings.json"); }
    // Identifies the file on disk, or gives 0 when it cannot be examined. The tests take a new
    // number as proof of a rewrite, which works when a save puts a new file in the old one's
    // place; a file overwritten in place would keep its number.
    ino_t inode() const {
        struct stat st {};
        return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // A store as the window builds it, recording error boxes and voice choices.
    std::unique_ptr<SettingsStore> start(std::optional<std::string> voice = std::nullopt) {
        SettingsStore::Options o;
        // The callbacks hold the fixture's this pointer, so a store must not outlive the test that
        // started it.
        o.config_dir = [this] { return config_dir(); };
        o.documents_dir = [this] { return documents(); };
        // The running version in these tests; the stored last_run_version is compared with it.
        o.app_version = "1.8";
        // voice is captured by value because the store keeps the callback after start() has
        // returned and its parameter is gone.
        o.pick_matching_voice_name = [this, voice](const std::string& code) {
            voice_requests.push_back(code);
            return voice;
        };
        o.show_error_dialog = [this](const std::string& m, const std::optional<std::string>& spoken) {
            errors.push_back(m);
            // Without a separate spoken text the shown message is recorded here as well, so both
            // vectors keep the same length and equal indexes belong to the same box.
            spoken_errors.push_back(spoken.value_or(m));
        };
        auto store = std::make_unique<SettingsStore>(std::move(o));
        // Loading is a step of its own after construction, and the callbacks can already run
        // during it.
        store->_init_settings();
        return store;
    }

    TempDir tmp;
    std::vector<std::string> errors;
    std::vector<std::string> spoken_errors;  // what the box reads out
    std::vector<std::string> voice_requests;
};

}  // namespace

TEST_F(Settings, FirstStartWritesTheDefaultsInOrder) {
    auto store = start();
    EXPECT_TRUE(store->is_first_run);
    EXPECT_TRUE(errors.empty());
    // One request only, and for "cs", since no file names a language.
    EXPECT_EQ(voice_requests, std::vector<std::string>{"cs"});
    EXPECT_TRUE(fs::is_directory(documents() / "Vontra Basic"));
    EXPECT_EQ(store->programs_folder, documents() / "Vontra Basic");

    const std::string text = read_file();
    std::smatch id;
    // ASSERT, because id is used below to build the expected text. The match refers into text,
    // which therefore has to stay a named variable.
    ASSERT_TRUE(std::regex_search(text, id, kUuid4)) << text;
    EXPECT_EQ(store->get_optional_string("user_id"), id.str());
    // The id differs from run to run, so the one found is inserted. Comparing the whole text fixes
    // the key order, the indentation of four spaces and the missing newline at the end.
    const std::string expected = "{\n"
                                 "    \"programs_folder\": \"" + (documents() / "Vontra Basic").string() + "\",\n"
                                 "    \"voice_enabled\": true,\n"
                                 "    \"voice_name\": null,\n"
                                 "    \"voice_rate\": 10,\n"
                                 "    \"voice_pitch\": 10,\n"
                                 "    \"voice_volume\": 100,\n"
                                 "    \"sounds_enabled\": true,\n"
                                 "    \"sound_volume\": 100,\n"
                                 "    \"last_run_version\": \"1.8\",\n"
                                 "    \"first_run_after_update\": false,\n"
                                 "    \"check_updates_on_start\": true,\n"
                                 "    \"update_channel\": \"stable\",\n"
                                 "    \"run_after_open_from_catalog\": false,\n"
                                 "    \"suppress_load_errors_after_loading\": false,\n"
                                 "    \"announce_running_on_start\": true,\n"
                                 "    \"after_run_action\": \"startup_screen\",\n"
                                 "    \"set_conversational_after_run\": true,\n"
                                 "    \"catalog_last_seen_ids\": [],\n"
                                 "    \"collect_analytics\": true,\n"
                                 "    \"user_id\": \"" + id.str() + "\"\n"
                                 "}";
    EXPECT_EQ(text, expected);
}

TEST_F(Settings, SecondStartWithTheSameVersionLeavesTheFileAlone) {
    // This store is destroyed at once; only the file it wrote matters to the second start.
    start();
    const std::string before = read_file();
    const ino_t written = inode();
    auto store = start();
    EXPECT_FALSE(store->is_first_run);
    EXPECT_EQ(read_file(), before);
    EXPECT_EQ(inode(), written);  // not even rewritten with the same bytes
    EXPECT_TRUE(errors.empty());
}

// Any other stored version, older or newer, sets first_run_after_update. With the same version a
// flag that is already true stays true and nothing is written. An empty or null version does not
// count as an update, so a stored true becomes false.
TEST_F(Settings, VersionBookkeeping) {
    struct Case {
        const char* stored;  // JSON of last_run_version and first_run_after_update
        bool first_run_after_update;
        bool rewritten;
    };
    const Case cases[] = {
        {R"("last_run_version": "1.7", "first_run_after_update": false)", true, true},
        {R"("last_run_version": "2.0", "first_run_after_update": false)", true, true},
        {R"("last_run_version": "1.8", "first_run_after_update": true)", true, false},  // kept until the notice
        {R"("last_run_version": "", "first_run_after_update": true)", false, true},
        {R"("last_run_version": null, "first_run_after_update": true)", false, true},
    };
    for (const auto& c : cases) {
        // The id and the voice are given so that neither has to be filled in and cause a save. The
        // third case thereby also shows that missing defaults alone do not make a start rewrite
        // the file.
        write_file(std::string(R"({"user_id": "abc", "voice_name": "v", )") + c.stored + "}");
        // Taken after write_file, so that only a write by the store itself can change it.
        const ino_t before = inode();
        auto store = start();
        EXPECT_EQ(store->get_bool("first_run_after_update", false), c.first_run_after_update) << c.stored;
        EXPECT_EQ(store->get_optional_string("last_run_version"), "1.8") << c.stored;
        EXPECT_EQ(inode() != before, c.rewritten) << c.stored;
        EXPECT_NE(read_file().find("\"last_run_version\": \"1.8\""), std::string::npos) << c.stored;
        EXPECT_EQ(store->get_optional_string("user_id"), "abc");  // a stored id stays
    }
}

TEST_F(Settings, EscapesAndKeysOnlyTheFileKnowsAreKeptInOrder) {
    const std::string folder = (tmp.path() / "Programy č 😀").string();
    write_file(R"({"zeta": {"b": [1, 2.5]}, "voice_rate": 7, "language": "sk", "programs_folder": ")" +
               std::string("Programy \\u010d \\ud83d\\ude00").insert(0, (tmp.path() / "").string()) +
               R"(", "last_run_version": "1.0", "alpha": "\"quoted\""})");
    auto store = start();
    EXPECT_EQ(store->get_string("programs_folder", ""), folder);
    EXPECT_EQ(store->programs_folder, fs::path(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(voice_requests, std::vector<std::string>{"sk"});

    const std::string text = read_file();
    EXPECT_NE(text.find("Programy \\u010d \\ud83d\\ude00\""), std::string::npos) << text;
    // Saved text is pure ASCII, with other characters escaped. The loop variable is unsigned
    // because a signed char would make bytes from 0x80 up negative, and they would pass the
    // comparison.
    for (unsigned char ch : text) EXPECT_LT(ch, 0x80);
    // The defaults in their order with the file's values, then the file's own keys in its order.
    std::vector<std::string> keys;
    // The parsed value needs a name: items() only refers to it, and a temporary would be gone
    // before the loop body ran.
    const auto saved = SettingsStore::Json::parse(text);
    for (const auto& [key, value] : saved.items()) keys.push_back(key);
    std::vector<std::string> expected;
    const auto defaults = SettingsStore::default_settings("");
    for (const auto& [key, value] : defaults.items()) expected.push_back(key);
    // voice_rate, programs_folder and last_run_version are also in the file but belong to the
    // defaults and take their places there. Only the other three keys come after them.
    expected.insert(expected.end(), {"zeta", "language", "alpha"});
    EXPECT_EQ(keys, expected);
    EXPECT_NE(text.find("    \"voice_rate\": 7,\n"), std::string::npos);
    EXPECT_NE(text.find("    \"zeta\": {\n        \"b\": [\n            1,\n            2.5\n        ]\n    },\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    \"alpha\": \"\\\"quoted\\\"\"\n}"), std::string::npos) << text;
    // The key is neither in the file nor among the defaults, and a start does not add it.
    EXPECT_EQ(text.find("startupaction"), std::string::npos);
}

// Seven starts in a row in one folder, each finding something else unusable. Each time the old
// entry must move to a free name, one error must be reported and a new file with defaults must be
// written.
TEST_F(Settings, AnUnusableFileIsKeptAsideEveryTimeAndTheDefaultsServe) {
    const std::string texts[] = {"not json", "[1, 2]", "", "{\"voice_name\": \"\xff\"}", "{\"a\": 1"};
    std::vector<std::function<void()>> makers;  // each puts something unusable in the file's place
    for (const std::string& text : texts) makers.push_back([this, text] { write_file(text); });
    makers.push_back([this] { fs::create_directory(file()); });
    // ASSERT_EQ returns from the lambda only, not from the test.
    makers.push_back([this] { ASSERT_EQ(mkfifo(file().c_str(), 0600), 0); });  // opened, it would block the start
    const std::string prefix = "Error reading settings, using default values: ";
    for (std::size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        errors.clear();
        // The name has to be free before a folder or FIFO can be made there. In the first pass
        // nothing exists yet, and remove simply returns false.
        fs::remove(file());  // the defaults the last start wrote
        makers[i]();
        auto store = start();
        // An unusable file still counts as a trace of an earlier run.
        EXPECT_FALSE(store->is_first_run);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
        // Copies are numbered from the second one on: i = 0 gives settings.json.bad, i = 1 gives
        // settings.json.bad.2 and i = 6 gives settings.json.bad.7.
        const std::string copy = "settings.json.bad" + (i > 0 ? "." + std::to_string(i + 1) : std::string());
        const std::string note = ". The file was kept as " + (config_dir() / copy).string();
        EXPECT_TRUE(errors[0].ends_with(note)) << errors[0];
        // Longer than prefix and note together, so a reason stands between them.
        EXPECT_GT(errors[0].size(), prefix.size() + note.size());
        // Indexes 0 to 4 are texts, whose bytes must survive unchanged; 5 is the folder and 6 the
        // FIFO, which are recognised by the reason instead.
        if (i < std::size(texts)) {
            EXPECT_EQ(tmp.read("config/" + copy), texts[i]);
        } else {
            EXPECT_NE(errors[0].find("it is a folder or a special file, not an ordinary file"), std::string::npos);
        }
        EXPECT_EQ(store->get_int("voice_rate", -1), 10);
        const auto saved = SettingsStore::Json::parse(read_file());
        EXPECT_TRUE(saved["user_id"].is_string());
        EXPECT_EQ(saved["last_run_version"], "1.8");
    }
    // Checked again after the last start, since a later copy could have replaced an earlier one.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(tmp.read("config/settings.json.bad" + (i > 0 ? "." + std::to_string(i + 1) : std::string())),
                  texts[i])
            << "every copy stays";
    EXPECT_TRUE(fs::is_directory(config_dir() / "settings.json.bad.6"));
    EXPECT_TRUE(fs::is_fifo(config_dir() / "settings.json.bad.7"));
}

// From a file that does not parse only the language is carried over: voice_rate 3 is lost and
// reads as 10, while "en" is in force and also written to the new file.
TEST_F(Settings, AnUnusableFileIsReadOutInAFewWordsAndItsLanguageStays) {
    write_file(R"({"language": "en", "voice_rate": 3, broken)");
    auto store = start();
    ASSERT_EQ(errors.size(), 1u);
    // The box shows the reader's reason; it reads out only what happened.
    EXPECT_EQ(spoken_errors[0],
              "The settings could not be read; the default settings are used and the old file is kept as "
              "settings.json.bad");
    EXPECT_NE(errors[0], spoken_errors[0]);
    EXPECT_EQ(store->get_string("language", "cs"), "en");
    EXPECT_EQ(store->get_int("voice_rate", -1), 10);
    EXPECT_EQ(SettingsStore::Json::parse(read_file())["language"], "en");
}

TEST_F(Settings, ValuesOfTheWrongTypeReadAsTheirDefaults) {
    // This is valid JSON, so no error is reported and each value is judged by itself. 1e300 and
    // 99999999999 are numbers but do not fit a 32-bit int, so both volumes read as 100, while the
    // usable pitch 3 is kept.
    write_file(R"({"voice_rate": "fast", "voice_enabled": "yes", "voice_volume": 1e300, "voice_pitch": 3,
                   "voice_name": 5, "user_id": 42, "programs_folder": 7, "last_run_version": 1.8,
                   "catalog_last_seen_ids": ["a", 3, "b"], "sound_volume": 99999999999})");
    auto store = start(std::string("espeak cs"));
    EXPECT_TRUE(errors.empty());
    const auto voice = vontra::voice_settings_of(*store);
    EXPECT_TRUE(voice.voice_enabled);
    EXPECT_EQ(voice.voice_rate, 10);
    EXPECT_EQ(voice.voice_pitch, 3);
    EXPECT_EQ(voice.voice_volume, 100);
    EXPECT_EQ(voice.voice_name, "espeak cs");  // no usable voice stored: the choice ran
    EXPECT_EQ(store->get_int("sound_volume", 100), 100);
    // The number 42 is no usable id, so a new one takes its place.
    EXPECT_TRUE(std::regex_match(*store->get_optional_string("user_id"), kUuid4));
    EXPECT_EQ(store->programs_folder, documents() / "Vontra Basic");
    // The number inside the list is dropped and the strings around it keep their order.
    EXPECT_EQ(store->get_string_list("catalog_last_seen_ids"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store->get_optional_string("last_run_version"), "1.8");
}

// Null and an empty name both count as no voice. If the callback then returns nothing, the value
// stays null, so the next start finds the same state and asks again.
TEST_F(Settings, VoiceChoiceRunsWhileNoVoiceIsStored) {
    struct Case {
        const char* voice_name;  // JSON
        std::optional<std::string> picked;
        std::optional<std::string> stored;
        bool asked;
    };
    const Case cases[] = {
        {"null", "Czech voice", "Czech voice", true},
        {"\"\"", "Czech voice", "Czech voice", true},
        {"null", std::nullopt, std::nullopt, true},  // the default voice fits: nothing stored
        {"\"Chosen\"", "Czech voice", "Chosen", false},
    };
    for (const auto& c : cases) {
        // The vector belongs to the fixture and would still hold the requests of the case before.
        voice_requests.clear();
        write_file(std::string(R"({"user_id": "x", "last_run_version": "1.8", "voice_name": )") + c.voice_name + "}");
        auto store = start(c.picked);
        EXPECT_EQ(!voice_requests.empty(), c.asked) << c.voice_name;
        EXPECT_EQ(store->get_optional_string("voice_name"), c.stored) << c.voice_name;
        if (c.stored) {
            EXPECT_NE(read_file().find("\"voice_name\": \"" + *c.stored + "\""), std::string::npos);
        }
    }
}

TEST_F(Settings, FailuresToWriteAreReported) {
    auto store = start();
    const std::string before = read_file();
    // Redirected only after a normal start, so the one error below comes from this save and not
    // from loading.
    store->settings_file = tmp.path() / "no such folder" / "settings.json";
    store->set("voice_rate", 3);
    EXPECT_FALSE(store->_save_settings());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error saving settings: ", 0), 0u) << errors[0];
    EXPECT_EQ(store->get_int("voice_rate", 10), 3);  // the dictionary keeps its values
    EXPECT_EQ(read_file(), before);
}

TEST_F(Settings, AProgramsFolderThatCannotBeMadeIsReported) {
    // An ordinary file where a parent folder is needed makes creating the folder fail whatever
    // rights the user running the test has.
    tmp.write("a file", "");
    const std::string blocked = (tmp.path() / "a file" / "programs").string();
    write_file(R"({"user_id": "x", "last_run_version": "1.8", "voice_name": "v", "programs_folder": ")" + blocked +
               "\"}");
    auto store = start();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(blocked), std::string::npos) << errors[0];
    // The member holds the folder in use, the dictionary the user's choice. They differ here so
    // that the choice can work again at a later start.
    EXPECT_EQ(store->programs_folder, documents() / "Vontra Basic");  // the default serves this run
    EXPECT_EQ(store->get_string("programs_folder", ""), blocked);    // the stored choice is kept
}

// Two random ids could in theory be equal, but with 122 random bits in a version 4 UUID that can
// be ignored.
TEST(Uuid4, FormAndRandomness) {
    const std::string a = vontra::make_uuid4(), b = vontra::make_uuid4();
    EXPECT_TRUE(std::regex_match(a, kUuid4)) << a;
    EXPECT_NE(a, b);
}
