// The program's text state: the editor's text is the program's master copy,
// and this is what the window knows about it beyond the text itself. Shared
// (by the window, which names `current_program_filename`) between the
// editor's components, the runs (RUN reads and sets the last loaded text
// through the window) and the catalog's loaders. GUI thread.
#pragma once

#include <optional>
#include <string>

namespace vontra {

struct ProgramTextState {
    // Base name in the programs folder of the program last loaded or saved
    // from the menu, or none.
    std::optional<std::string> current_program_filename;
    // The editor text the interpreter's program was built from (none: not
    // built from the editor since the last change of program).
    std::optional<std::string> _interpreter_last_loaded_text;
    // The saved baseline: the editor text at the last load or save.
    std::string _editor_last_saved_text;
    // The editor's text differs from the saved baseline.
    bool _editor_dirty = false;
};

}  // namespace vontra
