/*
 * Builds each dialog on the stack with the window's queues and blocks in ShowModal() until it
 * closes.
 */
#include "dialogs/application_dialogs.h"

#include <utility>

#include "dialogs/application_menu_dialog.h"
#include "dialogs/help_topics_dialog.h"

namespace vontra {

ApplicationDialogs::ApplicationDialogs(Dependencies deps) : deps_(std::move(deps)) {}

void ApplicationDialogs::_run_application_menu_dialog() {
    ApplicationMenuDialog menu(deps_.parent, deps_.tts_queue, deps_.sound_queue);
    if (deps_.set_startup_modal_dlg) deps_.set_startup_modal_dlg(&menu);
    menu.ShowModal();
    // The window holds a pointer to a local object, so it is cleared before `menu` is destroyed on
    // return.
    if (deps_.set_startup_modal_dlg) deps_.set_startup_modal_dlg(nullptr);
}

void ApplicationDialogs::_run_help_topics_dialog() {
    HelpTopicsDialog help(deps_.parent, deps_.tts_queue, deps_.sound_queue, deps_.tts_interrupt_event);
    help.ShowModal();
}

}  // namespace vontra
