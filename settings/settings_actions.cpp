// The settings dialog's buttons, the profiles and the notice bar.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "dialogs/accessible_dir_dialog.h"
#include "dialogs/title_announcement.h"
#include "lang/lang.h"
#include "settings/settings_dialog.h"

namespace vontra {

namespace {

// How long a notice stays in the bar before it is dismissed.
constexpr std::chrono::milliseconds kNoticeShown{3000};

// Selects the entry whose key is `key`. The choice must list its entries in the order of `keys`,
// because the position in one is used as the index in the other. An unknown key leaves the
// selection as it was.
void select_key(wxChoice* choice, const std::vector<std::string>& keys, const std::string& key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found != keys.end()) choice->SetSelection(static_cast<int>(found - keys.begin()));
}

}  // namespace

// Takes the values straight from the controls, so the user hears settings that have not been
// applied yet. The speaking is left to the parent window; under a parent that is not a
// SettingsDialogParent the button does nothing.
void SettingsDialog::on_test_voice(wxCommandEvent&) {
    VoiceSettings test_settings;
    // Empty when none is selected: the voice in use speaks.
    test_settings.voice_name = choice_voices->GetStringSelection().utf8_string();
    test_settings.voice_pitch = slider_pitch->GetValue();
    test_settings.voice_rate = slider_rate->GetValue();
    test_settings.voice_volume = slider_voice_volume->GetValue();
    if (auto* parent = dynamic_cast<SettingsDialogParent*>(GetParent()))
        parent->test_voice(test_settings, _("This is the test of voice settings."));
}

void SettingsDialog::on_select_folder(wxCommandEvent&) {
    auto* parent = dynamic_cast<SettingsDialogParent*>(GetParent());
    const std::string title = _("Select programs folder");
    int answer = wxID_CANCEL;
    std::string path;
    {
        // The block destroys the picker before focus returns to this dialog, which is why the
        // answer and the path are kept in variables outside it.
        AccessibleDirDialog picker(this, title, txt_programs_folder->GetValue().utf8_string(), tts_queue,
                                   tts_interrupt_event, parent ? parent->dialog_sound_queue() : nullptr);
        // Declared after the picker so that it is destroyed first: its last callback holds a
        // reference to the picker. Without a speech queue it stays empty and the picker opens
        // without this announcement.
        std::optional<TitleThenFirstItem> opening;
        if (tts_queue)
            opening.emplace(
                *tts_queue, title,
                [](std::function<void()> work) {
                    // CallAfter hands the work to the main thread's event loop, which keeps
                    // running while the dialog is modal, so the list is touched only from there.
                    if (wxTheApp) wxTheApp->CallAfter(std::move(work));
                },
                [&picker] { picker.announce_and_select_first_item(); });
        answer = picker.ShowModal();
        // Closed as soon as the modal loop ends, while the picker still exists.
        if (opening) opening->close();
        path = picker.get_path();
    }
    if (answer == wxID_OK) {
        // Without a change event: the description below says it whole.
        txt_programs_folder->ChangeValue(wxString::FromUTF8(path));
        // Focus moves silently because the next line speaks the field itself; an ordinary focus
        // announcement would be heard on top of it.
        focus_silently(txt_programs_folder);
        _speak(_describe_control(txt_programs_folder));
    } else {
        focus_silently(btn_select_folder);
        _speak(_("Cancelled"));
    }
}

void SettingsDialog::_on_profiles_selection_changed(wxCommandEvent& event) {
    // Lets the event go on to other handlers and the default processing.
    event.Skip();
    _speak(list_profiles->GetStringSelection().utf8_string());
}

void SettingsDialog::_on_activate_profile(wxCommandEvent&) {
    const int row = list_profiles->GetSelection();
    // Guards the index used below. profile_labels is read with the same row, so it must run
    // parallel to profile_keys.
    if (row == wxNOT_FOUND || static_cast<size_t>(row) >= profile_keys.size()) return;
    _apply_profile(profile_keys[row]);
    _show_toast(_f("%s set.", profile_labels[row]));
}

// Fills in the controls that belong to a profile. "programmer" and "game" set the same five
// controls, to different values, and leave voice, sounds and updates as the user has them;
// "default" goes further and resets those too. An unknown key changes nothing.
void SettingsDialog::_apply_profile(const std::string& profile_key) {
    // The setters raise no change events: the notice is all that is said.
    if (profile_key == "programmer") {
        select_key(choice_startup, startup_keys, "conversational");
        cb_run_after_open_from_catalog->SetValue(false);
        cb_suppress_load_errors_after_loading->SetValue(false);
        cb_announce_running_on_start->SetValue(true);
        select_key(choice_after_run, after_run_keys, "conversational");
    } else if (profile_key == "game") {
        select_key(choice_startup, startup_keys, "catalog");
        cb_run_after_open_from_catalog->SetValue(true);
        cb_suppress_load_errors_after_loading->SetValue(true);
        cb_announce_running_on_start->SetValue(false);
        select_key(choice_after_run, after_run_keys, "startup_screen");
    } else if (profile_key == "default") {
        // Unlike the other two, this branch does not depend on which profile was chosen before for
        // the controls it sets, so each control that another profile changes has to be set here as
        // well.
        cb_check_updates_on_start->SetValue(true);
        cb_collect_analytics->SetValue(true);
        select_key(choice_startup, startup_keys, "conversational");
        select_key(choice_update_channel, update_channel_keys, "stable");
        cb_voice_enabled->SetValue(true);
        slider_pitch->SetValue(10);
        slider_rate->SetValue(10);
        slider_voice_volume->SetValue(100);
        cb_sounds_enabled->SetValue(true);
        slider_sound_volume->SetValue(100);
        cb_run_after_open_from_catalog->SetValue(false);
        cb_suppress_load_errors_after_loading->SetValue(false);
        cb_announce_running_on_start->SetValue(true);
        select_key(choice_after_run, after_run_keys, "startup_screen");
        cb_set_conversational_after_run->SetValue(true);
    }
}

void SettingsDialog::_show_toast(const std::string& text) {
    // Spoken as well as shown, so the notice also reaches a user who does not see the bar.
    _speak(text);
    info_bar->ShowMessage(wxString::FromUTF8(text), wxICON_INFORMATION);
    // The callback uses this dialog later, so it must not run once the dialog is gone.
    later_.call_later(kNoticeShown, [this] { _dismiss_info_bar(); });
}

void SettingsDialog::_dismiss_info_bar() {
    // The bar may already be closed when the delay ends, for instance by its own close button.
    if (info_bar->IsShown()) info_bar->Dismiss();
}

}  // namespace vontra
