// The seven pages of the settings dialog, in category order, each with its
// controls in page order.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "lang/lang.h"
#include "platform/printers.h"
#include "settings/settings_dialog.h"

namespace vontra {

namespace {

// FromUTF8 names the encoding explicitly. The implicit wxString conversion from std::string goes
// through the current locale, which could garble names such as "Čeština".
wxString wx_text(const std::string& text) { return wxString::FromUTF8(text); }

// Entries keep the order of `texts`, so entry i of a control is texts[i]. The loading and storing
// code depends on that when it uses a selection as an index.
wxArrayString entries_of(const std::vector<std::string>& texts) {
    wxArrayString entries;
    for (const std::string& text : texts) entries.Add(wx_text(text));
    return entries;
}

// Callers mark each literal with N_ and the lookup by _ happens here, so the labels take the
// language in force when the page is built.
std::vector<std::string> translated(std::initializer_list<const char*> ids) {
    std::vector<std::string> out;
    for (const char* id : ids) out.push_back(_(id));
    return out;
}

// A caption above the control it names.
void add_caption(wxWindow* parent, wxSizer* sizer, const std::string& text) {
    sizer->Add(new wxStaticText(parent, wxID_ANY, wx_text(text)), 0, wxLEFT | wxTOP, 5);
}

}  // namespace

// The parent window owns the box and the sizer just places it, so the returned pointer must not be
// deleted. The box starts unchecked; load_initial_settings gives it its value.
wxCheckBox* SettingsDialog::add_check_box(wxWindow* parent, wxSizer* sizer, const std::string& text) {
    auto* box = new wxCheckBox(parent, wxID_ANY, wx_text(text));
    sizer->Add(box, 0, wxALL, 5);
    _register_a11y(box);
    return box;
}

// `value` is a starting position until load_initial_settings runs. `maximum` does more than size
// the slider: set_slider clamps stored settings to this range, so lowering it also cuts values
// already saved.
wxSlider* SettingsDialog::add_slider_box(wxWindow* page, wxSizer* sizer, const std::string& caption, int value,
                                         int maximum) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, wx_text(caption));
    // The slider is a child of the static box, not of the page: wxWidgets expects controls laid
    // out in a wxStaticBoxSizer to have its box as parent.
    auto* slider = new wxSlider(box->GetStaticBox(), wxID_ANY, value, 0, maximum);
    box->Add(slider, 1, wxEXPAND | wxALL, 5);
    sizer->Add(box, 0, wxEXPAND | wxALL, 5);
    _register_a11y(slider);
    return slider;
}

void SettingsDialog::_create_general_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    cb_check_updates_on_start = add_check_box(page, sizer, _("Check updates after startup"));
    // Each language is named in itself and bypasses _(), so this list reads the same in every
    // interface language. Its order must match language_options, because load_initial_settings and
    // _store_language use the selection as an index there.
    language_labels = {"Čeština", "English", "Slovenčina"};
    add_caption(page, sizer, _("Application language"));
    choice_language = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(language_labels));
    sizer->Add(choice_language, 0, wxEXPAND | wxALL, 5);
    // A choice has no text of its own, so the caption's wording is passed as its name.
    _register_a11y(choice_language, _("Application language"));
    // Parallel to startup_keys: store_choice saves the key at the selected index, so a label added
    // or moved here needs the same change there.
    startup_labels = translated({N_("Interactive mode"), N_("Main menu"), N_("Program catalog")});
    add_caption(page, sizer, _("Startup action"));
    choice_startup = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(startup_labels));
    sizer->Add(choice_startup, 0, wxEXPAND | wxALL, 5);
    _register_a11y(choice_startup, _("Startup action"));
    // Same pairing with update_channel_keys, entry by entry.
    update_channel_labels =
        translated({N_("Stable versions only"), N_("Stable and beta versions (for testers)")});
    add_caption(page, sizer, _("Update channel"));
    choice_update_channel =
        new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(update_channel_labels));
    sizer->Add(choice_update_channel, 0, wxEXPAND | wxALL, 5);
    _register_a11y(choice_update_channel, _("Update channel"));
    cb_collect_analytics = add_check_box(page, sizer, _("Collect anonymous usage statistics"));
    add_page(page, _("General"));
}

