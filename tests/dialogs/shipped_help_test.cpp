// The help shipped beside the program, read as the help browser and the text
// viewer read it: each language's index names topic files that exist and
// convert, every sub-topic heading is a line at which the viewer can open,
// and the files keep the rules that make that conversion safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The topic files that an index names, in link order, taken as the help
// browser takes them: every "[label](target)" of the whole text (a label or
// a target may run over a line end); a target that begins with "http://" or
// "https://" is skipped; a final ".html" or ".md" in any letter case becomes
// ".md", and any other target gets ".md" appended. The browser's own topic
// builder does not exist yet; when it does, this should use it.
std::vector<std::string> topic_files(const std::string& index) {
    static const std::regex link(R"(\[([^\]]+)\]\(([^\)]+)\))");
    static const std::regex extension(R"(\.(html|md)$)", std::regex::icase);
    std::vector<std::string> files;
    for (auto it = std::sregex_iterator(index.begin(), index.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[2];
        if (target.starts_with("http://") || target.starts_with("https://")) continue;
        std::string file = std::regex_replace(target, extension, ".md");
        if (!lower(file).ends_with(".md")) file += ".md";
        files.push_back(file);
    }
    return files;
}

// The topic files of a language's shipped index.
std::vector<std::string> index_topics(const std::string& lang) {
    return topic_files(vontra::testing::read_whole_file(shipped_help(lang) / "index.md"));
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
    for (const auto& c : cases) EXPECT_EQ(topic_files(c.index), c.files) << c.index;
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
