#include "app/startup.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "lang/paths.h"

namespace vontra {

void enter_program_folder() {
    std::error_code ignored;
    std::filesystem::current_path(get_app_dir(), ignored);
}

std::string read_start_language(const std::filesystem::path& settings_file) {
    // Only a regular file is read: a FIFO in its place would hold the start.
    const OwnedFileContent file = read_owned_file(settings_file.string());
    if (file.status != OwnedFileContent::Status::READ) return "cs";
    try {
        const auto value = nlohmann::json::parse(file.content);
        if (!value.is_object()) return "cs";
        const auto it = value.find("language");
        if (it == value.end()) return "cs";
        return it->is_string() ? it->get<std::string>() : it->dump();
    } catch (const nlohmann::json::exception&) {
        return "cs";
    }
}

bool has_post_update_flag(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--post-update-focus") return true;
    }
    return false;
}

}  // namespace vontra
