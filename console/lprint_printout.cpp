/*
 * Turns plain text into a paginated PostScript file. make_lprint_document reserves a temporary
 * file, picks the paper size and has print_to_postscript_file drive a _LPrintPrintout through the
 * wxPrintout calls, drawing on a cairo surface. The printout measures, wraps and counts pages in
 * OnPreparePrinting, and OnPrintPage relies on the rows, line height and page size left there, so
 * the preparation must come first. Errors travel back as a text, empty on success.
 */
#include "console/lprint_printout.h"

#include <cairo-ps.h>
#include <cairo.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <wx/cmndata.h>
#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/paper.h>

#include "lang/lang.h"

namespace vontra {

namespace {

wxFont page_font() { return wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL); }

// A length in printer pixels as logical units: scaled by screen ÷ printer
// resolution when the printer's is positive.
int to_logical(int pixels, int screen_ppi, int printer_ppi) {
    // With a 96 ppi screen and a 72 ppi printer, 595 pixels become 595 * 96 / 72 = 793 units, the
    // fraction cut off.
    return printer_ppi > 0 ? static_cast<int>(pixels * (static_cast<double>(screen_ppi) / printer_ppi)) : pixels;
}

}  // namespace

_LPrintPrintout::_LPrintPrintout(const std::string& text, const std::string& title)
    : wxPrintout(wxString::FromUTF8(title)) {
    // Splits at each line feed and keeps empty lines: "a\nb\n" gives "a", "b" and "", and an empty
    // text gives one empty line, so lines is never empty.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    rows = lines;
    lines_per_page = std::max<int>(1, static_cast<int>(lines.size()));
}

// Lets the drawing code work in screen-sized units: 72 ppi output against a 96 ppi screen gives a
// scale of 0.75. Measuring and drawing must both use it, or the wrapped rows would not fit the
// page.
void _LPrintPrintout::_setup_dc_scale(wxDC& dc) {
    int screen_x = 0, screen_y = 0, printer_x = 0, printer_y = 0;
    GetPPIScreen(&screen_x, &screen_y);
    GetPPIPrinter(&printer_x, &printer_y);
    if (screen_x > 0 && screen_y > 0)
        dc.SetUserScale(static_cast<double>(printer_x) / screen_x, static_cast<double>(printer_y) / screen_y);
}

void _LPrintPrintout::OnPreparePrinting() {
    int page_width = 0, page_height = 0, screen_x = 0, screen_y = 0, printer_x = 0, printer_y = 0;
    GetPageSizePixels(&page_width, &page_height);
    GetPPIScreen(&screen_x, &screen_y);
    GetPPIPrinter(&printer_x, &printer_y);
    const int height = to_logical(page_height, screen_y, printer_y);
    // Starts from the unwrapped lines, so preparing again does not wrap twice, and rows stay
    // usable when there is no DC.
    rows = lines;
    if (wxDC* dc = GetDC()) {
        _setup_dc_scale(*dc);
        dc->SetFont(page_font());
        wxCoord width = 0, text_height = 0;
        dc->GetTextExtent("Xy", &width, &text_height);
        line_height = text_height > 0 ? text_height : 1;
        wrap_rows(*dc, to_logical(page_width, screen_x, printer_x) - 2 * kMargin);
    }
    // A page smaller than its margins still gets room for one line, which keeps the division below
    // from giving zero lines per page.
    const int usable = std::max(height - 2 * kMargin, line_height);
    lines_per_page = std::max(1, usable / line_height);
    const int count = static_cast<int>(rows.size());
    // Rounds up: 50 rows at 24 per page give (50 + 23) / 24 = 3 pages. No rows would still give
    // one page.
    total_pages = std::max(1, (count + lines_per_page - 1) / lines_per_page);
}

// Breaks by character width, not at spaces. A width of zero or less leaves rows as they were.
void _LPrintPrintout::wrap_rows(wxDC& dc, int usable_width) {
    if (usable_width <= 0) return;
    std::vector<std::string> wrapped;
    for (const auto& line : lines) {
        const wxString text = wxString::FromUTF8(line);
        wxArrayInt extents;  // extents[i]: the width of the first i + 1 characters
        if (text.empty() || !dc.GetPartialTextExtents(text, extents) || extents.back() <= usable_width) {
            wrapped.push_back(line);
            continue;
        }
        std::size_t from = 0;
        int offset = 0;  // the width of the characters before `from`
        while (from < text.size()) {
            // With characters 30 wide and 100 usable, the extents 30, 60, 90, 120 put three
            // characters in the first row; offset then becomes 90, so the next row measures from
            // its own start.
            std::size_t to = from + 1;  // every row holds at least one character
            while (to < text.size() && extents[to] - offset <= usable_width) ++to;
            wrapped.push_back(text.Mid(from, to - from).utf8_string());
            offset = extents[to - 1];
            from = to;
        }
    }
    rows = std::move(wrapped);
}

