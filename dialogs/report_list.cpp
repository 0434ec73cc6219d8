/*
 * Keeps the row texts itself and hands them to the virtual list control whenever it asks for a
 * cell.
 */
#include "dialogs/report_list.h"

#include <utility>

namespace vontra {

ReportList::ReportList(wxWindow* parent, long style)
    : wxListView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | style) {}

void ReportList::set_rows(std::vector<wxString> rows, std::vector<std::vector<wxString>> more_columns) {
    DeleteAllItems();  // also drops the selection and the focused row
    rows_ = std::move(rows);
    more_columns_ = std::move(more_columns);
    // Set after the texts are stored, since the control asks for items below this count.
    SetItemCount(static_cast<long>(rows_.size()));
    Refresh();
}

wxString ReportList::OnGetItemText(long item, long column) const {
    if (item < 0 || item >= static_cast<long>(rows_.size()) || column < 0) return {};
    const auto row = static_cast<std::size_t>(item);
    if (column == 0) return rows_[row];
    // Column 0 lives in rows_, so column 2 reads more_columns_[1].
    const auto more = static_cast<std::size_t>(column - 1);
    if (more >= more_columns_.size() || row >= more_columns_[more].size()) return {};
    return more_columns_[more][row];
}

}  // namespace vontra
