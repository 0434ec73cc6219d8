// The steps of start-up that need no window: entering the program's
// folder, the language saved in settings.json, the command-line flag.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vontra {

// Makes the program's own folder the working directory; a failure is
// ignored and the working directory stays as it was.
void enter_program_folder();

// The language code saved in the settings file: its member `language`, or
// "cs" when the file is missing, unreadable or no regular file, is not a JSON object or has
// no such member. A value that is not a text is passed on as its JSON text
// (an unknown language). A file that is not JSON still gives the code of a
// plain `"language": "xx"` in it. Reports nothing.
std::string read_start_language(const std::filesystem::path& settings_file);

// The language code of the first `"language": "xx"` member (a code of two
// lower-case letters) in the text of a settings file that does not parse,
// so that a broken file does not change the language; none without one.
std::optional<std::string> language_member_of_broken_settings(std::string_view text);

// True when one of the elements after the program name is exactly
// "--post-update-focus" (the update installer's restart).
bool has_post_update_flag(const std::vector<std::string>& args);

}  // namespace vontra
