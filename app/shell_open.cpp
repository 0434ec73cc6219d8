#include "app/shell_open.h"

#include <system_error>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace vontra {

std::string file_url(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    const wxFileName name(wxString::FromUTF8(absolute.string()));
    return wxFileName::FileNameToURL(name).utf8_string();
}

bool open_in_default_program(const std::filesystem::path& file) {
    // A failure is the caller's to report (or not): no toolkit log box.
    wxLogNull no_log_box;
    return wxLaunchDefaultBrowser(wxString::FromUTF8(file_url(file)));
}

}  // namespace vontra
