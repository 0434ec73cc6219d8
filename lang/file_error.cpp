/*
 * Puts into words, for error reports, why a file could not be read and where its copy was kept.
 */
#include "lang/file_error.h"

#include "lang/lang.h"

namespace vontra {

std::string unreadable_file_reason(const OwnedFileContent& read, std::size_t max_size) {
    using Status = OwnedFileContent::Status;
    switch (read.status) {
        case Status::NOT_A_FILE: return _("it is a folder or a special file, not an ordinary file");
        case Status::TOO_LARGE: return _f("the file is larger than %s bytes", static_cast<long long>(max_size));
        // Any other status is explained by the message of the error stored with the read.
        default: return read.error.message();
    }
}

std::string kept_aside_note(const std::optional<std::string>& kept_path) {
    return kept_path ? ". " + _f("The file was kept as %s", *kept_path) : std::string();
}

}  // namespace vontra
