/*
 * Switches the window between the editor and the interactive mode, and speaks the state the user
 * returns to after a dialog. It holds no mode of its own: each decision asks the window through
 * callbacks in deps_, and each effect goes back the same way, with focus changes after dialogs and
 * activation posted to the GUI thread. Optional callbacks run through call and ask, which tolerate
 * unset ones, but tts_queue is used directly and must be set.
 */
#include "app/mode_controller.h"

#include <system_error>
#include <thread>

#include "core/app_version.h"
#include "lang/lang.h"
#include "lang/language_files.h"
#include "lang/paths.h"

namespace vontra {
namespace {

// The About box's fixed lines. The copyright line is the same in every
// language; the supporter line is a message id.
constexpr const char* ABOUT_COPYRIGHT = "Copyright 2025 Kelbin";
constexpr const char* ABOUT_SUPPORTER = N_("Supported by Kelbin");

// Neutral pitch period of the window's announcements.

template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

template <typename R>
R ask(const std::function<R()>& f, R fallback = R{}) {
    // An unset query answers with the fallback, which is false for a bool and an empty value for a
    // string or optional.
    return f ? f() : fallback;
}

bool is_page(const std::filesystem::path& p) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as no page instead of throwing.
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::filesystem::path _html_help_path(const std::string& lang_code) {
    const std::filesystem::path help = get_app_path("Help");
    if (lang::is_language_code(lang_code)) {
        std::filesystem::path own = help / lang_code / "index.html";
        if (is_page(own)) return own;
    }
    // This fallback is returned without a check that it exists, so callers must test the path
    // themselves, as on_open_help does.
    return help / "cs" / "index.html";
}

std::string _about_title() { return _("About"); }

std::string _about_box_text() {
    return lang::format_message("%s\n\n", {get_app_name()}) + _("Version") +
           lang::format_message(" %s\n", {APP_VERSION}) + ABOUT_COPYRIGHT + "\n" + _(ABOUT_SUPPORTER);
}

std::string _about_spoken_text() {
    return lang::format_message("%s: %s. %s %s. %s %s %s",
                                {_about_title(), get_app_name(), _("Version"), APP_VERSION,
                                 std::string(ABOUT_COPYRIGHT) + ".", _(ABOUT_SUPPORTER) + ".", _("Press Enter.")});
}

ModeController::ModeController(Dependencies deps) : deps_(std::move(deps)) {}

void ModeController::on_set_active_mode(const std::string& mode) {
    // The refusal comes before anything is changed, so a running program keeps its mode.
    if (ask(deps_.interpreter_is_running)) {
        call(deps_.speak, _("Cannot switch windows while the program is running."));
        // The Window menu may already show the refused item checked.
        call(deps_.update_menu_state);
        return;
    }
    // Choosing the mode that is already active does nothing: no speech, no change of focus and no
    // second sync of the program.
    if (ask(deps_.get_active_mode) == mode) return;
    call(deps_.set_active_mode, mode);

    if (mode == MODE_EDITOR) {
        // The caret's line follows the title once it has been spoken (or
        // cut), so that it never cuts the title.
        auto title_spoken = make_event();
        deps_.tts_queue->put(msg::SPEAK_BLOCKING{_("Editor mode"), kNeutralPitchPeriod, title_spoken});
        // Waiting here would block the calling thread, so a detached thread does it. It captures
        // copies of the callbacks and the event, not `this`, and so does not depend on the
        // controller still existing when the title ends.
        std::thread([title_spoken, post = deps_.post_to_gui, after_title = deps_.announce_editor_current_line] {
            title_spoken->wait();
            if (post && after_title) post(after_title);
        }).detach();
        call(deps_.focus_editor);
    } else {
        // The editor's text is the program's master copy: entering the
        // interactive mode hands it to the interpreter. That step reports
        // its own errors; the mode is entered all the same.
        try {
            call(deps_.sync_program_from_editor);
        } catch (...) {
        }
        // Checked after the sync and before the mode is spoken, so a pending input is dropped
        // before the prompt is prepared.
        if (ask(deps_.inline_input_active)) call(deps_.abort_pending_input);
        call(deps_.speak, _("Interactive mode."));
        if (deps_.post_to_gui && deps_.prepare_gui_for_conversational_input)
            deps_.post_to_gui(deps_.prepare_gui_for_conversational_input);
    }
    call(deps_.update_menu_state);
}

bool ModeController::refused_in_virtual_screen() {
    if (!ask(deps_.virtual_screen_active)) return false;
    call(deps_.play_invalid_key_sound);
    return true;
}

void ModeController::run_dialog_of_the_start_screen(const std::function<void()>& run) {
    call(run);
    // Set only once the dialog has returned: with a start action other than the command line,
    // start-up leaves this event unset, and the command loop waits for it.
    if (deps_.startup_done_event) deps_.startup_done_event->set();
}

void ModeController::on_toggle_window() {
    if (refused_in_virtual_screen()) return;
    // Any value other than MODE_EDITOR leads to the editor, so the toggle cannot get stuck on an
    // unexpected mode.
    on_set_active_mode(ask(deps_.get_active_mode) == MODE_EDITOR ? MODE_CONVERSATIONAL : MODE_EDITOR);
}

void ModeController::on_activate(bool active) {
    // Losing activation needs no work, and a running program keeps the focus where it is.
    if (!active || ask(deps_.interpreter_is_running) || !deps_.post_to_gui) return;
    auto focus = ask(deps_.get_active_mode) == MODE_EDITOR ? deps_.focus_editor : deps_.focus_input_field;
    if (focus) deps_.post_to_gui(focus);
}

void ModeController::_announce_current_mode() {
    call(deps_.speak, ask(deps_.get_active_mode) == MODE_CONVERSATIONAL ? _("Interactive mode") : _("Editor mode"));
}

// The order of the tests sets the priority. Editor mode wins even while a program runs; a pending
// input counts only during a run; line editing is considered only when nothing runs. For example,
// interactive mode with a running program and no pending input gives "Program is running",
// whatever line_edit_mode says.
void ModeController::_announce_state_after_dialog() {
    const bool program_runs = ask(deps_.interpreter_running);
    std::string text;
    std::function<void()> focus = deps_.focus_input_field;
    if (ask(deps_.get_active_mode) == MODE_EDITOR) {
        text = _("Editor mode");
        focus = deps_.focus_editor;
    } else if (program_runs && ask(deps_.inline_input_active)) {
        text = _("Input mode");
    } else if (program_runs) {
        text = _("Program is running");
    } else if (ask(deps_.line_edit_mode)) {
        text = _("Line editing mode");
    } else {
        text = _("Interactive mode");
    }
    call(deps_.speak, text);
    if (deps_.post_to_gui && focus) deps_.post_to_gui(focus);
}

void ModeController::on_show_app_menu() {
    if (refused_in_virtual_screen()) return;
    run_dialog_of_the_start_screen(deps_.run_application_menu);
    if (ask(deps_.take_startup_dialog_closed_for_update)) {
        // The update offer takes the place of the state announcement.
        auto pending = ask(deps_.take_pending_update_args);
        if (pending && deps_.post_to_gui && deps_.show_new_version_dialog)
            deps_.post_to_gui([offer = deps_.show_new_version_dialog, update = *pending] { offer(update); });
        // Leaves with or without a pending offer, so the state is not spoken in either case.
        return;
    }
    _announce_state_after_dialog();
}

void ModeController::on_open_help_voiced() {
    if (refused_in_virtual_screen()) return;
    run_dialog_of_the_start_screen(deps_.run_help_browser);
    _announce_state_after_dialog();
}

void ModeController::on_open_help() {
    const std::filesystem::path page = _html_help_path(lang::get_language());
    if (is_page(page)) {
        call(deps_.open_in_default_program, page);
        return;
    }
    call(deps_.show_error_dialog, _f("Help file not found: %s", page.string()), std::string("Help"));
}

void ModeController::on_about() {
    auto spoken = make_event();
    deps_.tts_queue->put(msg::SPEAK_BLOCKING{_about_spoken_text(), kNeutralPitchPeriod, spoken});
    // The wait has a limit, so the box still opens when the speech takes longer than
    // about_speech_wait or never finishes.
    spoken->wait_for(deps_.about_speech_wait);
    call(deps_.show_about_box, _about_box_text(), _about_title());
}

}  // namespace vontra
