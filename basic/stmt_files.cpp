// SAVE, LOAD and DIR: the program and its files. SAVE writes the stored
// program itself, tokenised or as a text listing, atomically, to a name
// inside the programs folder; LOAD and DIR only hand the request to the
// front end, which finds or lets the user choose the file and loads it.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/program_paths.h"
#include "core/atomic_file.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// The characters a file name may not hold.
constexpr std::string_view INVALID_FILENAME_CHARS = "<>:\"|?*";

bool is_quoted(const Token& token) {
    const auto text = token_string(token);
    return text && !text->empty() && text->front() == '"';
}

// The text of a string literal token without its quotes (the closing one
// may be missing).
std::string_view unquoted(std::string_view literal) {
    std::string_view text(literal);
    text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

bool lower_case_equals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != lower[i]) return false;
    }
    return true;
}

}  // namespace

void VontraInterpreter::_execute_save_command(TokenSpan args) {
    const auto one_argument = [] {
        return BasicRuntimeError(
            _("Syntax error: SAVE command expects exactly one argument (e.g., SAVE \"program\" or SAVE A$)."));
    };
    if (args.empty()) throw one_argument();

    std::string file_name;
    if (is_quoted(args.front())) {
        if (args.size() > 1) throw one_argument();
        const std::string_view raw_name = unquoted(*token_string(args.front()));
        file_name = strip_space(raw_name);
        if (file_name.empty() && !raw_name.empty() && _last_extended_string_var_name) {
            // A name of blanks only: as many characters of the string
            // variable that was last made longer.
            const std::size_t wanted = count_code_points(raw_name);
            const auto variable = scalar_vars.find(*_last_extended_string_var_name);
            const std::string* value = variable == scalar_vars.end() ? nullptr : std::get_if<std::string>(&variable->second);
            if (value && count_code_points(*value) >= wanted)
                file_name = code_point_range(strip_space(*value), 0, wanted);
        }
    } else {
        try {
            file_name = strip_space(plain_text(_eval_expr_from_tokens(args)));
        } catch (const BasicError&) {
            throw BasicRuntimeError(_("Syntax error: Filename must be in quotes (e.g., SAVE \"program\") or a string "
                                      "variable (e.g., SAVE A$)."));
        }
    }
    if (file_name.empty()) throw BasicRuntimeError(_("Syntax error: Missing filename."));

    if (program_lines.empty() && sync_program_from_editor_callback) {
        try {
            sync_program_from_editor_callback();
        } catch (const std::exception& error) {
            throw BasicRuntimeError(_f("Failed to synchronize program from editor: %s", error.what()));
        }
    }
    if (program_lines.empty()) throw BasicRuntimeError(_("Program is empty or contains no numbered lines."));

    std::filesystem::path base_folder = programs_folder.load();
    if (base_folder.empty()) {
        std::error_code error;
        base_folder = std::filesystem::current_path(error);
        if (error) throw BasicRuntimeError(_f("Cannot save file: %s", error.message()));
    }
    ProgramPathCheck checked = check_program_path(base_folder, file_name, ".bas");
    if (checked.refusal) throw BasicRuntimeError(*checked.refusal);
    const std::filesystem::path filename_path = std::move(checked.path);
    std::string_view extension = program_name_extension(file_name);
    if (extension.empty()) extension = ".bas";
    if (const std::string_view given = program_name_last_component(file_name);
        given.find_first_of(INVALID_FILENAME_CHARS) != std::string_view::npos)
        throw BasicRuntimeError(_f("Invalid characters in filename: %s", std::string(given)));
    const std::string last_component = filename_path.filename().string();

    const std::filesystem::path folder = filename_path.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw BasicRuntimeError(_f("Failed to create target directory: %s", error.message() + ": " + folder.string()));
    }

    // The content first: its builders' errors (a line number that does not
    // fit the format) pass out as they are, and nothing is written.
    std::string content;
    if (lower_case_equals(extension, ".txt")) {
        for (const auto& entry : program_lines) {
            content += entry.second.to_text();
            content += '\n';
        }
    } else {
        const Bytes bytes = serialize_program();
        content.assign(bytes.begin(), bytes.end());
    }
    try {
        // A failed write leaves the old file as it was.
        write_file_atomically(filename_path.string(), content);
    } catch (const std::system_error& error) {
        throw BasicRuntimeError(_f("Cannot save file: %s", error.what()));
    }

    _output_text(_f("File '%s' saved.", last_component));
    if (program_saved_callback) {
        try {
            program_saved_callback(filename_path.string());
        } catch (const std::exception&) {
            // The file is written; only the editor's saved mark is missing.
        }
    }
}

void VontraInterpreter::_execute_load_command(TokenSpan args) {
    if (args.empty()) throw ValueError(_("Syntax error: LOAD requires an argument."));
    if (args.size() > 1)
        throw ValueError(_("Syntax error: LOAD command expects exactly one argument (e.g., LOAD \"game\" or LOAD ?)."));

    const auto open_chooser = [this] {
        if (!open_file_dialog_callback) throw RuntimeError(_("The LOAD ? function is not supported in this mode."));
        open_file_dialog_callback();
    };
    const auto text = token_string(args.front());
    if (text && *text == "?") return open_chooser();
    if (!is_quoted(args.front()))
        throw ValueError(_("Syntax error: Filename must be in quotes (e.g., LOAD \"game\") or use LOAD ?."));

    const std::string_view name = unquoted(*text);
    if (name == "?") return open_chooser();
    if (name.empty()) throw ValueError(_("Syntax error: Missing filename."));
    // The front end looks the name up in the programs folder; it must not
    // lead anywhere else.
    if (const ProgramPathCheck checked = check_program_path({}, name); checked.refusal)
        throw ValueError(*checked.refusal);
    if (!load_file_callback) throw RuntimeError(_("The LOAD \"filename\" function is not supported in this mode."));
    load_file_callback(std::string(name));
}

void VontraInterpreter::_execute_dir_command(TokenSpan args) {
    if (!args.empty()) throw ValueError(_("Syntax error: DIR command expects no arguments."));
    if (!open_file_dialog_callback) throw RuntimeError(_("The DIR function is not supported in this mode."));
    open_file_dialog_callback();
}

}  // namespace vontra
