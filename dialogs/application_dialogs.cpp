#include "dialogs/application_dialogs.h"

#include <utility>

namespace vontra {

ApplicationDialogs::ApplicationDialogs(Dependencies deps) : deps_(std::move(deps)) {}

// The spoken application menu and help browser replace these.
void ApplicationDialogs::_run_application_menu_dialog() {}
void ApplicationDialogs::_run_help_topics_dialog() {}

}  // namespace vontra
