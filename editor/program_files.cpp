#include "editor/program_files.h"

#include <wx/button.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/program_paths.h"
#include "console/interactive_state.h"
#include "console/program_runs.h"
#include "core/atomic_file.h"
#include "core/codepoints.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/text_decoding.h"
#include "dialogs/title_announcement.h"
#include "lang/lang.h"
#include "speech/ctrl_monitor.h"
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

bool has_extension(const std::filesystem::path& path, std::string_view lower) {
    const std::string ext = path.filename().string();
    const std::string_view found = program_name_extension(ext);
    if (found.size() != lower.size()) return false;
    for (size_t i = 0; i < found.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(found[i])) != lower[i]) return false;
    return true;
}

// The text of a program file as the editor holds it: strict UTF-8 (an
// overlong form, a surrogate or a cut sequence fails), without a leading
// byte-order mark (kept, it would hide line 1's number), every CR LF and
// lone CR one line feed. A zero character fails: the editor cannot hold
// it, and a save would then write what it does hold over the file.
std::string read_program_text(const std::filesystem::path& path) {
    OwnedFileContent file = read_owned_file(path.string());
    switch (file.status) {
        case OwnedFileContent::Status::READ: break;
        case OwnedFileContent::Status::MISSING:
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), path.string());
        case OwnedFileContent::Status::NOT_A_FILE: throw std::runtime_error(_f("'%s' is not a file.", path.string()));
        default: throw std::system_error(file.error, path.string());
    }
    std::string& bytes = file.content;
    if (!is_valid_utf8(bytes)) throw std::runtime_error(_("The file is not valid UTF-8 text."));
    if (bytes.find('\0') != std::string::npos)
        throw std::runtime_error(_("The file holds a zero character, which the editor cannot hold."));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return to_lf_line_ends(bytes);
}

// The editor's listing of a .bas file: each line's text and a line feed.
std::string listing_of(const std::vector<VontraBasicLine>& lines) {
    std::string listing;
    for (const VontraBasicLine& line : lines) {
        listing += line.to_text();
        listing += '\n';
    }
    return listing;
}

}  // namespace

// The loader threads: one load at a time, and the window's close waits for
// the threads (which stop at their next step once it has begun).
struct ProgramFiles::Loaders {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::atomic<bool> closing{false};
    // Held by a loader for its whole work.
    std::mutex one_at_a_time;
};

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

ProgramFiles::ProgramFiles(Dependencies deps)
    : deps_(std::move(deps)), waits_(std::make_shared<TextWaits>()), loaders_(std::make_shared<Loaders>()) {
    ProgramTextState& text = *deps_.program_text;
    text._editor_last_saved_text = editor_text(deps_.editor);
    text._editor_dirty = false;
    text._interpreter_last_loaded_text.reset();
}

ProgramFiles::~ProgramFiles() { close(); }

void ProgramFiles::close(std::chrono::milliseconds loaders_limit) {
    {
        std::lock_guard<std::mutex> lock(waits_->mutex);
        waits_->closed = true;
    }
    waits_->changed.notify_all();
    loaders_->closing = true;
    std::unique_lock<std::mutex> lock(loaders_->mutex);
    if (loaders_->running > 0 && deps_.tts_interrupt_event) deps_.tts_interrupt_event->set();
    loaders_->idle.wait_for(lock, loaders_limit, [&] { return loaders_->running == 0; });
}

