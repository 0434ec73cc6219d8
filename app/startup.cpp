#include "app/startup.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "lang/paths.h"

namespace vontra {

void enter_program_folder() {
    std::error_code ignored;
    std::filesystem::current_path(get_app_dir(), ignored);
}

std::string read_start_language(const std::filesystem::path& settings_file) {
    std::ifstream in(settings_file, std::ios::binary);
    if (!in) return "cs";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const auto value = nlohmann::json::parse(text);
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