void _LPrintPrintout::GetPageInfo(int* min_page, int* max_page, int* page_from, int* page_to) {
    *min_page = 1;
    *max_page = total_pages;
    *page_from = 1;
    *page_to = total_pages;
}

bool _LPrintPrintout::HasPage(int page) { return page >= 1 && page <= total_pages; }

bool _LPrintPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc) return false;
    _setup_dc_scale(*dc);
    dc->SetFont(page_font());
    // Pages count from 1: with 24 lines per page, page 2 starts at row 24.
    const std::size_t first = static_cast<std::size_t>(page - 1) * lines_per_page;
    const std::size_t end = std::min(rows.size(), first + lines_per_page);
    for (std::size_t i = first; i < end; ++i)
        dc->DrawText(wxString::FromUTF8(rows[i]), kMargin, kMargin + static_cast<int>(i - first) * line_height);
    return true;
}

std::string print_to_postscript_file(wxPrintout& printout, wxSize paper_mm, wxSize screen_ppi,
                                     const std::string& path) {
    constexpr int kPrinterPpi = 72;  // PostScript points
    // Adding 0.5 rounds to the nearest point: 210 mm gives 595 and 297 mm gives 842.
    const int width = static_cast<int>(paper_mm.x / 25.4 * kPrinterPpi + 0.5);
    const int height = static_cast<int>(paper_mm.y / 25.4 * kPrinterPpi + 0.5);
    cairo_surface_t* surface = cairo_ps_surface_create(path.c_str(), width, height);
    cairo_t* cr = cairo_create(surface);
    std::string failure;
    // cairo hands back a surface in an error state instead of null, so the status has to be asked
    // for before drawing.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        failure = cairo_status_to_string(cairo_surface_status(surface));
    } else {
        wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
        printout.SetDC(&dc);
        printout.SetPPIScreen(screen_ppi.x, screen_ppi.y);
        printout.SetPPIPrinter(kPrinterPpi, kPrinterPpi);
        printout.SetPageSizePixels(width, height);
        printout.SetPageSizeMM(paper_mm.x, paper_mm.y);
        printout.SetPaperRectPixels(wxRect(0, 0, width, height));
        // Reads the resolutions and page size set above and works out total_pages, which
        // GetPageInfo reports next.
        printout.OnPreparePrinting();
        int min_page = 0, max_page = 0, from = 0, to = 0;
        printout.GetPageInfo(&min_page, &max_page, &from, &to);
        printout.OnBeginPrinting();
        if (!printout.OnBeginDocument(from, to)) {
            failure = _("the pages could not be made");
        } else {
            for (int page = from; page <= to && printout.HasPage(page); ++page) {
                if (!printout.OnPrintPage(page)) {
                    failure = _("the pages could not be made");
                    break;
                }
                // Emits the finished page and gives the next one a blank start; a page that failed
                // leaves the loop before this.
                cairo_show_page(cr);
            }
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        // dc ends with this block, so the printout must not keep a pointer to it.
        printout.SetDC(nullptr);
    }
    cairo_destroy(cr);
    // Finishing writes out what is still held back, so a write error may show only in the status
    // read afterwards. An earlier failure keeps its own text.
    cairo_surface_finish(surface);
    if (failure.empty() && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        failure = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return failure;
}

// Tries the print data's paper id, then its explicit size, then the user's locale; A4 remains when
// none of them gives a size.
wxSize default_paper_mm() {
    const wxPrintData data;
    if (data.GetPaperId() != wxPAPER_NONE)
        if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId()))
            return {paper->GetWidth() / 10, paper->GetHeight() / 10};  // tenths of millimetres
    if (data.GetPaperSize().x > 0 && data.GetPaperSize().y > 0) return data.GetPaperSize();
    wxSize paper(210, 297);
    if (const locale_t user = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        // glibc gives these two as numbers in the place of the text.
        const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, user)));
        const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, user)));
        if (width > 0 && height > 0) paper = wxSize(width, height);
        freelocale(user);
    }
    return paper;
}

LprintDocument make_lprint_document(const std::string& text, const std::string& title, wxSize screen_ppi) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return {{}, _("the pages could not be made")};
    std::string pattern = (folder / "vontra-lprint-XXXXXX.ps").string();
    // mkstemps replaces the X's in place, so pattern becomes the real path; 3 is the length of
    // ".ps".
    const int fd = mkstemps(pattern.data(), 3);
    if (fd < 0) return {{}, _("the pages could not be made")};
    // Only the reserved name is needed, since cairo opens the file by its path.
    close(fd);
    _LPrintPrintout printout(text, title);
    LprintDocument document{pattern, print_to_postscript_file(printout, default_paper_mm(), screen_ppi, pattern)};
    // A failed document leaves no path behind, and an error while removing the file is ignored. On
    // success the file stays for the caller.
    if (!document.failure.empty()) {
        std::filesystem::remove(document.path, error);
        document.path.clear();
    }
    return document;
}

}  // namespace vontra