void ProgramFiles::on_close(wxCloseEvent& event) {
    const auto keep_open = [&event] {
        if (event.CanVeto()) event.Veto();
    };
    // The prompt, its save, or the shutdown's own error box is open: what
    // is under way decides.
    if (_close_prompt_active || shutting_down_) {
        keep_open();
        return;
    }
    // A run first ends; its end closes the window again.
    if (deps_.runs && deps_.runs->_defer_close_while_running()) {
        keep_open();
        return;
    }
    if (deps_.program_text->_editor_dirty && !is_blank_text(editor_text(deps_.editor))) {
        _close_prompt_active = true;
        int answer = wxID_CANCEL;
        try {
            answer = _prompt_save_modified_program_on_close();
            if (answer == wxID_YES) on_save_program();
        } catch (const std::exception&) {
            answer = wxID_CANCEL;
        }
        _close_prompt_active = false;
        if (answer == wxID_YES && deps_.program_text->_editor_dirty) {
            // Not saved (the name was not given, or the write failed).
            keep_open();
            return;
        }
        if (answer == wxID_CANCEL) {
            keep_open();
            // The command loop's wait for a line ends as aborted, and the
            // window says where it is.
            if (deps_.state) {
                deps_.state->conversational_input_aborted = true;
                deps_.state->input_result = std::optional<std::string>();
                deps_.state->input_event->set();
            }
            deps_.post_to_gui([this] { deps_.reset_to_conversational_mode(true); });
            return;
        }
    }
    shutting_down_ = true;
    deps_.close_window_now();
}

int ProgramFiles::_prompt_save_modified_program_on_close() {
    return ask_to_save_modified_program(_("Program has been modified. Do you want to save it before exiting?"));
}

