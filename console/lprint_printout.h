// The pages of one LPRINT job: the text in a 10-point fixed-pitch font,
// one line under another from a margin of 40 at the top and the left, as
// many lines a page as fit above a margin of 40 at the bottom. A line wider
// than the page less its margins goes on in continuation lines.
//
// Units: every page's device context is scaled so that one logical unit is
// one screen pixel (printer resolution ÷ screen resolution on each axis);
// the margins, the line height and the page height are in these units.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/print.h>

class wxDC;

namespace vontra {

class _LPrintPrintout : public wxPrintout {
public:
    static constexpr int kMargin = 40;

    explicit _LPrintPrintout(const std::string& text, const std::string& title = "LPRINT");

    // The job's text split at "\n" (a final "\n" gives an empty last line).
    std::vector<std::string> lines;
    // What the pages show: `lines`, each one wider than the page less its
    // margins cut into rows that fit (only once a device context measured
    // them in OnPreparePrinting).
    std::vector<std::string> rows;
    int line_height = 1;
    int lines_per_page = 1;
    int total_pages = 1;

    // Measures the line height with the page font and lays the rows out.
    void OnPreparePrinting() override;
    // First page, last page, print from, print to: 1, total_pages, 1, total_pages.
    void GetPageInfo(int* min_page, int* max_page, int* page_from, int* page_to) override;
    bool HasPage(int page) override;
    // Draws one page; false without a device context.
    bool OnPrintPage(int page) override;
    // Scales `dc` so that a logical unit is a screen pixel; unscaled when a
    // screen resolution is not positive.
    void _setup_dc_scale(wxDC& dc);

private:
    void wrap_rows(wxDC& dc, int usable_width);
};

// Prints `printout` into a PostScript file at `path`, on paper of
// `paper_mm`, as the printing framework does for a printer: a device of 72
// dots an inch whose fonts are the toolkit's own, so that every character
// of the text is kept. `screen_ppi` is the screen's resolution. Returns an
// empty text on success, else why the file could not be made. GUI thread.
std::string print_to_postscript_file(wxPrintout& printout, wxSize paper_mm, wxSize screen_ppi, const std::string& path);

// The paper of fresh print data (the toolkit's defaults); where that names
// none, the paper of the user's locale (LC_PAPER), as the toolkit's own
// print dialog would offer, else A4. In millimetres.
wxSize default_paper_mm();

// The document of one LPRINT job, made on the GUI thread: the pages of
// `text` (an _LPrintPrintout titled `title`) on the default paper in a new
// temporary PostScript file. Without a document, `failure` says why.
struct LprintDocument {
    std::filesystem::path path;
    std::string failure;
};
LprintDocument make_lprint_document(const std::string& text, const std::string& title, wxSize screen_ppi);

}  // namespace vontra
