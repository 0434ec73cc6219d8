#include "basic/program_paths.h"

#include <vector>

#include "lang/lang.h"

namespace vontra {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

ProgramPathCheck refused(std::string message) { return {{}, std::move(message)}; }

}  // namespace

ProgramPathCheck check_program_path(const std::filesystem::path& folder, std::string_view name) {
    const std::string shown(name);
    if (name.find('\0') != std::string_view::npos) return refused(_f("Invalid characters in filename: %s", shown));
    if (!name.empty() && is_separator(name.front()))
        return refused(_f("The name '%s' is an absolute path. Program files stay inside the programs folder.", shown));

    // Resolved part by part, so that "a/../b" is fine and "a/../../b" is not.
    std::vector<std::string_view> parts;
    std::string_view last;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        last = name.substr(start, end - start);
        if (last == "..") {
            if (parts.empty())
                return refused(
                    _f("The name '%s' leads out of the programs folder. Program files stay inside it.", shown));
            parts.pop_back();
        } else if (!last.empty() && last != ".") {
            parts.push_back(last);
        }
        start = end + 1;
    }
    if (parts.empty() || last.empty() || last == "." || last == "..")
        return refused(_f("The name '%s' does not name a file.", shown));

    ProgramPathCheck result{folder, std::nullopt};
    for (std::string_view part : parts) result.path /= std::filesystem::path(std::string(part));
    return result;
}

ProgramPathCheck find_program_file(const std::filesystem::path& folder, std::string_view name) {
    ProgramPathCheck checked = check_program_path(folder, name);
    if (checked.refusal) return checked;
    const std::filesystem::path named = std::move(checked.path);
    const auto is_file = [](const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(path, ignored);
    };
    std::vector<std::filesystem::path> candidates;
    if (!program_name_extension(name).empty()) {
        candidates.push_back(named);
    } else {
        candidates.push_back(std::filesystem::path(named) += ".bas");
        candidates.push_back(std::filesystem::path(named) += ".txt");
    }
    for (auto& candidate : candidates)
        if (is_file(candidate)) return {std::move(candidate), std::nullopt};
    return {};
}

std::string_view program_name_last_component(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && !is_separator(name[start - 1])) --start;
    return name.substr(start);
}

std::string_view program_name_extension(std::string_view name) {
    const std::string_view component = program_name_last_component(name);
    const std::size_t dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return component.substr(dot);
}

}  // namespace vontra
