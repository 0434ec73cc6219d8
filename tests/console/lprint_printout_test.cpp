/*
 * Follows LPRINT text from its split into lines, through page layout, to a PostScript file and a
 * job on a print server. The first tests need no display: they set resolutions and a page size by
 * hand and check the arithmetic. The LPrintPages tests write real files and read the drawn text
 * back from the PostScript, so they compare what reaches the paper and not only the printout's
 * fields. A printout's row and page figures are final only once it has been prepared or printed,
 * so the tests read them after that step.
 */
#include "console/lprint_printout.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "console/lprint_spool.h"
#include "support/gui_app.h"
#include "support/postscript_text.h"
#include "support/private_cupsd.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using testing::drawn_text;
using testing::PrivateCupsd;
using testing::TempDir;

// The line ends stand between the numbers and not after the last, so a count of 3 gives "1\n2\n3"
// and splits into exactly 3 lines. A line end at the close would add an empty fourth one and shift
// the page counts.
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
    return text;
}

// A line end separates lines, so "A\nB\n" has an empty third line and even an empty text has one
// line. Before any layout the page is taken to hold all the lines, here 2, which makes one page.
TEST(LPrintPrintout, SplitsTheTextIntoLinesAndStartsWithOnePageOfThem) {
    EXPECT_EQ(_LPrintPrintout("A\nB\n").lines, (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(_LPrintPrintout("").lines, std::vector<std::string>{""});
    const _LPrintPrintout printout("A\nB");
    EXPECT_EQ(printout.GetTitle(), "LPRINT");
    EXPECT_EQ(printout.line_height, 1);
    EXPECT_EQ(printout.lines_per_page, 2);
    EXPECT_EQ(printout.total_pages, 1);
}

// Without a device context the line height stays 1, so the lines a page
// holds are the page's usable height in logical units.
TEST(LPrintPrintout, LaysOutPagesFromTheResolutionsItIsGiven) {
    struct Case {
        const char* name;
        int screen_ppi, printer_ppi, page_height_pixels, lines;
        int lines_per_page, total_pages;
    };
    // The page height is turned from printer pixels into screen units, 3300 * 96 / 300 = 1056, and
    // 80 units of margins come off. With the printer resolution unknown the pixels count as units:
    // 1000 - 80 = 920. Where no usable height is left, as with 50 - 80, a page still holds one
    // line, so the page count stays finite. Pages are rounded up: 1953 lines are 2 * 976 + 1 and
    // need 3.
    const Case cases[] = {
        // 96 dpi and an 11-inch page: 1056 units, 976 usable.
        {"page full", 96, 300, 3300, 976, 976, 1},
        {"one line more", 96, 300, 3300, 977, 976, 2},
        {"screen as printer", 96, 96, 1056, 1953, 976, 3},
        {"printer resolution unknown", 96, 0, 1000, 1, 920, 1},
        {"screen resolution unknown", 0, 300, 3300, 3, 1, 3},
        {"page smaller than its margins", 96, 96, 50, 2, 1, 2},
    };
    for (const auto& c : cases) {
        _LPrintPrintout printout(numbered_lines(c.lines));
        printout.SetPPIScreen(c.screen_ppi, c.screen_ppi);
        printout.SetPPIPrinter(c.printer_ppi, c.printer_ppi);
        printout.SetPageSizePixels(c.page_height_pixels * 3 / 4, c.page_height_pixels);
        // The layout is worked out here from the resolutions and the page size, so they have to be
        // set before this call.
        printout.OnPreparePrinting();
        EXPECT_EQ(printout.line_height, 1) << c.name;
        EXPECT_EQ(printout.lines_per_page, c.lines_per_page) << c.name;
        EXPECT_EQ(printout.total_pages, c.total_pages) << c.name;
        int min_page = 0, max_page = 0, from = 0, to = 0;
        printout.GetPageInfo(&min_page, &max_page, &from, &to);
        // The range offered for printing is the whole document, counted from page 1.
        EXPECT_EQ(std::vector<int>({min_page, max_page, from, to}),
                  std::vector<int>({1, c.total_pages, 1, c.total_pages}))
            << c.name;
        EXPECT_FALSE(printout.HasPage(0)) << c.name;
        EXPECT_TRUE(printout.HasPage(1)) << c.name;
        EXPECT_TRUE(printout.HasPage(c.total_pages)) << c.name;
        EXPECT_FALSE(printout.HasPage(c.total_pages + 1)) << c.name;
        EXPECT_FALSE(printout.OnPrintPage(1)) << c.name << ": no device context";
    }
}

// Reads the page count that the document states about itself. The result is -1 when no number is
// found, which can't match a real page count, so a malformed file fails the comparison.
int page_count(const std::string& postscript) {
    std::smatch m;
    return std::regex_search(postscript, m, std::regex(R"(%%Pages: (\d+))")) ? std::stoi(m[1]) : -1;
}

class LPrintPages : public ::testing::Test {
protected:
    void SetUp() override {
        VONTRA_REQUIRE_DISPLAY(testing::use_private_display());
        // The fonts and drawing contexts of these tests need a running toolkit, so the display is
        // settled first and the application made after it.
        testing::ensure_gui_app();
    }
    TempDir dir;
};

TEST_F(LPrintPages, APostScriptFileHoldsTheLinesInPagesOfTheTeletypeFont) {
    _LPrintPrintout printout(numbered_lines(150) + "\n");
    // The paper is A4 in millimetres and the second size is the screen resolution; an empty result
    // means success.
    ASSERT_EQ(print_to_postscript_file(printout, wxSize(210, 297), wxSize(96, 96), dir.file("job.ps")), "");
    // An A4 page is 1122 units high at 96 dpi; a 10-point line about 15.
    EXPECT_GT(printout.line_height, 10);
    EXPECT_LT(printout.line_height, 25);
    EXPECT_EQ(printout.lines_per_page, (1122 - 80) / printout.line_height);
    EXPECT_EQ(printout.total_pages, (151 + printout.lines_per_page - 1) / printout.lines_per_page);
    const std::string postscript = dir.read("job.ps");
    EXPECT_EQ(page_count(postscript), printout.total_pages);
    EXPECT_TRUE(std::regex_search(postscript, std::regex(R"(/FontName /\S*Mono)"))) << "a fixed-pitch font";
    EXPECT_EQ(drawn_text(postscript), numbered_lines(150) + "\n");
}

TEST_F(LPrintPages, ALineWiderThanThePageGoesOnInContinuationLines) {
    const std::string wide(200, 'W');
    _LPrintPrintout printout("before\n" + wide + "\nafter");
    ASSERT_EQ(print_to_postscript_file(printout, wxSize(210, 297), wxSize(96, 96), dir.file("job.ps")), "");
    // More than 4 rows means that the wide line took at least 3, so a full row in the middle is
    // covered too.
    ASSERT_GT(printout.rows.size(), 4u);
    EXPECT_EQ(printout.rows.front(), "before");
    EXPECT_EQ(printout.rows.back(), "after");
    std::string joined;
    // Joining all the rows but the first and the last must give back the 200 letters: a break adds
    // no hyphen or space and drops nothing.
    for (std::size_t i = 1; i + 1 < printout.rows.size(); ++i) joined += printout.rows[i];
    EXPECT_EQ(joined, wide);
    // The rows fill the width of an A4 page less its margins: 793 - 80 units.
    wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateMeasuringContext());
    dc.SetFont(wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const int row_width = dc.GetTextExtent(wxString::FromUTF8(printout.rows[1])).x;
    const int char_width = dc.GetTextExtent("W").x;
    EXPECT_LE(row_width, 713);
    // One more letter would pass the margin, so the row was filled as far as it goes and not
    // broken early.
    EXPECT_GT(row_width + char_width, 713);
    EXPECT_EQ(drawn_text(dir.read("job.ps")).find(wide), std::string::npos) << "no row runs off the paper";
}

TEST_F(LPrintPages, EveryCharacterOfTheTextIsKept) {
    _LPrintPrintout printout("Příliš žluťoučký kůň\nAB");
    ASSERT_EQ(print_to_postscript_file(printout, wxSize(210, 297), wxSize(96, 96), dir.file("job.ps")), "");
    const std::string postscript = dir.read("job.ps");
    // Characters outside the first font's encoding are drawn from a second
    // one; fonts name their glyphs one way or the other.
    for (const auto& [name, other_name] :
         {std::pair{"/uni0159", "/rcaron"}, {"/uni016F", "/uring"}, {"/scaron", "/scaron"}, {"/zcaron", "/zcaron"}})
        EXPECT_TRUE(postscript.find(name) != std::string::npos || postscript.find(other_name) != std::string::npos)
            << name;
    EXPECT_NE(drawn_text(postscript).find("AB"), std::string::npos);
}

TEST_F(LPrintPages, AFileThatCannotBeWrittenIsAFailure) {
    _LPrintPrintout printout("AB");
    // The parent folders do not exist, and the printing call reports this as a non-empty reason.
    EXPECT_NE(print_to_postscript_file(printout, wxSize(210, 297), wxSize(96, 96), dir.file("no/such/folder.ps")), "");
}

TEST_F(LPrintPages, AJobsDocumentIsANewTemporaryFileOrAFailureWithoutOne) {
    const char* previous = std::getenv("TMPDIR");
    // The value is copied before the first setenv, which may invalidate the pointer from getenv.
    // Later the pointer only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", dir.path().c_str(), 1);
    const LprintDocument first = make_lprint_document("AB", "LPRINT", wxSize(96, 96));
    const LprintDocument second = make_lprint_document("CD", "LPRINT", wxSize(96, 96));
    setenv("TMPDIR", dir.file("missing").c_str(), 1);
    const LprintDocument failed = make_lprint_document("EF", "LPRINT", wxSize(96, 96));
    // The environment belongs to the whole process, so it is put back before the checks. A
    // variable that was not set is removed again and not left empty.
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(first.failure, "");
    EXPECT_EQ(first.path.parent_path(), dir.path());
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(drawn_text(testing::read_whole_file(first.path)), "AB\n");
    EXPECT_EQ(drawn_text(testing::read_whole_file(second.path)), "CD\n");
    EXPECT_NE(failed.failure, "");
    // The path is empty on failure, so there is no file for a caller to send or delete.
    EXPECT_TRUE(failed.path.empty());
}

// One real job through a print server of the test's own.
TEST_F(LPrintPages, AJobLandsOnTheNamedQueueOrOnTheDefaultOneWhenTheNameIsGone) {
    PrivateCupsd cupsd({"first", "second"}, "second");
    if (!cupsd.running()) GTEST_SKIP() << "no private print server: " << cupsd.why_not();
    std::vector<std::string> failures;
    // The jobs object is declared after the list its callback writes to, so it is destroyed first.
    LprintJobs jobs([&failures](const std::string& reason) { failures.push_back(reason); });
    for (const auto& [text, printer] : {std::pair<std::string, std::string>{"AB", "first"}, {"CD", "gone"}}) {
        _LPrintPrintout printout(text);
        const std::string path = dir.file(text + ".ps");
        ASSERT_EQ(print_to_postscript_file(printout, wxSize(210, 297), wxSize(96, 96), path), "");
        jobs.submit(path, printer, printout.GetTitle().utf8_string());
    }
    // The list of failures has no lock and is read only once the jobs are done.
    jobs.wait_until_idle();
    EXPECT_TRUE(failures.empty());
    const auto printed = cupsd.jobs();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].printer, "first");
    EXPECT_EQ(printed[1].printer, "second");
    for (const auto& job : printed) EXPECT_EQ(job.title, "LPRINT");
    EXPECT_EQ(drawn_text(printed[0].document), "AB\n");
    EXPECT_EQ(drawn_text(printed[1].document), "CD\n");
}

}  // namespace
}  // namespace vontra
