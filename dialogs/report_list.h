// The report list of the spoken list dialogs: columns of texts that the
// list keeps itself (a virtual list control), so that filling it with
// thousands of rows costs no time. The toolkit's own list measures every
// inserted row's text, about 20 us each, which would keep a folder of
// 10,000 files waiting for 200 ms before its first row could be spoken.
//
// Rows are set all at once; every other use (selection, item state, the
// row's text through GetItemText, the list's events) is the list
// control's own. GUI thread.
#pragma once

#include <vector>

#include <wx/listctrl.h>

namespace vontra {

class ReportList : public wxListView {
public:
    // `style` adds to wxLC_REPORT | wxLC_VIRTUAL (wxLC_SINGLE_SEL, wxLC_NO_HEADER).
    ReportList(wxWindow* parent, long style);

    // Replaces every row; no row is selected afterwards. `rows` is the
    // first column; `more_columns[c]`, when given, column c + 1 (a missing
    // text is empty).
    void set_rows(std::vector<wxString> rows, std::vector<std::vector<wxString>> more_columns = {});
    const std::vector<wxString>& rows() const { return rows_; }

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    std::vector<wxString> rows_;
    std::vector<std::vector<wxString>> more_columns_;
};

}  // namespace vontra
