// The help shipped beside the program, read as the help browser and the text
// viewer read it: each language's index names topic files that exist and
// convert, every sub-topic heading is a line at which the viewer can open,
// and the files keep the rules that make that conversion safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/help_topics_dialog.h"
#include "dialogs/markdown_text.h"
#include "lang/lang.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace vontra;

namespace {

const char* const kLanguages[] = {"cs", "en"};

fs::path shipped_help(const std::string& lang) { return fs::path(VONTRA_PROGRAM_DIR) / "Help" / lang; }
fs::path source_help(const std::string& lang) { return fs::path(VONTRA_SOURCE_DIR) / "data" / "Help" / lang; }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The topic files of a language's shipped index, as the help browser
// takes them.
std::vector<std::string> index_topics(const std::string& lang) {
    std::vector<std::string> files;
    for (const HelpItem& topic : build_help_topics(shipped_help(lang).parent_path(), lang))
        files.push_back(fs::path(topic.md_path).lexically_relative(shipped_help(lang)).string());
    return files;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The Markdown files of a language folder of the sources, by name.
std::set<std::string> markdown_files(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".md") names.insert(entry.path().filename().string());
    return names;
}

TEST(ShippedHelpIndex, TopicFilesAreTakenAsTheBrowserTakesThem) {
    const struct {
        const char* index;
        std::vector<std::string> files;
    } cases[] = {
        {"[Intro](intro)", {"intro.md"}},
        {"[A](Intro.HTML) [B](b.md) [C](c.MD)", {"Intro.md", "b.md", "c.md"}},
        {"[Notes](notes.txt) [Page](page.htm)", {"notes.txt.md", "page.htm.md"}},
        {"[Web](https://example.org) [Old](http://x) [Caps](HTTPS://y)", {"HTTPS://y.md"}},
        {"[Two\nlines](two.md)\n[one](one.md)", {"two.md", "one.md"}},
        {"no links here, [only](brackets", {}},
    };
    for (const auto& c : cases) {
        vontra::testing::TempDir help;
        fs::create_directories(help.path() / "cs");
        std::ofstream(help.path() / "cs" / "index.md") << c.index;
        std::vector<std::string> files;
        for (const HelpItem& topic : build_help_topics(help.path(), "cs"))
            files.push_back(topic.md_path.substr((help.path() / "cs").string().size() + 1));
        EXPECT_EQ(files, c.files) << c.index;
    }
}

TEST(ShippedHelp, EachIndexNamesTopicFilesThatAreShipped) {
    for (const std::string lang : kLanguages) {
        const fs::path index = shipped_help(lang) / "index.md";
        ASSERT_TRUE(fs::is_regular_file(index)) << index;
        const std::vector<std::string> files = index_topics(lang);
        EXPECT_FALSE(files.empty()) << lang;
        std::set<std::string> seen;
        for (const auto& file : files) {
            EXPECT_TRUE(seen.insert(file).second) << lang << ": " << file << " is named twice";
            EXPECT_EQ(file, lower(file)) << lang << ": file names are in lower case";
            EXPECT_TRUE(fs::is_regular_file(shipped_help(lang) / file)) << lang << ": " << file;
        }
        // Every topic written is reachable from the index.
        std::set<std::string> written = markdown_files(source_help(lang));
        written.erase("index.md");
        EXPECT_EQ(seen, written) << lang;
    }
}

TEST(ShippedHelp, EveryTopicConvertsAndTheViewerOpensAtEachHeading) {
    for (const std::string lang : kLanguages) {
        for (const auto& file : index_topics(lang)) {
            const std::string path = (shipped_help(lang) / file).string();
            const MarkdownPlainText topic = _md_to_plain_text_with_headings(path);
            EXPECT_NE(topic.plain_text, _f("Could not load help file: %s", path)) << path;
            EXPECT_FALSE(topic.plain_text.empty()) << path;
            // The viewer opens at the first line equal to the heading, its
            // CR and LF trimmed: that must be the heading's own line.
            std::vector<std::string> lines = lines_of(topic.plain_text);
            for (auto& line : lines)
                while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            for (const auto& heading : topic.headings) {
                EXPECT_FALSE(heading.text.empty()) << path << " row " << heading.row;
                const auto first = std::find(lines.begin(), lines.end(), heading.text);
                EXPECT_EQ(first - lines.begin(), heading.row) << path << ": " << heading.text;
            }
        }
        // The headings the browser lists are those lines.
        for (const HelpItem& topic : build_help_topics(shipped_help(lang).parent_path(), lang)) {
            std::vector<std::string> converted;
            for (const auto& heading : _md_to_plain_text_with_headings(topic.md_path).headings)
                converted.push_back(heading.text);
            EXPECT_EQ(topic.headings, converted) << topic.md_path;
        }
    }
}

TEST(ShippedHelp, CzechAndEnglishOfferTheSameTopicsAndSubTopics) {
    std::map<std::string, std::vector<size_t>> counts;
    for (const std::string lang : kLanguages)
        for (const auto& file : index_topics(lang))
            counts[lang].push_back(_md_to_plain_text_with_headings((shipped_help(lang) / file).string()).headings.size());
    EXPECT_EQ(index_topics("cs"), index_topics("en"));
    EXPECT_EQ(counts["cs"], counts["en"]) << "sub-topics per topic";
}

TEST(ShippedHelp, SlovakAndSpanishFallBackToTheCzechHelp) {
    for (const char* lang : {"sk", "es"}) EXPECT_FALSE(fs::exists(shipped_help(lang) / "index.md")) << lang;
}

TEST(ShippedHelp, FilesKeepTheRulesOfTheConversion) {
    static const std::regex lone_marks(R"(^##\s*$)");
    static const std::regex code_span("`+[^`]+`+");
    for (const std::string lang : kLanguages) {
        for (const auto& name : markdown_files(source_help(lang))) {
            const fs::path path = source_help(lang) / name;
            EXPECT_EQ(name, lower(name)) << path;
            const std::string text = vontra::testing::read_whole_file(path);
            EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << path << " starts with a byte-order mark";
            int number = 0;
            for (const auto& line : lines_of(text)) {
                ++number;
                // A line of "##" alone takes its heading from the next line.
                EXPECT_FALSE(std::regex_match(line, lone_marks)) << path << ":" << number;
                // A pair of * or _ outside code spans would lose its marks.
                const std::string outside = std::regex_replace(line, code_span, "");
                EXPECT_LT(std::count(outside.begin(), outside.end(), '*'), 2) << path << ":" << number << ": " << line;
                EXPECT_LT(std::count(outside.begin(), outside.end(), '_'), 2) << path << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
