/*
 * Shows the catalog dialog modally and then takes one follow-up path, tested in a fixed order: a
 * dialog closed for an update, an abort that closes the window, a chosen record that starts a
 * download, and otherwise a return to conversational mode. A completed download comes back through
 * the open_downloaded callback and goes on to the loaders. The start-screen pointers in the
 * dependencies refer to state held by the owner, which is both read and changed here.
 */
#include "catalog/catalog_controller.h"

#include <utility>

#include "catalog/program_database_dialog.h"
#include "lang/lang.h"
#include "platform/server_address.h"

namespace vontra {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

// The argument has been moved from once deps_ is built, so the other members read deps_ instead.
// The callback reaches loaders_ through this; loaders_ is declared before downloads_ and is
// therefore destroyed after it.
CatalogController::CatalogController(Dependencies deps)
    : deps_(std::move(deps)),
      loaders_(deps_.loaders),
      downloads_({.post_to_gui = deps_.post_to_gui,
                  .send_analytics = deps_.send_analytics,
                  .show_error_dialog = deps_.show_error_dialog,
                  .reset_to_conversational_mode = deps_.reset_to_conversational_mode,
                  .open_downloaded = [this](ProgramLoader loader, const std::filesystem::path& file) {
                      loaders_.open_downloaded(loader, file);
                  }}) {}

CatalogController::~CatalogController() = default;

void CatalogController::on_open_program_database() {
    int code = wxID_CANCEL;
    std::optional<CatalogRecord> chosen;
    bool closed_for_update = false;
    std::optional<std::pair<std::string, std::string>> pending;
    {
        ProgramDatabaseDialog dialog(deps_.parent, _("Program catalog"), server::interpreter_url("catalog.json"),
                                     deps_.tts_queue, deps_.tts_interrupt_event, deps_.sound_queue);
        // Published only while ShowModal runs, and cleared before the dialog leaves its scope, so
        // the pointer is not left dangling.
        if (deps_.startup_modal_dlg) *deps_.startup_modal_dlg = &dialog;
        code = dialog.ShowModal();
        if (deps_.startup_modal_dlg) *deps_.startup_modal_dlg = nullptr;
        if (deps_.startup_done_event) deps_.startup_done_event->set();
        // The flag and the arguments are consumed here, so opening the catalog later does not
        // repeat the same update.
        if (deps_.startup_dialog_closed_for_update && *deps_.startup_dialog_closed_for_update) {
            *deps_.startup_dialog_closed_for_update = false;
            closed_for_update = true;
            if (deps_.pending_update_args) pending = std::exchange(*deps_.pending_update_args, std::nullopt);
            dialog.Hide();
        }
        chosen = dialog.selected_record;
    }  // the dialog is destroyed on every path
    if (closed_for_update) {
        if (pending && deps_.post_to_gui && deps_.show_new_version_dialog) {
            deps_.post_to_gui([show = deps_.show_new_version_dialog, pending] { show(pending->first, pending->second); });
        }
        return;
    }
    if (code == wxID_ABORT) {
        if (deps_.close_window) deps_.close_window();
        return;
    }
    // OK without a selected record falls through to the reset below.
    if (code == wxID_OK && chosen) {
        const std::string url = trimmed(text_form(chosen->url));
        if (!url.empty()) {
            _download_and_open_from_url(url);
        } else if (deps_.notify) {
            deps_.notify(_("ERROR: Record has no URL."), deps_.reset_to_conversational_mode);
        }
        return;
    }
    if (deps_.post_to_gui && deps_.reset_to_conversational_mode)
        deps_.post_to_gui([reset = deps_.reset_to_conversational_mode] { reset(); });
}

void CatalogController::_download_and_open_from_url(const std::string& file_url) { downloads_.start(file_url); }

}  // namespace vontra
