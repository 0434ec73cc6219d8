// The settings dialog's buttons and the profile list.
#include "settings/settings_dialog.h"

namespace vontra {

void SettingsDialog::on_test_voice(wxCommandEvent&) {}
void SettingsDialog::on_select_folder(wxCommandEvent&) {}
void SettingsDialog::_on_profiles_selection_changed(wxCommandEvent& event) { event.Skip(); }
void SettingsDialog::_on_activate_profile(wxCommandEvent&) {}

}  // namespace vontra
