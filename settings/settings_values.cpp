// The settings dialog's values: the controls filled from its copy of the
// settings, and written back into it on OK, key by key in page order.
// settings.json may have been edited by hand: a value of another type
// reads as the dialog's default, and a slider value is clamped to the
// slider's range.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "dialogs/accessible_message_dialog.h"
#include "dialogs/spoken_error_box.h"
#include "lang/lang.h"
#include "settings/settings_dialog.h"

namespace vontra {

namespace {

using Json = SettingsDialog::Json;

// Index of the Storage page in both category_list and book: General 0, Voice 1, Sounds 2, Storage
// 3. It must change with the page order.
constexpr int kStoragePage = 3;
constexpr std::chrono::milliseconds kLanguageNoticeWait{1500};

// No conversion is tried: 1 or "true" under the key gives the fallback, as a missing key does.
bool bool_of(const Json& s, const char* key, bool fallback) {
    auto it = s.find(key);
    return it != s.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string string_of(const Json& s, const char* key, const std::string& fallback) {
    auto it = s.find(key);
    return it != s.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void set_slider(wxSlider* slider, const Json& s, const char* key, int fallback) {
    int value = fallback;
    if (auto it = s.find(key); it != s.end() && it->is_number()) {
        // Read as double and clamped before the cast, because converting a double outside int's
        // range is undefined. On a 0 to 100 slider 250 becomes 100, and 7.9 is cut to 7.
        const double stored = it->get<double>();
        value = static_cast<int>(std::clamp(stored, double(slider->GetMin()), double(slider->GetMax())));
    }
    slider->SetValue(value);
}

// The entry of `value` in `keys`; entry 0 for any other value.
void select_by_value(wxChoice* choice, const std::vector<std::string>& keys, const std::string& value) {
    const auto found = std::find(keys.begin(), keys.end(), value);
    choice->SetSelection(found == keys.end() ? 0 : static_cast<int>(found - keys.begin()));
}

// The stored value of the selected entry; the key is left alone without one.
void store_choice(Json& s, const char* key, wxChoice* choice, const std::vector<std::string>& keys) {
    const int at = choice->GetSelection();
    // The key is stored, not the visible label, so the settings do not depend on the interface
    // language.
    if (at >= 0 && static_cast<size_t>(at) < keys.size()) s[key] = keys[at];
}

}  // namespace

// Needs the controls of the pages to exist already. A default applied here is more than display,
// because on_ok writes the controls back: a missing voice_rate, for example, is stored as 10 after
// an untouched OK.
void SettingsDialog::load_initial_settings() {
    const Json& s = settings;
    cb_check_updates_on_start->SetValue(bool_of(s, "check_updates_on_start", true));
    cb_collect_analytics->SetValue(bool_of(s, "collect_analytics", true));
    // A language this dialog does not offer stays unselected, so that OK
    // keeps it rather than changing the user's language unasked.
    {
        // The fallback must equal the one in _store_language. With no stored language both say
        // "cs", so an untouched OK counts as no change and shows no notice.
        const std::string code = string_of(s, "language", "cs");
        const auto found = std::find(language_options.begin(), language_options.end(), code);
        if (found != language_options.end())
            choice_language->SetSelection(static_cast<int>(found - language_options.begin()));
    }
    // Two fallbacks apply: a missing key selects "conversational", while an unknown string selects
    // entry 0.
    select_by_value(choice_startup, startup_keys, string_of(s, "startupaction", "conversational"));
    select_by_value(choice_update_channel, update_channel_keys, string_of(s, "update_channel", "stable"));
    cb_voice_enabled->SetValue(bool_of(s, "voice_enabled", true));
    {
        const std::string voice = string_of(s, "voice_name", "");
        const int at = voice.empty() ? wxNOT_FOUND : choice_voices->FindString(wxString::FromUTF8(voice), true);
        if (at != wxNOT_FOUND) choice_voices->SetSelection(at);
    }
    set_slider(slider_pitch, s, "voice_pitch", 10);
    set_slider(slider_rate, s, "voice_rate", 10);
    set_slider(slider_voice_volume, s, "voice_volume", 100);
    cb_sounds_enabled->SetValue(bool_of(s, "sounds_enabled", true));
    set_slider(slider_sound_volume, s, "sound_volume", 100);
    // ChangeValue: a change event would speak the path before the title.
    txt_programs_folder->ChangeValue(wxString::FromUTF8(string_of(s, "programs_folder", "")));
    {
        const std::string stored = string_of(s, "printer_name", "");
        auto index_of = [&](const std::string& name) {
            const auto found = std::find(printer_names.begin(), printer_names.end(), name);
            return found == printer_names.end() ? -1 : static_cast<int>(found - printer_names.begin());
        };
        // The stored printer comes first, then the system default, then entry 0. With "A" and "B"
        // listed, default "B" and a stored "X", index_of gives -1 and then 1. OK then saves "B"
        // over "X", unlike a language or voice that is not found.
        int at = stored.empty() ? -1 : index_of(stored);
        if (at < 0 && !_default_printer_name.empty()) at = index_of(_default_printer_name);
        if (at < 0 && !printer_names.empty()) at = 0;
        if (at >= 0) choice_printer->SetSelection(at);
    }
    cb_run_after_open_from_catalog->SetValue(bool_of(s, "run_after_open_from_catalog", false));
    cb_suppress_load_errors_after_loading->SetValue(bool_of(s, "suppress_load_errors_after_loading", false));
    cb_announce_running_on_start->SetValue(bool_of(s, "announce_running_on_start", true));
    {
        // after_run_action decides whenever it is present and not null; a value of another type
        // goes on as an empty string instead of trying the flags. Otherwise quit_after_run is
        // asked first, so with both flags true the result is "close".
        std::string after_run;
        if (auto it = s.find("after_run_action"); it != s.end() && !it->is_null())
            after_run = it->is_string() ? it->get<std::string>() : std::string();
        else if (bool_of(s, "quit_after_run", false))
            after_run = "close";
        else if (bool_of(s, "set_conversational_after_run", true))
            after_run = "conversational";
        else
            after_run = "startup_screen";
        select_by_value(choice_after_run, after_run_keys, after_run);
    }
    cb_set_conversational_after_run->SetValue(bool_of(s, "set_conversational_after_run", true));
}

// Runs before on_ok stores anything. It creates the folder, with missing parents, as part of the
// test, and on refusal leads the user to the field and returns false.
bool SettingsDialog::programs_folder_accepted() {
    const std::string folder = txt_programs_folder->GetValue().utf8_string();
    std::string refusal;
    // Text of spaces and tabs alone counts as empty; other text is used untrimmed.
    if (folder.find_first_not_of(" \t") == std::string::npos) {
        refusal = _("The folder with saved programs must not be empty");
    } else {
        std::error_code ec;
        const std::filesystem::path path(folder);
        // The error_code overloads report failure without throwing out of the event handler. An
        // existing directory is not an error.
        std::filesystem::create_directories(path, ec);
        // is_directory writes to `ec` too, so `ec` is tested again: a real failure keeps its own
        // message, and not_a_directory is set when the path turns out to be something else, such
        // as a file.
        if (!ec && !std::filesystem::is_directory(path, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) refusal = _f("The folder with saved programs cannot be created: %s", ec.message());
    }
    if (refusal.empty()) return true;
    // Neither call sends a change event, so the list and the book are each moved explicitly. The
    // page has to be showing before SetFocus can reach the field.
    category_list->SetSelection(kStoragePage);
    book->ChangeSelection(kStoragePage);
    show_accessible_error(this, refusal);
    txt_programs_folder->SetFocus();
    return false;
}

void SettingsDialog::_store_language() {
    const int at = choice_language->GetSelection();
    if (at < 0 || static_cast<size_t>(at) >= language_options.size()) return;
    const std::string& code = language_options[at];
    if (code == string_of(settings, "language", "cs")) return;
    settings["language"] = code;
    const std::string message = _("Language changed. Changes will take effect after restarting the application.");
    const std::string title = _("Information");
    // The text is announced before the box opens; ShowModal then blocks, and on_ok stores the
    // remaining keys after the user closes the box.
    if (tts_queue)
        announce_and_wait(*tts_queue, title + ": " + message + " " + _("Press Enter."), kLanguageNoticeWait,
                          *spoken_box_clock());
    else
        _speak(message);
    AccessibleMessageDialog box(this, message, title, wxOK | wxICON_INFORMATION);
    box.ShowModal();
}

// Works on the dialog's copy in `settings`. The folder test comes first, so a refusal leaves every
// key untouched and the dialog open.
void SettingsDialog::on_ok(wxCommandEvent&) {
    if (!programs_folder_accepted()) return;
    Json& s = settings;
    s["check_updates_on_start"] = cb_check_updates_on_start->GetValue();
    s["collect_analytics"] = cb_collect_analytics->GetValue();
    _store_language();
    store_choice(s, "startupaction", choice_startup, startup_keys);
    store_choice(s, "update_channel", choice_update_channel, update_channel_keys);
    s["voice_enabled"] = cb_voice_enabled->GetValue();
    // No voice selected (none listed yet, or the stored one gone): the
    // stored voice stays.
    if (choice_voices->GetSelection() != wxNOT_FOUND)
        s["voice_name"] = choice_voices->GetStringSelection().utf8_string();
    s["voice_pitch"] = slider_pitch->GetValue();
    s["voice_rate"] = slider_rate->GetValue();
    s["voice_volume"] = slider_voice_volume->GetValue();
    s["sounds_enabled"] = cb_sounds_enabled->GetValue();
    s["sound_volume"] = slider_sound_volume->GetValue();
    s["programs_folder"] = txt_programs_folder->GetValue().utf8_string();
    if (const int at = choice_printer->GetSelection(); at >= 0 && static_cast<size_t>(at) < printer_names.size())
        s["printer_name"] = printer_names[at];
    s["run_after_open_from_catalog"] = cb_run_after_open_from_catalog->GetValue();
    s["suppress_load_errors_after_loading"] = cb_suppress_load_errors_after_loading->GetValue();
    s["announce_running_on_start"] = cb_announce_running_on_start->GetValue();
    store_choice(s, "after_run_action", choice_after_run, after_run_keys);
    s["set_conversational_after_run"] = cb_set_conversational_after_run->GetValue();
    // EndModal is valid only in a dialog shown with ShowModal. It comes last because the language
    // box uses this dialog as its parent.
    if (IsModal()) EndModal(wxID_OK);
}

}  // namespace vontra
