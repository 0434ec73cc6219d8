#include "editor/program_editor.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

#include "core/codepoints.h"
#include "dialogs/text_decoding.h"
#include "editor/editor_text.h"
#include "input/field_speech.h"
#include "input/text_clipboard.h"
#include "lang/lang.h"
#include "speech/cue_sounds.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

std::string utf8_of_characters(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// The editor's text around a position, read through the control's own line
// functions (each reads one line) rather than its whole value.
class EditorLines {
public:
    explicit EditorLines(const wxTextCtrl& editor) : editor_(editor) {}

    long caret() const { return editor_.GetInsertionPoint(); }
    long last() const { return editor_.GetLastPosition(); }
    long rows() const { return editor_.GetNumberOfLines(); }
    // The row and column of `pos`; false when the control cannot tell.
    bool row_of(long pos, long& row, long& column) const { return editor_.PositionToXY(pos, &column, &row); }
    std::u32string line(long row) const { return field_characters(editor_.GetLineText(row)); }
    // The characters [from, to), cut at the end of the text.
    std::u32string range(long from, long to) const {
        from = std::clamp(from, 0L, last());
        to = std::clamp(to, from, last());
        std::u32string out;
        long row = 0, column = 0;
        if (from == to || !row_of(from, row, column)) return out;
        for (long remaining = to - from; remaining > 0; ++row, column = 0) {
            const std::u32string text = line(row);
            const auto start = static_cast<size_t>(std::min<long>(column, static_cast<long>(text.size())));
            const auto take = std::min<size_t>(text.size() - start, static_cast<size_t>(remaining));
            out.append(text, start, take);
            remaining -= static_cast<long>(take);
            if (remaining > 0) {
                out += U'\n';
                --remaining;
            }
            if (row + 1 >= rows()) break;
        }
        return out;
    }

private:
    const wxTextCtrl& editor_;
};

}  // namespace

ProgramEditor::ProgramEditor(Dependencies deps) : deps_(std::move(deps)) {}

void ProgramEditor::speak(const std::string& text) const {
    if (deps_.speech) deps_.speech->speak(text);
}

std::string ProgramEditor::spoken_character(char32_t c) const {
    static const PronunciationMap none;
    const char32_t text[] = {c};
    return vontra::spoken_character(std::u32string_view(text, 1),
                                    deps_.pronunciation_map ? *deps_.pronunciation_map : none);
}

TextClipboard& ProgramEditor::clipboard() const { return deps_.clipboard ? *deps_.clipboard : text_clipboard(); }

// The editor keyboard replaces these; meanwhile every key goes on to the control.
void ProgramEditor::on_editor_key_down(wxKeyEvent& event) { event.Skip(); }
void ProgramEditor::on_editor_char(wxKeyEvent& event) { event.Skip(); }
void ProgramEditor::on_editor_key_up(wxKeyEvent& event) { event.Skip(); }

// ---- The spoken caret and selection ----

void ProgramEditor::_announce_editor_char_at_cursor() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        const long caret = text.caret();
        long row = 0, column = 0;
        if (caret >= text.last()) {
            textLeftRightEdgeSound(*deps_.sound_queue);
            return;
        }
        if (!text.row_of(caret, row, column)) return;
        const std::u32string line = text.line(row);
        if (column >= static_cast<long>(line.size())) {
            newLineSound(*deps_.sound_queue);
            return;
        }
        const std::string spoken = spoken_character(line[static_cast<size_t>(column)]);
        // The line's last character: the click follows its speech.
        if (column + 1 >= static_cast<long>(line.size())) {
            deps_.speech->_speak_char_with_click(spoken, caret);
            return;
        }
        if (const auto pending = deps_.speech->_last_char_interrupted()) *pending = true;
        speak(spoken);
    } catch (...) {
        // An editor that cannot be read says nothing.
    }
}

void ProgramEditor::_announce_editor_word_at_cursor() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        const long caret = text.caret();
        long row = 0, column = 0;
        EditorWord word;
        if (caret < text.last()) {
            if (!text.row_of(caret, row, column)) return;
            word = editor_word_at(text.line(row), column, row + 1 >= text.rows());
        }
        switch (word.kind) {
            case EditorWord::Kind::END: textLeftRightEdgeSound(*deps_.sound_queue); break;
            case EditorWord::Kind::LINE_BREAK: newLineSound(*deps_.sound_queue); break;
            case EditorWord::Kind::SPACE: speak(_("space")); break;
            case EditorWord::Kind::RUN: speak(utf8_of_characters(word.text)); break;
            case EditorWord::Kind::SIGN: speak(spoken_character(word.text[0])); break;
        }
    } catch (...) {
    }
}

