// The program's text state: the editor's text is the program's master copy,
// and this is what the window knows about it beyond the text itself. Shared
// (by the window, which names `current_program_filename`) between the
// editor's components, the runs (RUN reads and sets the last loaded text
// through the window) and the catalog's loaders. GUI thread.
//
// Beside it the window-free rules of the text: when it counts as modified,
// and which of its lines go to the interpreter.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/program_text.h"

namespace vontra {

struct ProgramTextState {
    // Base name of the program file last loaded or saved from the menu, or
    // none. The messages name it.
    std::optional<std::string> current_program_filename;
    // The full path of that file: Save writes back where the program came
    // from. Set and cleared together with the base name.
    std::optional<std::filesystem::path> current_program_path;
    // The editor text the interpreter's program was built from (none: not
    // built from the editor since the last change of program).
    std::optional<std::string> _interpreter_last_loaded_text;
    // The saved baseline: the editor text at the last load or save.
    std::string _editor_last_saved_text;
    // The editor's text differs from the saved baseline.
    bool _editor_dirty = false;
};

// The text is empty or holds white space only (blanks, tabs, line breaks
// and the other Unicode white space).
bool is_blank_text(std::string_view text);

// The modified flag: the texts differ, character for character, unless both
// are blank.
bool editor_text_modified(std::string_view current, std::string_view baseline);

// The lines of program text that go to the interpreter: the records of
// text_to_lines numbered 0 or more, in text order.
std::vector<VontraBasicLine> numbered_program_lines(std::string_view text);

}  // namespace vontra
