// Checks of the shipped message catalogs and language tables against the
// sources: every message id the code translates (through _, _f or N_) has a
// translation in every catalog, with the same placeholders as its id.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lang/lang.h"
#include "lang/language_files.h"
#include "lang/mo_catalog.h"
#include "lang/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// English is not in the list because the ids themselves are the English texts.
const char* const kTranslatedLanguages[] = {"cs", "sk", "es"};
// Source folders whose messages reach the user; tests and benchmarks do not.
const char* const kSkippedFolders[] = {"tests", "bench", "build", "data", "scripts", "cmake"};

struct MessageId {
    std::string text;
    std::string location;  // the first place that uses it, "folder/file.cpp:line"
};

// Turns the escapes of a .pot string back into bytes, so that an id can be looked up in a catalog,
// which stores the real characters. A backslash that ends the string has nothing to escape and is
// kept as it stands.
std::string decode_c_string(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'x': {
                // Takes at most two hex digits: for \x41 the loop reads 4 and then 1, so v is 4 *
                // 16 + 1 = 65, the letter A.
                std::size_t j = i + 1;
                int v = 0;
                while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j])) && j < i + 3) {
                    v = v * 16 + std::stoi(std::string(1, s[j]), nullptr, 16);
                    ++j;
                }
                out += static_cast<char>(v);
                // The for loop still adds one to i, so stopping on the last digit makes the next
                // round begin right after the escape.
                i = j - 1;
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = 0;
                    // Starts at c itself, which is already the first octal digit, and takes up to
                    // three of them: \101 gives 64 + 0 + 1 = 65.
                    std::size_t j = i;
                    while (j < s.size() && j < i + 3 && s[j] >= '0' && s[j] <= '7') v = v * 8 + (s[j++] - '0');
                    out += static_cast<char>(v);
                    i = j - 1;
                } else {
                    // An escaped quote or backslash lands here and loses only the backslash before
                    // it.
                    out += c;
                }
        }
    }
    return out;
}

// Every message id of the sources, extracted by xgettext (which knows C++
// literals, concatenation and comments). The header entry stays in its
// output: without it xgettext writes ASCII and loses the non-ASCII
// characters of an id (an en dash); its empty id is skipped below.
std::vector<MessageId> extract_message_ids(std::string& error) {
    const fs::path root = VONTRA_SOURCE_DIR;
    vontra::testing::TempDir tmp;
    std::ofstream list(tmp.file("files"));
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        // The prefix test also drops folders such as build-debug, which the exact names in
        // kSkippedFolders would let through.
        if (!top.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0) continue;
        if (std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders), name) != std::end(kSkippedFolders))
            continue;
        for (const auto& f : fs::recursive_directory_iterator(top.path())) {
            const auto ext = f.path().extension();
            // Paths are written relative to root because xgettext runs from there. It copies them
            // into its location lines, and folder_of needs them to begin with the source folder.
            if (f.is_regular_file() && (ext == ".cpp" || ext == ".h")) list << fs::relative(f.path(), root).string() << "\n";
        }
    }
    // xgettext is another process, so the list must be flushed to disk before it starts.
    list.close();
    // Error output goes to a file of its own, which becomes the message when the command fails.
    // The three keywords must stay in step with the translation macros, or the ids of a missing
    // one go unchecked.
    const std::string command = "cd '" + root.string() + "' && xgettext --from-code=UTF-8 --language=C++ " +
                                "--keyword=_ --keyword=_f --keyword=N_ --sort-output " +
                                "-f '" + tmp.file("files") + "' -o '" + tmp.file("ids.pot") + "' 2>'" +
                                tmp.file("err") + "'";
    if (std::system(command.c_str()) != 0) {
        error = "xgettext failed: " + tmp.read("err");
        return {};
    }
    std::vector<MessageId> ids;
    std::istringstream pot(tmp.read("ids.pot"));
    std::string line, location, current;
    bool in_msgid = false;
    // Closes the id being collected. It runs at the first line after the id's strings and once
    // more at the end of the output; clearing in_msgid makes a second call do nothing.
    auto finish = [&] {
        if (in_msgid && !current.empty()) ids.push_back({decode_c_string(current), location});
        in_msgid = false;
        current.clear();
    };
    while (std::getline(pot, line)) {
        if (line.rfind("#: ", 0) == 0) {
            // Keeps the first reference only. From "#: lang/a.cpp:12 lang/b.cpp:7" it takes
            // "lang/a.cpp:12"; with a single reference find returns npos and substr stops at the
            // end of the line.
            if (location.empty()) location = line.substr(3, line.find(' ', 3) - 3);
        } else if (line.rfind("msgid \"", 0) == 0) {
            in_msgid = true;
            // The prefix has 7 characters and the closing quote is one more: for msgid "Ready", 13
            // characters long, this takes 5 from position 7.
            current = line.substr(7, line.size() - 8);
        } else if (in_msgid && line.rfind("\"", 0) == 0) {
            // A long id is spread over several quoted lines. They are joined still escaped and
            // decoded once in finish.
            current += line.substr(1, line.size() - 2);
        } else if (in_msgid) {
            finish();
            // The entry is over, so the next one may record its own first location.
            if (line.rfind("msgstr", 0) == 0) location.clear();
        }
    }
    finish();
    return ids;
}

