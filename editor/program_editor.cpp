#include "editor/program_editor.h"

#include <wx/textctrl.h>

#include <utility>

#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra {

ProgramEditor::ProgramEditor(Dependencies deps) : deps_(std::move(deps)) {}

// The editor keyboard replaces these; meanwhile every key goes on to the control.
void ProgramEditor::on_editor_key_down(wxKeyEvent& event) { event.Skip(); }
void ProgramEditor::on_editor_char(wxKeyEvent& event) { event.Skip(); }
void ProgramEditor::on_editor_key_up(wxKeyEvent& event) { event.Skip(); }

// The editor's spoken position replaces this; meanwhile the caret's line
// (as displayed) is spoken, "Blank" when it is empty.
void ProgramEditor::_announce_editor_current_line() {
    wxTextCtrl* editor = deps_.editor;
    long column = 0, row = 0;
    const std::string line =
        editor->PositionToXY(editor->GetInsertionPoint(), &column, &row) ? editor->GetLineText(row).utf8_string() : "";
    deps_.speech->speak(line.empty() ? _("Blank") : line);
}

std::optional<long> ProgramEditor::_editor_insertion_point() const { return std::nullopt; }

// The clipboard, block and find commands replace these.
void ProgramEditor::on_cut() {}
void ProgramEditor::on_copy() {}
void ProgramEditor::on_paste() {}
void ProgramEditor::on_select_all() {}
void ProgramEditor::on_block_start() {}
void ProgramEditor::on_block_end() {}
void ProgramEditor::on_read_selection() {}
void ProgramEditor::on_find_text() {}
void ProgramEditor::on_find_next() {}
void ProgramEditor::on_find_prev() {}
void ProgramEditor::on_goto_line() {}

}  // namespace vontra
