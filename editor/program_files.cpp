#include "editor/program_files.h"

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "console/program_runs.h"
#include "core/codepoints.h"
#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

std::string editor_text(const wxTextCtrl* editor) { return editor ? editor->GetValue().utf8_string() : std::string(); }

// Reset, then the lines when there are any. A failed load leaves the
// interpreter reset and without a program (not holding lines whose image
// could not be written) and reaches the caller.
void load_into_interpreter(VontraInterpreter& interpreter, const std::vector<VontraBasicLine>& lines) {
    interpreter.reset();
    if (lines.empty()) return;
    try {
        interpreter.load_program(lines);
    } catch (...) {
        interpreter.reset();
        throw;
    }
}

}  // namespace

// The hand-over of the editor's text to another thread: each request is
// finished by the GUI thread's step, or, when that step is dropped unrun
// (the window is gone), by the step's own destruction; close() ends every
// wait at once.
struct ProgramFiles::TextWaits {
    struct Request {
        std::optional<std::string> text;
        bool finished = false;
    };
    // What the posted step holds: it finishes the request with the text,
    // or with nothing when it is destroyed without having run.
    struct Step {
        std::shared_ptr<TextWaits> waits;
        std::shared_ptr<Request> request;
        ~Step() { waits->finish(*request, std::nullopt); }
    };

    void finish(Request& request, std::optional<std::string> text) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (request.finished) return;
            request.text = std::move(text);
            request.finished = true;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

ProgramFiles::ProgramFiles(Dependencies deps) : deps_(std::move(deps)), waits_(std::make_shared<TextWaits>()) {
    ProgramTextState& text = *deps_.program_text;
    text._editor_last_saved_text = editor_text(deps_.editor);
    text._editor_dirty = false;
    text._interpreter_last_loaded_text.reset();
}

ProgramFiles::~ProgramFiles() { close(); }

void ProgramFiles::close() {
    {
        std::lock_guard<std::mutex> lock(waits_->mutex);
        waits_->closed = true;
    }
    waits_->changed.notify_all();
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

// ---- The modified flag ----

const ProgramFiles::BaselineFacts& ProgramFiles::baseline_facts() {
    const std::string& baseline = deps_.program_text->_editor_last_saved_text;
    if (baseline != baseline_.text) {
        baseline_.text = baseline;
        baseline_.length = static_cast<long>(count_code_points(baseline));
        baseline_.blank = is_blank_text(baseline);
        baseline_.wide.reset();
    }
    return baseline_;
}

// Runs on every key that changes the text, so it reads the whole text only
// when it must: a text of another length than a baseline that is not blank
// differs from it without a look at the characters.
void ProgramFiles::on_editor_text(wxCommandEvent& event) {
    event.Skip();
    ProgramTextState& text = *deps_.program_text;
    wxTextCtrl* editor = deps_.editor;
    const BaselineFacts& base = baseline_facts();
    if (!editor) {
        text._editor_dirty = !base.blank;
        return;
    }
    if (!base.blank && editor->GetLastPosition() != base.length) {
        text._editor_dirty = true;
        return;
    }
    const wxString current = editor->GetValue();
    if (base.blank) {
        text._editor_dirty = editor_text_modified(current.utf8_string(), base.text);
        return;
    }
    if (!base.wide) baseline_.wide = wxString::FromUTF8(base.text);
    text._editor_dirty = current != *base.wide;
}

void ProgramFiles::_mark_editor_saved_state() {
    ProgramTextState& text = *deps_.program_text;
    text._editor_last_saved_text = editor_text(deps_.editor);
    text._editor_dirty = false;
}

// ---- Hand-over ----

std::string ProgramFiles::take_editor_text_for_interpreter() {
    // The interpreter is about to hold what this text parses to, which RUN
    // and the .bas save must not take for the program they recorded.
    deps_.program_text->_interpreter_last_loaded_text.reset();
    return editor_text(deps_.editor);
}

std::optional<std::string> ProgramFiles::editor_text_from_gui_thread() {
    auto request = std::make_shared<TextWaits::Request>();
    {
        std::lock_guard<std::mutex> lock(waits_->mutex);
        if (waits_->closed) return std::nullopt;
    }
    auto step = std::make_shared<TextWaits::Step>(waits_, request);
    deps_.post_to_gui([this, step] { step->waits->finish(*step->request, take_editor_text_for_interpreter()); });
    step.reset();
    std::unique_lock<std::mutex> lock(waits_->mutex);
    waits_->changed.wait(lock, [&] { return request->finished || waits_->closed; });
    return request->finished ? std::move(request->text) : std::nullopt;
}

void ProgramFiles::_sync_program_from_editor() {
    try {
        std::optional<std::string> text;
        if (wxIsMainThread()) {
            text = take_editor_text_for_interpreter();
        } else {
            text = editor_text_from_gui_thread();
            // The window closes: nothing is loaded, and the statement goes
            // on with the interpreter as it is.
            if (!text) return;
        }
        load_into_interpreter(*deps_.interpreter(), numbered_program_lines(*text));
    } catch (const std::exception& e) {
        if (deps_.speech) deps_.speech->notify(_f("Critical error in sync_program_from_editor: %s", error_message(e)));
    }
}

void ProgramFiles::_load_parsed_bas_into_interpreter(const std::vector<VontraBasicLine>& lines) {
    load_into_interpreter(*deps_.interpreter(), lines);
}

void ProgramFiles::_clear_program_display() {
    // One GUI-thread step: the empty baseline is in place when the cleared
    // editor's EVT_TEXT recomputes the flag.
    deps_.post_to_gui([this] {
        ProgramTextState& text = *deps_.program_text;
        text._editor_last_saved_text.clear();
        text._editor_dirty = false;
        text.current_program_filename.reset();
        text.current_program_path.reset();
        text._interpreter_last_loaded_text.reset();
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
    // The interpreter's program changed by itself (a typed line, RENUM, a
    // POKE into the image): no recorded text is its source any more.
    deps_.program_text->_interpreter_last_loaded_text.reset();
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