int ProgramFiles::ask_to_save_modified_program(const std::string& question) {
    const std::shared_ptr<TtsQueue>& queue = deps_.tts_queue;
    if (queue) {
        queue->put(msg::INTERRUPT{});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The GUI thread waits for the question, and the box has not the
    // keyboard yet: Ctrl is watched from a thread of its own.
    std::optional<CtrlMonitor> ctrl;
    if (queue) {
        ctrl.emplace(queue, deps_.tts_interrupt_event);
        announce_and_wait(*queue, question + " " + _("Press Enter for Yes, N for No, or Escape to Cancel."),
                          std::chrono::milliseconds(2000), *spoken_box_clock(), kNeutralPitchPeriod);
    }
    // The question is heard whole while the box is up, unless the user cuts
    // it; the section ends on every path.
    struct CriticalSection {
        const Dependencies& deps;
        explicit CriticalSection(const Dependencies& d) : deps(d) {
            if (deps.tts_begin_critical) deps.tts_begin_critical();
        }
        ~CriticalSection() {
            if (deps.tts_end_critical) deps.tts_end_critical();
        }
    };
    int answer = wxID_CANCEL;
    {
        CriticalSection critical(deps_);
        AccessibleMessageDialog box(deps_.window, question, _("Save changes"),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION | wxSTAY_ON_TOP,
                                    {deps_.tts_queue, deps_.tts_interrupt_event});
        box.SetEscapeId(wxID_CANCEL);
        const auto focus_yes = [&box] {
            if (auto* yes = dynamic_cast<wxButton*>(box.FindWindow(wxID_YES))) {
                yes->SetDefault();
                yes->SetFocus();
            }
        };
        box.Bind(wxEVT_SHOW, [focus_yes](wxShowEvent& event) {
            if (event.IsShown()) focus_yes();
            event.Skip();
        });
        box.Bind(wxEVT_ACTIVATE, [focus_yes](wxActivateEvent& event) {
            if (event.GetActive()) focus_yes();
            event.Skip();
        });
        // Brought to the front once it is up (the calls go with the box).
        DelayedCalls raise;
        raise.call_later(std::chrono::milliseconds(100), [&box] {
            box.Raise();
            box.RequestUserAttention();
        });
        answer = box.ShowModal();
    }
    if (ctrl) ctrl->stop();
    // What is left of the question gives way to what the answer brings.
    if (deps_.tts_interrupt_event) deps_.tts_interrupt_event->set();
    if (queue) queue->put(msg::INTERRUPT{});
    return answer == wxID_YES || answer == wxID_NO ? answer : wxID_CANCEL;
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

void ProgramFiles::_on_program_saved_from_command(const std::string&) {
    // The statement wrote the program the editor holds: its text is the
    // baseline now. The name stays the one Save writes to.
    deps_.post_to_gui([this] { _mark_editor_saved_state(); });
}

// ---- Opening and loading ----

bool ProgramFiles::program_is_running() const {
    if (deps_.state && deps_.state->interpreter_is_running) return true;
    VontraInterpreter* interpreter = deps_.interpreter ? deps_.interpreter() : nullptr;
    return interpreter && interpreter->_is_running;
}

bool ProgramFiles::refuse_load_while_running() {
    if (!program_is_running()) return false;
    if (deps_.speech) deps_.speech->speak(_("A program cannot be loaded while a program is running."));
    return true;
}

void ProgramFiles::load_file() {
    if (refuse_load_while_running()) return;
    const std::string title = _("List of saved programs");
    std::optional<std::filesystem::path> chosen;
    int answer = wxID_CANCEL;
    {
        ProgramOpenDialog dialog(deps_.window, title, deps_.programs_folder(), deps_.tts_queue,
                                 deps_.tts_interrupt_event, deps_.sound_queue);
        TitleThenFirstItem opening(*deps_.tts_queue, title, deps_.post_to_gui,
                                   [&dialog] { dialog.announce_and_select_first_item(); });
        answer = dialog.ShowModal();
        opening.close();
        chosen = dialog.selected_path;
    }
    if (answer == wxID_OK) {
        if (chosen && has_extension(*chosen, ".bas")) {
            start_loader(*chosen, true);
        } else if (chosen && has_extension(*chosen, ".txt")) {
            start_loader(*chosen, false);
        }
    } else {
        deps_.post_to_gui([this] { deps_.reset_to_conversational_mode(true); });
    }
    // The input line keeps the focus once the dialog is gone.
    if (deps_.input_field) {
        deps_.input_field->SetFocus();
        deps_.post_to_gui([this] { deps_.input_field->SetFocus(); });
    }
}

void ProgramFiles::_trigger_load_file_dialog() {
    deps_.post_to_gui([this] { load_file(); });
}

void ProgramFiles::_handle_load_command(const std::string& filename) {
    deps_.post_to_gui([this, filename] { _handle_load_command_on_main_thread(filename); });
}

void ProgramFiles::_handle_load_command_on_main_thread(const std::string& filename) {
    if (refuse_load_while_running()) return;
    // Downloaded programs run LOAD too: a name that leads out of the
    // programs folder is refused.
    const ProgramPathCheck found = find_program_file(deps_.programs_folder(), filename);
    if (found.refusal || found.path.empty()) {
        const std::string message = found.refusal ? *found.refusal : _f("ERROR: File '%s' not found.", filename);
        deps_.speech->notify(
            message, [this] { deps_.reset_to_conversational_mode(false); }, AnnounceAfter::none);
        return;
    }
    start_loader(found.path, has_extension(found.path, ".bas"));
}

void ProgramFiles::start_loader(std::filesystem::path path, bool tokenised) {
    {
        std::lock_guard<std::mutex> lock(loaders_->mutex);
        if (loaders_->closing) return;
        ++loaders_->running;
    }
    auto finished = [loaders = loaders_] {
        {
            std::lock_guard<std::mutex> lock(loaders->mutex);
            --loaders->running;
        }
        loaders->idle.notify_all();
    };
    try {
        std::thread([this, path = std::move(path), tokenised, finished] {
            {
                std::lock_guard<std::mutex> one(loaders_->one_at_a_time);
                if (!loaders_->closing) {
                    if (tokenised) {
                        _load_program_in_background(path);
                    } else {
                        _load_text_program_in_background(path);
                    }
                }
            }
            finished();
        }).detach();
    } catch (const std::exception& e) {
        finished();
        deps_.show_error_dialog(
            _f(tokenised ? "ERROR parsing file: %s" : "ERROR loading text file: %s", error_message(e)));
    }
}

bool ProgramFiles::load_interpreter_from_loader(const std::vector<VontraBasicLine>& lines) {
    // A typed command holds this lock while it uses the interpreter.
    std::unique_lock<std::mutex> command;
    if (deps_.state) command = std::unique_lock<std::mutex>(deps_.state->interpreter_command_lock);
    if (program_is_running()) return false;
    _load_parsed_bas_into_interpreter(lines);
    return true;
}

void ProgramFiles::post_loaded_text(const std::filesystem::path& path, const std::string& text,
                                    std::optional<std::string> interpreter_text) {
    deps_.post_to_gui([this, path, text, interpreter_text = std::move(interpreter_text)] {
        ProgramTextState& state = *deps_.program_text;
        if (deps_.editor) deps_.editor->SetValue(wxString::FromUTF8(text));
        // The file becomes the current program only with its text: a load
        // that failed leaves the name of the program the editor shows.
        state.current_program_filename = path.filename().string();
        state.current_program_path = path;
        _mark_editor_saved_state();
        state._interpreter_last_loaded_text = interpreter_text;
    });
}

void ProgramFiles::_load_text_program_in_background(const std::filesystem::path& path) {
    const std::string base_name = path.filename().string();
    std::string text;
    try {
        text = read_program_text(path);
    } catch (const std::exception& e) {
        const std::string message = _f("ERROR loading text file: %s", error_message(e));
        deps_.post_to_gui([this, message] { deps_.show_error_dialog(message); });
        return;
    }
    post_loaded_text(path, text, std::nullopt);
    // The editor's new text into the interpreter, here rather than on the
    // GUI thread, which must not wait for a typed command to end.
    try {
        load_interpreter_from_loader(numbered_program_lines(text));
    } catch (const std::exception& e) {
        if (deps_.speech) deps_.speech->notify(_f("Critical error in sync_program_from_editor: %s", error_message(e)));
    }
    if (loaders_->closing) return;
    deps_.display_output(_f("Text file '%s' loaded into the editor.", base_name));
    deps_.post_to_gui([this] { deps_.reset_to_conversational_mode(true); });
}

void ProgramFiles::_load_program_in_background(const std::filesystem::path& path) {
    const std::string base_name = path.filename().string();
    try {
        deps_.erase_output();
        BasParseResult parsed = parse_bas_file(path.string());
        if (!load_interpreter_from_loader(parsed.lines_list))
            throw std::runtime_error(_("A program cannot be loaded while a program is running."));
        const std::string listing = listing_of(parsed.lines_list);
        post_loaded_text(path, listing, listing);
        if (loaders_->closing) return;
        if (parsed.parsing_errors.empty()) {
            deps_.display_output(_f("File '%s' loaded successfully.", base_name));
        } else {
            deps_.display_output(
                lang::format_message(_("File '%(filename)s' loaded with %(count)s error(s):"),
                                     lang::NamedArgs{{"filename", base_name},
                                                     {"count", static_cast<long long>(parsed.parsing_errors.size())}}));
            for (const std::string& problem : parsed.parsing_errors) {
                if (loaders_->closing) return;
                deps_.display_output(" - " + problem);
            }
        }
        deps_.post_to_gui([this] { deps_.reset_to_conversational_mode(true); });
    } catch (const std::exception& e) {
        const std::string message = _f("ERROR parsing file: %s", error_message(e));
        deps_.post_to_gui([this, message] { deps_.show_error_dialog(message); });
    }
}

void ProgramFiles::on_load_file_template() { type_into_input_line(_("Load file? Enter name"), "LOAD \"\""); }

void ProgramFiles::on_save_file_template() { type_into_input_line(_("Save? Enter file name"), "SAVE \"\""); }

void ProgramFiles::type_into_input_line(const std::string& prompt, const std::string& command) {
    // Only for a command typed at the prompt: not during a run, nor over
    // the virtual screen or the editor.
    if (!deps_.state || deps_.state->interpreter_is_running || deps_.state->virtual_screen_active ||
        deps_.get_active_mode() != "conversational" || !deps_.input_field)
        return;
    deps_.speech->speak(prompt);
    // Focused first: the line selects its whole text when it takes the
    // focus, which would leave the caret at the end.
    deps_.input_field->SetFocus();
    deps_.input_field->SetValue(wxString::FromUTF8(command));
    deps_.input_field->SetInsertionPoint(6);
}

// ---- Saving ----

bool ProgramFiles::refuse_save_while_running() {
    if (!program_is_running()) return false;
    if (deps_.speech) deps_.speech->speak(_("A program cannot be saved while a program is running."));
    return true;
}

void ProgramFiles::confirm_saved_later() {
    later_.call_later(std::chrono::milliseconds(50), [this] {
        const std::optional<std::string>& name = deps_.program_text->current_program_filename;
        deps_.speech->_speak_nonblocking_with_done(_f("Program saved to '%s'.", name ? *name : std::string()),
                                                   [this] { deps_.announce_current_mode(); });
    });
}

void ProgramFiles::on_save_program() {
    const ProgramTextState& text = *deps_.program_text;
    if (!text.current_program_filename || text.current_program_filename->empty()) {
        on_save_program_as();
        return;
    }
    if (refuse_save_while_running()) return;
    // Back to the file the program came from; a name without a known file
    // is one in the programs folder.
    const std::filesystem::path target =
        text.current_program_path ? *text.current_program_path : deps_.programs_folder() / *text.current_program_filename;
    if (_save_program_to_path(target)) confirm_saved_later();
}

void ProgramFiles::on_save_program_as() {
    if (refuse_save_while_running()) return;
    std::optional<std::filesystem::path> path;
    {
        SaveProgramDialog dialog(deps_.window, deps_.programs_folder());
        if (dialog.ShowModal() == wxID_OK) path = dialog.get_path();
    }
    if (!path) {
        deps_.speech->_speak_nonblocking_with_done(_("Cancelled"), [this] { deps_.announce_current_mode(); });
        return;
    }
    if (path->empty()) return;
    if (!_save_program_to_path(*path)) return;
    // The program takes the name only now: after a failed write the next
    // Save asks again rather than writing to a file that was never made.
    ProgramTextState& text = *deps_.program_text;
    text.current_program_filename = path->filename().string();
    text.current_program_path = *path;
    confirm_saved_later();
}

std::optional<std::string> ProgramFiles::tokenised_program(const std::string& text) {
    ProgramTextState& state = *deps_.program_text;
    VontraInterpreter& interpreter = *deps_.interpreter();
    if (text != state._interpreter_last_loaded_text || interpreter.program_lines_snapshot().empty()) {
        const std::vector<VontraBasicLine> lines = numbered_program_lines(text);
        if (lines.empty()) {
            deps_.speech->notify(_("Nothing to save to .bas: No numbered lines found in the editor."));
            return std::nullopt;
        }
        // From here the interpreter holds what this text parses to (or, when
        // the load fails, nothing), whatever becomes of the write.
        state._interpreter_last_loaded_text.reset();
        load_into_interpreter(interpreter, lines);
    }
    const Bytes data = interpreter.serialize_program();
    return std::string(data.begin(), data.end());
}

bool ProgramFiles::_save_program_to_path(const std::filesystem::path& path) {
    ProgramTextState& state = *deps_.program_text;
    const bool as_text = has_extension(path, ".txt");
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        const std::string text = editor_text(deps_.editor);
        if (as_text) {
            std::string crlf;
            crlf.reserve(text.size() + text.size() / 16);
            for (const char c : text) {
                if (c == '\n') crlf += '\r';
                crlf += c;
            }
            write_file_atomically(path.string(), crlf);
            _mark_editor_saved_state();
            return true;
        }
        // A typed command may be using the interpreter: the GUI thread never
        // waits for it.
        std::unique_lock<std::mutex> command;
        if (deps_.state) {
            command = std::unique_lock<std::mutex>(deps_.state->interpreter_command_lock, std::try_to_lock);
            if (!command.owns_lock()) {
                deps_.speech->speak(_("A program cannot be saved while a program is running."));
                return false;
            }
        }
        const std::optional<std::string> data = tokenised_program(text);
        if (!data) return false;
        write_file_atomically(path.string(), *data);
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size < 4) {
            deps_.show_error_dialog(_("Failed to write to file, please try a different location."));
            return false;
        }
        _mark_editor_saved_state();
        state._interpreter_last_loaded_text = editor_text(deps_.editor);
        return true;
    } catch (const std::exception& e) {
        deps_.show_error_dialog(_f("ERROR saving file: %s", error_message(e)));
        return false;
    }
}

}  // namespace vontra
