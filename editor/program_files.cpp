#include "editor/program_files.h"

#include <wx/event.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

#include "basic/interpreter.h"
#include "console/program_runs.h"

namespace vontra {

ProgramFiles::ProgramFiles(Dependencies deps) : deps_(std::move(deps)) {
    ProgramTextState& text = *deps_.program_text;
    text._editor_last_saved_text = deps_.editor ? deps_.editor->GetValue().utf8_string() : std::string();
    text._editor_dirty = false;
    text._interpreter_last_loaded_text.reset();
}

// The close sequence with its save prompt replaces this; meanwhile a close
// during a run waits for the run's end, and otherwise the window closes
// (the workers are joined as it is destroyed).
void ProgramFiles::on_close(wxCloseEvent& event) {
    if (event.CanVeto() && deps_.runs->_defer_close_while_running()) {
        event.Veto();
        return;
    }
    event.Skip();
}

// ---- Hand-over ----

// The hand-over from the editor replaces this.
void ProgramFiles::_sync_program_from_editor() {}

void ProgramFiles::_clear_program_display() {
    deps_.post_to_gui([this] {
        ProgramTextState& text = *deps_.program_text;
        text._editor_last_saved_text.clear();
        text._editor_dirty = false;
        text.current_program_filename.reset();
        if (deps_.editor) deps_.editor->Clear();
    });
}

void ProgramFiles::_update_editor_display() {
    std::string text;
    for (const auto& [number, line] : deps_.interpreter()->program_lines_snapshot()) {
        if (!text.empty()) text += "\n";
        text += line.to_text();
    }
    deps_.post_to_gui([this, text] { _update_editor_on_main_thread(text); });
}

void ProgramFiles::_update_editor_on_main_thread(const std::string& program_text) {
    wxTextCtrl* editor = deps_.editor;
    if (!editor) return;
    const long caret = editor->GetInsertionPoint();
    editor->SetValue(wxString::FromUTF8(program_text));
    editor->SetInsertionPoint(std::min(caret, editor->GetLastPosition()));
}

// The saving replaces this.
void ProgramFiles::_on_program_saved_from_command(const std::string&) {}

// ---- Opening, loading and saving: the program files replace these ----

void ProgramFiles::load_file() {}
void ProgramFiles::_trigger_load_file_dialog() {}
void ProgramFiles::_handle_load_command(const std::string&) {}
void ProgramFiles::on_load_file_template() {}
void ProgramFiles::on_save_file_template() {}
void ProgramFiles::on_save_program() {}
void ProgramFiles::on_save_program_as() {}

}  // namespace vontra
