/*
 * Turns the name of a program file into a path below a folder, or into a refusal with its reason.
 * The name is first resolved as plain text, then the joined path is compared with the folder as
 * the disk has it, links followed. Finding a file to load runs that same check on the name as
 * given, tries the candidates in order and checks the one it finds again.
 */
#include "basic/program_paths.h"

#include <vector>

#include "lang/lang.h"

namespace vontra {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

ProgramPathCheck refused(std::string message) { return {{}, std::move(message)}; }

std::string leads_out_message(std::string_view name) {
    return _f("The name '%s' leads out of the programs folder. Program files stay inside it.", std::string(name));
}

// Whether `path`, a path below `folder` by its name, is still below it once
// the symbolic links in both are followed. A path that cannot be looked at
// is left to the file operation, which reports its own error.
bool stays_inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code error;
    // Works for a file that does not exist yet: the part that exists is resolved and the rest is
    // appended.
    std::filesystem::path real_folder = std::filesystem::weakly_canonical(folder, error);
    if (error) return true;
    const std::filesystem::path real_path = std::filesystem::weakly_canonical(path, error);
    if (error) return true;
    // A folder written with a separator at its end closes with an empty part, which would match
    // nothing in the path.
    if (real_folder.filename().empty()) real_folder = real_folder.parent_path();
    auto part = real_path.begin();
    for (const auto& folder_part : real_folder) {
        // Compared by whole parts, so that /programs2 does not count as inside /programs.
        if (part == real_path.end() || *part != folder_part) return false;
        ++part;
    }
    return part != real_path.end();
}

}  // namespace

ProgramPathCheck check_program_path(const std::filesystem::path& folder, std::string_view name,
                                    std::string_view default_extension) {
    const std::string shown(name);
    if (name.find('\0') != std::string_view::npos) return refused(_f("Invalid characters in filename: %s", shown));
    if (!name.empty() && is_separator(name.front()))
        return refused(_f("The name '%s' is an absolute path. Program files stay inside the programs folder.", shown));

    // Resolved part by part, so that "a/../b" is fine and "a/../../b" is not.
    std::vector<std::string_view> parts;
    std::string_view last;
    // The bound includes name.size(), so a separator at the end gives one more, empty part:
    // "games/" leaves `last` empty and is refused below.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        last = name.substr(start, end - start);
        if (last == "..") {
            if (parts.empty()) return refused(leads_out_message(name));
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
    // += lengthens the file name itself, while /= would add another part.
    if (program_name_extension(name).empty()) result.path += std::string(default_extension);
    if (!folder.empty() && !stays_inside(folder, result.path)) return refused(leads_out_message(name));
    return result;
}

ProgramPathCheck find_program_file(const std::filesystem::path& folder, std::string_view name) {
    ProgramPathCheck checked = check_program_path(folder, name);
    if (checked.refusal) return checked;
    const std::filesystem::path named = std::move(checked.path);
    // The error_code overload answers false for a failure instead of throwing, so the search goes
    // on with the next candidate.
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
    for (auto& candidate : candidates) {
        if (!is_file(candidate)) continue;
        // The first check saw "game", not "game.bas", which may be a link of its own. Leading out
        // ends the search here; the .txt candidate is not tried.
        if (!stays_inside(folder, candidate)) return refused(leads_out_message(name));
        return {std::move(candidate), std::nullopt};
    }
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
