// Markdown of the help topics to plain text: inline markup, the line rules,
// the headings with their rows, and files that cannot be read.
#include "dialogs/markdown_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.h"
#include "lang/paths.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace std::literals;

namespace {

TEST(InlineMdToPlain, RemovesMarkupInItsOrder) {
    // A mark pairs with the nearest closing one: "*a*b*" gives "ab*", and "2 * 3 * 4" loses both
    // stars because they pair around " 3 ", while the single star in "a * b" stays. Emphasis does
    // not cross a line end. An image may have an empty label, a link may not.
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"", ""},
        {"plain text  ", "plain text  "},
        {"![alt](x.png)", "alt"},
        {"![](x.png)end", "end"},
        {"[](y)", "[](y)"},
        {"See [the guide](guide.md) and ![a](b) [c](d).", "See the guide and a c."},
        {"***bold***", "bold"},
        {"**one** and **two**", "one and two"},
        {"*a*b*", "ab*"},
        {"a * b", "a * b"},
        {"2 * 3 * 4", "2  3  4"},
        {"*a\nb*", "*a\nb*"},
        {"___a___ __b__ _c_", "a b c"},
        {"a_b_c_d", "abc_d"},
        {"snake_case", "snake_case"},
        {"`code` and ``code``", "code and code"},
        {"``", "``"},
        {"*žluťoučký* *😀*", "žluťoučký 😀"},
        // Code spans keep their content as written.
        {"`PRINT 2*3*4`", "PRINT 2*3*4"},
        {"Type `a_b_c` and `**x**`.", "Type a_b_c and **x**."},
        {"`*a*` *b*", "*a* b"},
        {"**Note `RUN`**", "Note RUN"},
        {"[`LIST`](list.md) ![`x`](a)", "LIST x"},
        {"[see](`x`) `y`", "see y"},
        {"\U000F0000 `x` \U00100001", "\U000F0000 x \U00100001"},
    };
    // The input is printed on failure, so a broken case can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(_inline_md_to_plain(c.in), c.out) << c.in;
}

struct FileCase {
    // The content of the topic file, not its path.
    std::string_view file;
    std::string_view text;
    // Each heading with its row in the plain text, counted from 0 after lines have been dropped,
    // not its line in the file.
    std::vector<MarkdownHeading> headings;
    const char* why;
};

class MdToPlainText : public ::testing::Test {
protected:
    // Each call overwrites the same topic.md, so a case sees nothing of the one before.
    MarkdownPlainText convert(std::string_view content) {
        dir.write("topic.md", std::string(content));
        return _md_to_plain_text_with_headings(dir.file("topic.md"));
    }
    // Uses EXPECT and not ASSERT, so one failing case does not hide the cases after it.
    void expect_cases(const std::vector<FileCase>& cases) {
        for (const auto& c : cases) {
            const MarkdownPlainText got = convert(c.file);
            EXPECT_EQ(got.plain_text, c.text) << c.why;
            EXPECT_EQ(got.headings, c.headings) << c.why;
        }
    }

    vontra::testing::TempDir dir;
};

TEST_F(MdToPlainText, ConvertsASampleTopic) {
    // Seven lines become five rows: the separator row and the reference definition vanish. The
    // heading keeps row 2 because both dropped lines come after it.
    expect_cases({{
        "Read **this** and [the guide](guide.md).\n"
        "\n"
        "## The *first* steps\n"
        "| Key | Action |\n"
        "|-----|--------|\n"
        "| F1 | Help |\n"
        "[guide]: http://example.com/guide\n",
        "Read this and the guide.\n\nThe first steps\n| Key | Action |\n| F1 | Help |",
        {{"The first steps", 2}},
        "seven lines",
    }});
}

TEST_F(MdToPlainText, RecognisesHeadings) {
    expect_cases({
        {"## Title ##", "Title ##", {{"Title ##", 0}}, "closing marks stay"},
        {"text   \n##   Setup   ", "text   \nSetup", {{"Setup", 1}}, "headings are trimmed, other lines not"},
        {"## \n##  \nx", "\n\nx", {{"", 1}}, "one blank: not recorded; two: an empty heading"},
        {"##\tTab\n##\u00A0No-break\n##\u3000Ideographic",
         "Tab\nNo-break\nIdeographic",
         {{"Tab", 0}, {"No-break", 1}, {"Ideographic", 2}},
         "Unicode white space after the marks"},
        {"## Title\u00A0\u2003", "Title", {{"Title", 0}}, "Unicode white space trimmed"},
        {"# Title\n### Details\n###### Six", "Title\nDetails\nSix", {}, "other levels: marks gone, not recorded"},
        {"##x\n ## x\n####### x\n#", "##x\n ## x\n####### x\n#", {}, "not headings"},
        {"## **Bold** and [link](x)", "Bold and link", {{"Bold and link", 0}}, "inline markup removed"},
        {"[r]: x\n## A\n|-|\n## B", "A\nB", {{"A", 0}, {"B", 1}}, "dropped lines take no row"},
        {"\xEF\xBB\xBF## Title\n## Next", "\uFEFF## Title\nNext", {{"Next", 1}}, "a byte-order mark before a heading"},
    });
}

