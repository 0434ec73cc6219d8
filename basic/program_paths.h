// Names of program files. A name that a BASIC program gives to SAVE or LOAD,
// or that the user types for a program file, is a path inside the programs
// folder: sub-folders are fine, but nothing may lead out of the folder, so
// that a program from elsewhere cannot write over the user's other files.
// The check is one place for every caller (the statements, the front ends'
// loaders and the save dialog).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vontra {

struct ProgramPathCheck {
    // The folder joined with the name, its "." and ".." parts resolved;
    // empty when the name was refused.
    std::filesystem::path path;
    // Why the name was refused (a translated message), or none.
    std::optional<std::string> refusal;
};

// Resolves `name` inside `folder`. Both "/" and "\" separate folders.
// Refused: an absolute name, a name whose ".." parts climb above the folder,
// a name that names no file (empty, "." or ending in a separator), a name
// holding a zero character, and a name that leads out of the folder through
// a symbolic link inside it (a link to a file or folder elsewhere). With an
// empty `folder` only the name itself is looked at. A name without an
// extension gets `default_extension` (SAVE's ".bas") before the links are
// followed.
ProgramPathCheck check_program_path(const std::filesystem::path& folder, std::string_view name,
                                    std::string_view default_extension = {});

// The file LOAD "name" means inside `folder`: the name itself when it has
// an extension, else the name with ".bas", then with ".txt"; the first of
// these that is a regular file. `path` is empty, without a refusal, when
// none is; refused as check_program_path refuses, and when the file found
// is a link to a file outside the folder.
ProgramPathCheck find_program_file(const std::filesystem::path& folder, std::string_view name);

// The extension of the last path component of `name`: from its last dot
// on, when that dot is not the component's first character ("game.bas" ->
// ".bas", "game." -> ".", ".bas" and "game" -> "").
std::string_view program_name_extension(std::string_view name);

// The last path component of `name` ("/" and "\" both separate).
std::string_view program_name_last_component(std::string_view name);

}  // namespace vontra