// The placeholders of a message in order ("%s", "%(name)d", ...), without "%%".
std::vector<std::string> placeholders(const std::string& text) {
    // The % in the last character class makes "%%" a single match, so the second % of "%%d" is not
    // taken for the start of "%d".
    static const std::regex pattern(R"(%(\([^)]*\))?[-+ #0]*[0-9]*(\.[0-9]+)?[a-zA-Z%])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if (it->str() != "%%") found.push_back(it->str());
    }
    return found;
}

// Writes a text as a .po string, escaping quotes, backslashes and newlines; other characters pass
// through unchanged.
std::string po_quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// From "lang/a.cpp:12" this gives "lang", which names the .po file that the report points to.
std::string folder_of(const std::string& location) { return location.substr(0, location.find('/')); }

}  // namespace

// Collects the gaps of a whole language before it fails, so one run lists everything there is to
// add. Only a catalog that cannot be loaded stops the test at once, since it is dereferenced
// below.
TEST(Catalogs, EveryMessageIdIsTranslatedWithItsPlaceholders) {
    std::string error;
    const auto ids = extract_message_ids(error);
    ASSERT_TRUE(error.empty()) << error;
    // With no ids the loops below would check nothing and still pass.
    ASSERT_FALSE(ids.empty());
    for (const char* code : kTranslatedLanguages) {
        const fs::path mo = fs::path(VONTRA_PROGRAM_DIR) / "locales" / code / "LC_MESSAGES" / "vontra.mo";
        std::string load_error;
        const auto catalog = lang::MoCatalog::load(mo, load_error);
        ASSERT_TRUE(catalog) << mo << ": " << load_error;
        std::map<std::string, std::string> missing;  // per source file, ready-to-paste entries
        std::string mismatched;
        for (const auto& id : ids) {
            const std::string* text = catalog->find(id.text);
            if (!text) {
                missing["data/locales/" + std::string(code) + "/" + folder_of(id.location) + ".po"] +=
                    "#: " + id.location + "\nmsgid " + po_quote(id.text) + "\nmsgstr \"\"\n\n";
            } else if (placeholders(*text) != placeholders(id.text)) {
                // The lists are compared in order, so a translation that swaps "%s" and "%d" is
                // reported although it has the same placeholders.
                mismatched += "  " + po_quote(id.text) + " -> " + po_quote(*text) + "\n";
            }
        }
        std::string report;
        for (const auto& [file, entries] : missing) report += "Add to " + file + ":\n" + entries;
        EXPECT_TRUE(missing.empty()) << code << ": message ids without a translation.\n" << report;
        EXPECT_TRUE(mismatched.empty()) << code << ": translations whose placeholders differ from the id's:\n"
                                        << mismatched;
    }
}

TEST(Catalogs, ShippedCatalogsTranslateAtRunTime) {
    // The folder has to be set before the language unit starts, because the catalogs are looked up
    // below it.
    vontra::set_app_dir(VONTRA_PROGRAM_DIR);
    lang::init_language_unit();
    const std::pair<const char*, const char*> cases[] = {
        {"cs", "Chyba"}, {"sk", "Chyba"}, {"es", "Error"}, {"en", "Error"},
    };
    for (const auto& [code, text] : cases) {
        ::testing::internal::CaptureStdout();
        // A catalog that fails to load is reported on standard output, so the captured text has to
        // be empty.
        lang::set_language(code);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << code;
        EXPECT_EQ(_("Error"), text) << code;
    }
    // The language is shared by the whole process; a code outside the translated ones leaves the
    // plain ids for a test that runs afterwards.
    lang::set_language("zz");
    vontra::set_app_dir({});
}

TEST(PronunciationTables, EveryLanguageNamesTheSymbolsOfProgramText) {
    // Every printable ASCII character that is no letter or digit, and space.
    std::set<std::string> symbols;
    // Stops at 126, as 127 is a control character. Of the 95 characters, 62 are letters and
    // digits, which leaves 33 symbols.
    for (char c = ' '; c < 127; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(c))) symbols.insert(std::string(1, c));
    }
    for (const char* code : {"cs", "en", "sk", "es"}) {
        const fs::path path = fs::path(VONTRA_PROGRAM_DIR) / ("pronunciation_" + std::string(code) + ".json");
        const auto table = vontra::load_pronunciation_table(path);
        // The streamed part is evaluated only when the assertion fails, so *table.error is read
        // only if there is an error.
        ASSERT_FALSE(table.error) << path << ": " << *table.error;
        for (const auto& s : symbols) {
            auto it = table.map.find(s);
            // An entry with an empty name counts as lacking, since nothing would be spoken for it.
            EXPECT_TRUE(it != table.map.end() && !it->second.empty()) << code << " lacks '" << s << "'";
        }
    }
}