TEST_F(MdToPlainText, DropsSeparatorRowsAndReferenceDefinitions) {
    // A separator row needs at least one bar: "--- | ---" and "| - |" go, a lone "---" stays. A
    // definition needs a name in the brackets, white space after the colon and then a target;
    // without one of these the line is kept as written.
    expect_cases({
        {"a | b\n--- | ---\n|---|:---:|\n| - |\n---\n| x |", "a | b\n---\n| x |", {}, "separator rows"},
        {"[id]: http://x\n[id]:\thttp://x\n[a b]:  y", "", {}, "reference definitions"},
        {"[id]:http://x\n[id]:\n[id]:   \n[]: x",
         "[id]:http://x\n[id]:\n[id]:   \n[]: x",
         {},
         "not reference definitions"},
    });
}

TEST_F(MdToPlainText, SplitsLinesAtEveryLineBoundary) {
    // The rows are joined by line feeds with none after the last, so "b" followed by two line ends
    // keeps one. CR LF counts as one boundary: "A", the empty line and "B" are rows 0, 1 and 2.
    // The octal escapes end after three digits, whereas a hex escape would take in the letter "d"
    // that follows.
    expect_cases({
        {"", "", {}, "an empty file"},
        {"\n", "", {}, "one empty line"},
        {"a\n", "a", {}, "a line end at the end adds no line"},
        {"a\n\n\nb\n\n", "a\n\n\nb\n", {}, "empty lines stay"},
        // 0x1C to 0x1F in octal: 034 to 037.
        {"a\vb\fc\034d\035e\036f\u0085g\u2028h\u2029i", "a\nb\nc\nd\ne\nf\ng\nh\ni", {}, "boundaries"},
        {"a\037b", "a\037b", {}, "0x1F ends no line"},
        {"## A\r\n\r\n## B\rtext\r", "A\n\nB\ntext", {{"A", 0}, {"B", 2}}, "CR LF and CR"},
    });
}

TEST_F(MdToPlainText, CrLfAndLfFilesGiveTheSameResult) {
    const std::string lines[] = {"## Start", "Some *text*", "", "|--|--|", "[x]: y", "### End"};
    std::string lf, crlf;
    // Both strings grow in the same pass, so they differ only in their line ends.
    for (const auto& line : lines) lf += line + "\n", crlf += line + "\r\n";
    // The separator row and the definition are gone from both. "### End" leaves its text but no
    // heading entry.
    const MarkdownPlainText expected{"Start\nSome text\n\nEnd", {{"Start", 0}}};
    EXPECT_EQ(convert(lf), expected);
    EXPECT_EQ(convert(crlf), expected);
}

class MdToPlainTextFailure : public MdToPlainText {
protected:
    // Language and program folder are global to the process; they are put back so that later tests
    // get English texts again.
    void TearDown() override {
        lang::set_language("en");
        set_app_dir({});
    }
};

TEST_F(MdToPlainTextFailure, FilesThatCannotBeReadGiveTheErrorText) {
    // 0xC1 never occurs in valid UTF-8, so the whole file is refused and the good heading above it
    // is lost too.
    dir.write("bad.md", "## Ok\n\xC1\xBF\n");
    dir.write("locked.md", "## Locked\n");
    std::filesystem::permissions(dir.file("locked.md"), std::filesystem::perms::none);
    std::filesystem::create_directory(dir.file("folder.md"));
    // The path with "%s" checks that a path is put into the message as plain text and not read as
    // a format. The empty path leaves the message with nothing after the colon.
    std::vector<std::string> paths = {dir.file("missing.md"), dir.file("folder.md"), dir.file("bad.md"),
                                      "no/such/100%s.md", ""};
    // The owner of the files may read them anyway when it is root.
    if (geteuid() != 0) paths.push_back(dir.file("locked.md"));
    for (const auto& path : paths) {
        const MarkdownPlainText got = _md_to_plain_text_with_headings(path);
        EXPECT_EQ(got.plain_text, "Could not load help file: " + path);
        EXPECT_TRUE(got.headings.empty()) << path;
    }
}

TEST_F(MdToPlainTextFailure, TheErrorTextIsTranslated) {
    // The program folder comes first, so that the language setup that follows works on the
    // program's own files. The relative path below does not exist, which brings up the error.
    set_app_dir(VONTRA_PROGRAM_DIR);
    lang::init_language_unit();
    EXPECT_EQ(_md_to_plain_text_with_headings("Help/cs/none.md").plain_text,
              "Nelze načíst soubor nápovědy: Help/cs/none.md");
}

}  // namespace
