#include "dialogs/report_list.h"

#include <utility>

namespace vontra {

ReportList::ReportList(wxWindow* parent, long style)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | style) {}

void ReportList::set_rows(std::vector<wxString> rows) {
    DeleteAllItems();  // also drops the selection and the focused row
    rows_ = std::move(rows);
    SetItemCount(static_cast<long>(rows_.size()));
    Refresh();
}

wxString ReportList::OnGetItemText(long item, long column) const {
    if (column != 0 || item < 0 || item >= static_cast<long>(rows_.size())) return {};
    return rows_[static_cast<std::size_t>(item)];
}

}  // namespace vontra
