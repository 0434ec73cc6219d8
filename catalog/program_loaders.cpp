/*
 * Puts a downloaded program into the editor and, for parsed files, into the interpreter, then
 * speaks the result and runs the program or announces the mode. open_downloaded() first gets a
 * running program and unsaved text out of the way, then picks a loader. The loaders read and
 * remove the file at once but queue the editor changes through post(), whose order matters: the
 * text must be set before it is marked as saved. Callbacks that outlive the call carry a weak
 * pointer to token_ and do nothing once the object is gone.
 */
#include "catalog/program_loaders.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "basic/bas_format.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// Binary mode keeps the carriage returns for program_text_of_bytes() to convert. A file that
// cannot be opened gives an empty string.
std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

std::string program_text_of_lines(const std::vector<VontraBasicLine>& lines) {
    std::string text;
    for (const VontraBasicLine& line : lines) text += line.to_text() + "\n";
    return text;
}

// Each line ending becomes one "\n": "A\r\nB\rC" turns into "A\nB\nC", while "\r\r\n" gives two
// line breaks.
std::string program_text_of_bytes(std::string_view bytes) {
    const std::string decoded = with_replacement_characters(bytes);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r') {
            text += '\n';
            // Skips the LF of a CR LF pair, which the "\n" just added already stands for. The
            // bound check covers a CR as the last byte.
            if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
        } else {
            text += decoded[i];
        }
    }
    return text;
}

ProgramLoaders::ProgramLoaders(Dependencies deps) : deps_(std::move(deps)) {}

ProgramLoaders::~ProgramLoaders() = default;

