// The seven pages of the settings dialog, in category order.
#include <wx/panel.h>

#include "lang/lang.h"
#include "settings/settings_dialog.h"

namespace vontra {

void SettingsDialog::_create_general_panel() { add_page(new_page(), _("General")); }
void SettingsDialog::_create_voice_panel() { add_page(new_page(), _("Voice")); }
void SettingsDialog::_create_sounds_panel() { add_page(new_page(), _("Sounds")); }
void SettingsDialog::_create_storage_panel() { add_page(new_page(), _("Storage")); }
void SettingsDialog::_create_printing_panel() { add_page(new_page(), _("Printing")); }
void SettingsDialog::_create_program_start_panel() { add_page(new_page(), _("Program start")); }
void SettingsDialog::_create_profile_panel() { add_page(new_page(), _("Profile")); }

}  // namespace vontra