void SettingsDialog::_create_voice_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    cb_voice_enabled = add_check_box(page, sizer, _("Enable TTS"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, wx_text(_("Voice:"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // This choice is stored by its text, not by index: on_ok saves the selected string as
    // voice_name and load_initial_settings looks it up with FindString. The entries must therefore
    // stay the bare voice names, without translation or additions.
    choice_voices = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(available_voices));
    row->Add(choice_voices, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    _register_a11y(choice_voices, _("Voice"));
    // 10 is the middle of 0 to 20 and equals kDefaultVoicePitch, where the setting adds no shift
    // to the pitch.
    slider_pitch = add_slider_box(page, sizer, _("Voice pitch"), 10, 20);
    slider_rate = add_slider_box(page, sizer, _("Voice rate"), 10, 20);
    slider_voice_volume = add_slider_box(page, sizer, _("Voice volume"), 100, 100);
    btn_test_voice = new wxButton(page, wxID_ANY, wx_text(_("Voice test")));
    sizer->Add(btn_test_voice, 0, wxALIGN_RIGHT | wxALL, 10);
    _register_a11y(btn_test_voice);
    btn_test_voice->Bind(wxEVT_BUTTON, &SettingsDialog::on_test_voice, this);
    add_page(page, _("Voice"));
}

void SettingsDialog::_create_sounds_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    cb_sounds_enabled = add_check_box(page, sizer, _("Enable sounds"));
    slider_sound_volume = add_slider_box(page, sizer, _("Sounds volume"), 100, 100);
    add_page(page, _("Sounds"));
}

// The folder field is free text and no check is attached here; programs_folder_accepted tests it
// when OK is pressed. That method finds this page by kStoragePage, so the page must stay fourth.
void SettingsDialog::_create_storage_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    add_caption(page, sizer, _("Folder with saved programs"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    txt_programs_folder = new wxTextCtrl(page, wxID_ANY);
    row->Add(txt_programs_folder, 1, wxEXPAND | wxRIGHT, 5);
    _register_a11y(txt_programs_folder, _("Folder with saved programs"));
    btn_select_folder = new wxButton(page, wxID_ANY, wx_text(_("Select folder...")));
    row->Add(btn_select_folder, 0);
    _register_a11y(btn_select_folder);
    btn_select_folder->Bind(wxEVT_BUTTON, &SettingsDialog::on_select_folder, this);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    add_page(page, _("Storage"));
}

void SettingsDialog::_create_printing_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    add_caption(page, sizer, _("Printer:"));
    // printer_names holds the bare names and `entries` the texts shown, in equal order. Loading
    // and storing index printer_names, so neither list may be sorted or filtered alone.
    printer_names = get_available_printer_names();
    _default_printer_name = get_default_printer_name();
    std::vector<std::string> entries;
    // With printers "A" and "B" and default "B", the second entry reads "B (default system
    // printer)" while printer_names[1] stays "B", which is what on_ok saves. An empty default name
    // marks no entry.
    for (const std::string& name : printer_names)
        entries.push_back(!_default_printer_name.empty() && name == _default_printer_name
                              ? _f("%s (default system printer)", name)
                              : name);
    choice_printer = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(entries));
    sizer->Add(choice_printer, 0, wxEXPAND | wxALL, 5);
    _register_a11y(choice_printer, _("Printer"));
    add_page(page, _("Printing"));
}

void SettingsDialog::_create_program_start_panel() {
    wxPanel* page = new_page();
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, wx_text(_("Program start")));
    wxWindow* inside = box->GetStaticBox();
    cb_run_after_open_from_catalog = add_check_box(inside, box, _("Run program after opening from catalog"));
    cb_suppress_load_errors_after_loading =
        add_check_box(inside, box, _("Suppress error messages after loading program from catalog"));
    cb_announce_running_on_start = add_check_box(inside, box, _("Announce \"Running\" when starting a program"));
    add_caption(inside, box, _("After program ends:"));
    // Parallel to after_run_keys: the selected index picks the key that on_ok stores as
    // after_run_action.
    after_run_labels =
        translated({N_("Go to startup screen"), N_("Switch to Conversational mode"), N_("Close application")});
    choice_after_run = new wxChoice(inside, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(after_run_labels));
    choice_after_run->SetSelection(0);
    box->Add(choice_after_run, 0, wxALL, 5);
    _register_a11y(choice_after_run, _("After program ends"));
    cb_set_conversational_after_run =
        add_check_box(inside, box, _("Switch to Conversational mode when program ends or is interrupted"));
    cb_set_conversational_after_run->SetValue(true);
    page->GetSizer()->Add(box, 0, wxEXPAND | wxALL, 5);
    add_page(page, _("Program start"));
}

void SettingsDialog::_create_profile_panel() {
    wxPanel* page = new_page();
    wxSizer* sizer = page->GetSizer();
    // Built by hand rather than with add_caption, which returns nothing: the pointer is needed for
    // mnemonics_ below.
    auto* caption = new wxStaticText(page, wxID_ANY, wx_text(_("&Profiles:")));
    sizer->Add(caption, 0, wxLEFT | wxTOP, 5);
    profile_labels = translated({N_("Programmer profile"), N_("Game profile"), N_("Default profile")});
    list_profiles =
        new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries_of(profile_labels), wxLB_SINGLE);
    // One profile is selected from the start. This page has no part in load_initial_settings or
    // on_ok; it works through its two handlers.
    list_profiles->SetSelection(0);
    sizer->Add(list_profiles, 1, wxEXPAND | wxALL, 5);
    _register_a11y(list_profiles, _("Profiles"));
    // A static text cannot take focus, so this pair records which control the "&P" in the caption
    // stands for.
    mnemonics_.emplace_back(caption, list_profiles);
    list_profiles->Bind(wxEVT_LISTBOX, &SettingsDialog::_on_profiles_selection_changed, this);
    btn_activate_profile = new wxButton(page, wxID_ANY, wx_text(_("Activate selected profile")));
    sizer->Add(btn_activate_profile, 0, wxALL, 5);
    _register_a11y(btn_activate_profile);
    btn_activate_profile->Bind(wxEVT_BUTTON, &SettingsDialog::_on_activate_profile, this);
    add_page(page, _("Profile"));
}

}  // namespace vontra