void ProgramLoaders::post(std::function<void()> work) {
    // The weak pointer does not prolong the object's life; work captures a bare this, so it may
    // run only while the token exists.
    deps_.post_to_gui([alive = std::weak_ptr<Token>(token_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void ProgramLoaders::drop(const std::filesystem::path& file) {
    remove_downloaded_file(file);
    // The mode is announced here, since no load message will follow a dropped download.
    deps_.reset_to_conversational_mode(true);
}

void ProgramLoaders::open_downloaded(ProgramLoader loader, const std::filesystem::path& file) {
    // Captures copies because it may run much later, from the polling timer. The save prompt is
    // part of it and so comes only after the run has ended.
    const auto open = [this, loader, file] {
        if (keep_unsaved_program()) {
            drop(file);
            return;
        }
        switch (loader) {
            case ProgramLoader::bas: load_bas(file); break;
            case ProgramLoader::txt: load_txt(file); break;
            case ProgramLoader::guess: load_guess(file); break;
        }
    };
    if (deps_.program_running && deps_.program_running()) {
        // The interpreter is not touched under a running program.
        if (deps_.stop_program) deps_.stop_program();
        // If the run does not end in time, the download is dropped and the editor keeps its text.
        when_run_has_ended(open, [this, file] { drop(file); }, std::chrono::milliseconds(0));
        return;
    }
    open();
}

// Checks again every 20 ms without blocking the GUI thread. waited adds up the requested delays,
// not measured time, so giving up comes after 5000 / 20 = 250 delays.
void ProgramLoaders::when_run_has_ended(std::function<void()> then, std::function<void()> give_up,
                                        std::chrono::milliseconds waited) {
    // Tested before the limit, so a run that ends during the last delay still lets the file open.
    // program_running is set here, as open_downloaded() takes this path only with it.
    if (!deps_.program_running()) {
        then();
        return;
    }
    if (waited >= RUN_END_LIMIT) {
        give_up();
        return;
    }
    later_.call_later(RUN_END_POLL, [this, then = std::move(then), give_up = std::move(give_up), waited]() mutable {
        when_run_has_ended(std::move(then), std::move(give_up), waited + RUN_END_POLL);
    });
}

// True means the current program stays and the download must be dropped.
bool ProgramLoaders::keep_unsaved_program() {
    const ProgramTextState& state = *deps_.program_text;
    const std::string current = deps_.editor_text ? deps_.editor_text() : state._editor_last_saved_text;
    // Blank text is replaced without a question even if it differs from the saved text.
    if (!editor_text_modified(current, state._editor_last_saved_text) || is_blank_text(current)) return false;
    if (!deps_.ask_to_save) return false;
    switch (deps_.ask_to_save(_("Program has been modified. Do you want to save it before opening another program?"))) {
        case SaveAnswer::no: return false;
        case SaveAnswer::cancel: return true;
        case SaveAnswer::yes: break;
    }
    if (deps_.save_program) deps_.save_program();
    // Only a program that is saved now may be replaced.
    const std::string after = deps_.editor_text ? deps_.editor_text() : current;
    return editor_text_modified(after, deps_.program_text->_editor_last_saved_text);
}

void ProgramLoaders::post_clearing() {
    post([this] { deps_.erase_output(); });
    post([this] {
        deps_.program_text->current_program_filename.reset();
        deps_.program_text->current_program_path.reset();
    });
}

// Four separate steps in a fixed order. Marking the saved state before the new text is in place
// would take the old text as the baseline.
void ProgramLoaders::post_program_text(const std::string& text) {
    post([this, text] { deps_.set_editor_text(text); });
    post([this] { deps_.mark_editor_saved_state(); });
    post([this, text] { deps_.program_text->_interpreter_last_loaded_text = text; });
    post([this] { deps_.reset_to_conversational_mode(false); });
}

void ProgramLoaders::after_message(bool run_after) {
    if (run_after) {
        deps_.trigger_run();
    } else {
        post([this] { deps_.reset_to_conversational_mode(true); });
    }
}

void ProgramLoaders::load_bas(const std::filesystem::path& tmp_path) {
    post_clearing();
    BasParseResult parsed;
    try {
        // If this throws, parsed keeps its empty line list and the exception text becomes its one
        // error, so an unreadable file is reported like a faulty program.
        parsed = parse_bas_file(tmp_path.string());
    } catch (const std::system_error& e) {
        parsed.parsing_errors.push_back(e.what());
    }
    remove_downloaded_file(tmp_path);
    deps_.load_parsed_bas_into_interpreter(parsed.lines_list);
    const std::string text = program_text_of_lines(parsed.lines_list);
    post_program_text(text);
    // Both settings are read once here, so changing them while the message is spoken does not
    // affect this load.
    const bool run_after = deps_.settings->get_bool("run_after_open_from_catalog", false);
    const bool suppress_errors = deps_.settings->get_bool("suppress_load_errors_after_loading", false);
    // With three errors and no suppression, the message gives the number 3 and speak_next() then
    // reads them out. Otherwise one message leads straight to after_message().
    if (!parsed.parsing_errors.empty() && !suppress_errors) {
        // The list is shared by the chain of callbacks, each of which takes one error from it.
        auto errors = std::make_shared<std::vector<std::string>>(std::move(parsed.parsing_errors));
        deps_.speak_nonblocking_with_done(
            _f("Program loaded from catalog with %s error(s):", std::to_string(errors->size())),
            [this, alive = std::weak_ptr<Token>(token_), errors, run_after] {
                if (alive.lock()) post([this, errors, run_after] { speak_next(errors, run_after); });
            });
        return;
    }
    // The wording follows the setting, not the error count: with suppression on, "successfully" is
    // left out even for a file without errors.
    const std::string message =
        suppress_errors ? _("Program loaded from catalog.") : _("Program loaded from catalog successfully.");
    deps_.speak_nonblocking_with_done(message, [this, alive = std::weak_ptr<Token>(token_), run_after] {
        if (alive.lock()) after_message(run_after);
    });
}

// Speaks one error per call and is posted again when that speech is done. Two errors therefore
// take three calls, the last finding the list empty and going on to after_message().
void ProgramLoaders::speak_next(std::shared_ptr<std::vector<std::string>> errors, bool run_after) {
    if (errors->empty()) {
        after_message(run_after);
        return;
    }
    // Copied before the erase, which would leave a reference pointing at the next error or at
    // nothing.
    const std::string error = errors->front();
    errors->erase(errors->begin());
    deps_.tts_queue->put(msg::SPEAK_PURGE_WITH_HANDLE{
        error, [](long) {}, [this, alive = std::weak_ptr<Token>(token_), errors, run_after] {
            if (alive.lock()) post([this, errors, run_after] { speak_next(errors, run_after); });
        }});
    // Shown only: the error is being spoken already.
    deps_.show_console_line(" - " + error);
}

// Nothing is parsed: the interpreter and its record of the last loaded text are left alone, and
// the console is not erased.
void ProgramLoaders::load_txt(const std::filesystem::path& tmp_path) {
    deps_.program_text->current_program_filename.reset();
    deps_.program_text->current_program_path.reset();
    const std::string text = program_text_of_bytes(read_bytes(tmp_path));
    remove_downloaded_file(tmp_path);
    post([this, text] { deps_.set_editor_text(text); });
    post([this] { deps_.mark_editor_saved_state(); });
    post([this] { deps_.reset_to_conversational_mode(false); });
    deps_.speak_nonblocking_with_done(_("Text program loaded from catalog into the editor."),
                                      [this, alive = std::weak_ptr<Token>(token_)] {
                                          // Here the run setting is read when the speech has
                                          // ended, so a change made meanwhile counts.
                                          if (alive.lock())
                                              after_message(
                                                  deps_.settings->get_bool("run_after_open_from_catalog", false));
                                      });
}

// Tries the file as a .bas program first and falls back to text when that yields no lines.
void ProgramLoaders::load_guess(const std::filesystem::path& tmp_path) {
    post_clearing();
    BasParseResult parsed;
    try {
        parsed = parse_bas_file(tmp_path.string());
    } catch (const std::system_error&) {
        // Read as text below.
    }
    // Also called with an empty list when the file turns out to be text.
    deps_.load_parsed_bas_into_interpreter(parsed.lines_list);
    const bool run_after = deps_.settings->get_bool("run_after_open_from_catalog", false);
    const bool suppress_errors = deps_.settings->get_bool("suppress_load_errors_after_loading", false);
    std::string text;
    std::string message;
    // The lines decide, not the errors: ten lines with two errors load as a program and only the
    // number 2 is spoken. Errors from a file without lines are not reported.
    if (!parsed.lines_list.empty()) {
        text = program_text_of_lines(parsed.lines_list);
        message = !parsed.parsing_errors.empty() && !suppress_errors
                      ? _f("Program loaded with errors: %s", std::to_string(parsed.parsing_errors.size()))
                      : _("Program loaded.");
    } else {
        text = program_text_of_bytes(read_bytes(tmp_path));
        message = _("Program loaded as text.");
    }
    // Removal has to wait until here because the text branch reads the file a second time.
    remove_downloaded_file(tmp_path);
    post_program_text(text);
    deps_.speak_nonblocking_with_done(message, [this, alive = std::weak_ptr<Token>(token_), run_after] {
        if (alive.lock()) after_message(run_after);
    });
}

}  // namespace vontra