void ProgramEditor::_announce_editor_current_line() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        long row = 0, column = 0;
        if (!text.row_of(text.caret(), row, column)) return;
        std::string line = utf8_of_characters(text.line(row));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A row of blanks would reach speech as nothing at all.
        speak(is_blank_text(line) ? _("Blank") : line);
    } catch (...) {
    }
}

void ProgramEditor::_handle_editor_selection_change() {
    try {
        if (!deps_.editor) return;
        const EditorLines text(*deps_.editor);
        long from = 0, to = 0;
        deps_.editor->GetSelection(&from, &to);
        // Every piece the rule speaks lies between the outermost of the four
        // ends: only that stretch is read, its positions counted from it.
        long low = from, high = to;
        if (last_selection_from != -1 && last_selection_to != -1) {
            low = std::min(low, last_selection_from);
            high = std::max(high, last_selection_to);
        }
        const std::u32string stretch = text.range(low, high);
        auto shifted = [low](long pos) { return pos == -1 ? -1 : pos - low; };
        long stored_from = shifted(last_selection_from), stored_to = shifted(last_selection_to);
        static const PronunciationMap none;
        const auto said = selection_change_speech(stretch, from - low, to - low, stored_from, stored_to,
                                                  deps_.pronunciation_map ? *deps_.pronunciation_map : none);
        last_selection_from = stored_from == -1 ? -1 : stored_from + low;
        last_selection_to = stored_to == -1 ? -1 : stored_to + low;
        if (said) speak(*said);
    } catch (...) {
    }
}

std::optional<long> ProgramEditor::_editor_insertion_point() const {
    if (!deps_.editor) return std::nullopt;
    return deps_.editor->GetInsertionPoint();
}

// ---- Clipboard and block commands ----

std::optional<std::u32string> ProgramEditor::selection_to_clipboard(long& from, long& to) {
    deps_.editor->GetSelection(&from, &to);
    if (from == to) return std::nullopt;
    std::u32string selected = EditorLines(*deps_.editor).range(from, to);
    // Text that cannot be put anywhere stays where it is, and the user hears why.
    if (!clipboard().set_text(utf8_of_characters(selected))) {
        speak(_("Clipboard not available."));
        return std::nullopt;
    }
    return selected;
}

void ProgramEditor::on_cut() {
    long from = 0, to = 0;
    const auto selected = selection_to_clipboard(from, to);
    if (!selected) return;
    deps_.editor->Remove(from, to);
    speak(text_or_count(*selected, N_("Cut, %s"), N_("Cut %s characters.")));
    selection_start.reset();
    selection_end.reset();
}

void ProgramEditor::on_copy() {
    long from = 0, to = 0;
    if (const auto selected = selection_to_clipboard(from, to))
        speak(text_or_count(*selected, N_("Copied, %s"), N_("Copied, %s characters.")));
}

void ProgramEditor::on_paste() {
    const std::optional<std::string> held = clipboard().get_text();
    if (!held) return;
    // The control would keep a CR as a character of its own.
    const std::string text = to_lf_line_ends(*held);
    deps_.editor->WriteText(wxString::FromUTF8(text));
    speak(text_or_count(field_characters(wxString::FromUTF8(text)), N_("Pasted, %s"), N_("Pasted, %s characters.")));
}

void ProgramEditor::on_select_all() {
    deps_.editor->SetSelection(-1, -1);
    speak(text_or_count(field_characters(deps_.editor->GetStringSelection()), N_("Selected %s"),
                        N_("Selected %s characters.")));
}

void ProgramEditor::on_block_start() {
    selection_start = deps_.editor->GetInsertionPoint();
    selection_end.reset();
    speak(_("Block start."));
}

void ProgramEditor::on_block_end() {
    if (!selection_start) {
        speak(_("Please set the block start using F12 first."));
        return;
    }
    selection_end = deps_.editor->GetInsertionPoint();
    // A mark past a text that has since got shorter selects to its end,
    // and the count says what is selected.
    const long last = deps_.editor->GetLastPosition();
    const long from = std::clamp(std::min(*selection_start, *selection_end), 0L, last);
    const long to = std::clamp(std::max(*selection_start, *selection_end), 0L, last);
    deps_.editor->SetSelection(from, to);
    speak(_f("Block end, %s characters selected.", to - from));
}

void ProgramEditor::on_read_selection() {
    const std::string selected = deps_.editor->GetStringSelection().utf8_string();
    speak(selected.empty() ? _("No text selected.") : selected);
}

// Find and go to line replace these.
void ProgramEditor::on_find_text() {}
void ProgramEditor::on_find_next() {}
void ProgramEditor::on_find_prev() {}
void ProgramEditor::on_goto_line() {}

}  // namespace vontra
