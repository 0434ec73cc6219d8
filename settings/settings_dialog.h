// The settings dialog: the one modal dialog in which the user edits the
// persistent settings of the main window. Left the list of the seven
// categories, right the page of the selected one, below them a notice bar,
// at the bottom right OK and Cancel. It edits a copy of the settings;
// nothing reaches the window unless it ends with wxID_OK, and the opener
// then takes get_settings().
//
//     SettingsDialog dialog(frame, settings.snapshot(), frame->available_voices(),
//                           tts_queue, tts_interrupt_event);
//     // "Settings" as SPEAK_BLOCKING; once spoken (a waiter thread, then a
//     // queued call): dialog.announce_and_select_first_item();
//     if (dialog.ShowModal() == wxID_OK) settings.replace(dialog.get_settings());
//
// Every control that takes the focus says its label and value (once the
// first announcement has been made: until then the title is heard whole),
// and says its new value alone when it changes. Moving in the category list
// shows and names each page; Enter there jumps into the page; Ctrl alone
// cuts the speech. The dialog speaks through its parent when the parent is
// a SettingsDialogParent, and is silent otherwise. GUI thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/dialog.h>

#include "console/delayed_calls.h"
#include "core/messages.h"
#include "core/sync.h"
#include "speech/speech_calls.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxInfoBarGeneric;
class wxListBox;
class wxPanel;
class wxSimplebook;
class wxSlider;
class wxStaticText;
class wxSizer;
class wxTextCtrl;

namespace vontra {

// What the dialog uses of the window it is opened on (the main window).
class SettingsDialogParent {
public:
    virtual ~SettingsDialogParent() = default;
    // Cuts what is sounding and speaks `text` at once.
    virtual void speak(const std::string& text) = 0;
    // Speaks one sentence with unsaved voice settings.
    virtual void test_voice(const VoiceSettings& settings_data, const std::string& text) = 0;
    // The cue sounds of the folder picker.
    virtual std::shared_ptr<SoundQueue> dialog_sound_queue() const = 0;
};

class SettingsDialog : public wxDialog, public SpeechChannelOwner {
public:
    using Json = nlohmann::ordered_json;

    // `settings` is copied; `available_voices` are the descriptions of the
    // installed voices (possibly none).
    SettingsDialog(wxWindow* parent, const Json& settings, std::vector<std::string> available_voices,
                   std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event);
    ~SettingsDialog() override;

    // The edited dictionary itself (filled by OK).
    Json& get_settings() { return settings; }
    // The opener's call once the title has been spoken: focus speech starts,
    // the category list takes the focus and "Categories: General" is said.
    void announce_and_select_first_item();

    // ---- Speech ----
    // Registers a control for speech under `label` (none: its own label, or
    // for a slider its static box's).
    void _register_a11y(wxWindow* ctrl, std::optional<std::string> label = std::nullopt);
    std::string _get_label_for(wxWindow* ctrl) const;
    std::string _describe_control(wxWindow* ctrl, bool include_label = true) const;
    // Speaks through the parent (cutting what sounds); an empty text says nothing.
    void _speak(const std::string& text) const;
    void _focus_first_control_in_current_page();

    // ---- Values ----
    void load_initial_settings();
    void on_ok(wxCommandEvent& event);

    SpeechChannels speech_channels() const override { return {tts_queue, tts_interrupt_event}; }

    Json settings;
    std::vector<std::string> available_voices;
    std::shared_ptr<TtsQueue> tts_queue;
    EventPtr tts_interrupt_event;
    bool _suppress_focus_speech = true;
    std::function<void(const std::string&)> _speak_cb;
    std::map<wxWindow*, std::string> _a11y_labels;

    wxListBox* category_list = nullptr;
    wxSimplebook* book = nullptr;
    // The generic bar: its close button is a control of ours, kept out of
    // the Tab order (the native bar's is not).
    wxInfoBarGeneric* info_bar = nullptr;
    wxButton* btn_ok = nullptr;
    wxButton* btn_cancel = nullptr;

    // ---- The pages' controls, page by page ----
    wxCheckBox* cb_check_updates_on_start = nullptr;
    wxChoice* choice_language = nullptr;
    wxChoice* choice_startup = nullptr;
    wxChoice* choice_update_channel = nullptr;
    wxCheckBox* cb_collect_analytics = nullptr;
    wxCheckBox* cb_voice_enabled = nullptr;
    wxChoice* choice_voices = nullptr;
    // Spoken as five times their position (0 to 100 in steps of 5).
    wxSlider* slider_pitch = nullptr;
    wxSlider* slider_rate = nullptr;
    wxSlider* slider_voice_volume = nullptr;
    wxButton* btn_test_voice = nullptr;
    wxCheckBox* cb_sounds_enabled = nullptr;
    wxSlider* slider_sound_volume = nullptr;
    wxTextCtrl* txt_programs_folder = nullptr;
    wxButton* btn_select_folder = nullptr;
    wxChoice* choice_printer = nullptr;
    wxCheckBox* cb_run_after_open_from_catalog = nullptr;
    wxCheckBox* cb_suppress_load_errors_after_loading = nullptr;
    wxCheckBox* cb_announce_running_on_start = nullptr;
    wxChoice* choice_after_run = nullptr;
    wxCheckBox* cb_set_conversational_after_run = nullptr;
    wxListBox* list_profiles = nullptr;
    wxButton* btn_activate_profile = nullptr;

    // ---- The choices' stored values, index-aligned with their entries ----
    const std::vector<std::string> language_options{"cs", "en", "sk"};
    std::vector<std::string> language_labels;
    const std::vector<std::string> startup_keys{"conversational", "menu", "catalog"};
    std::vector<std::string> startup_labels;
    const std::vector<std::string> update_channel_keys{"stable", "beta"};
    std::vector<std::string> update_channel_labels;
    const std::vector<std::string> after_run_keys{"startup_screen", "conversational", "close"};
    std::vector<std::string> after_run_labels;
    const std::vector<std::string> profile_keys{"programmer", "game", "default"};
    std::vector<std::string> profile_labels;
    // The installed printers' names (the choice's entries mark the default).
    std::vector<std::string> printer_names;
    std::string _default_printer_name;

private:
    void _create_general_panel();
    void _create_voice_panel();
    void _create_sounds_panel();
    void _create_storage_panel();
    void _create_printing_panel();
    void _create_program_start_panel();
    void _create_profile_panel();
    // A new page panel with its vertical sizer, for the builders.
    wxPanel* new_page();
    void add_page(wxPanel* page, const std::string& category);
    // A registered check box, or a registered slider in a static box named
    // `caption`, added to `sizer`.
    wxCheckBox* add_check_box(wxWindow* parent, wxSizer* sizer, const std::string& text);
    wxSlider* add_slider_box(wxWindow* page, wxSizer* sizer, const std::string& caption, int value, int maximum);

    void on_test_voice(wxCommandEvent& event);
    void on_select_folder(wxCommandEvent& event);
    void _on_profiles_selection_changed(wxCommandEvent& event);
    void _on_activate_profile(wxCommandEvent& event);
    // The programs folder typed: refused (with the spoken error box, the
    // Storage page shown and the field focused) when it is blank or
    // cannot be made; created when it is new.
    bool programs_folder_accepted();
    // Sets the controls of a profile ("programmer", "game", "default").
    void _apply_profile(const std::string& profile_key);
    // Speaks a notice and shows it in the notice bar for 3000 ms.
    void _show_toast(const std::string& text);
    void _dismiss_info_bar();
    void _store_language();

    void _on_any_focus(wxFocusEvent& event);
    void _on_any_changed(wxCommandEvent& event);
    void on_category_selected(wxCommandEvent& event);
    void _announce_current_category();
    void _on_category_key_down(wxKeyEvent& event);
    void _on_char_hook(wxKeyEvent& event);
    void on_cancel(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);

    // The focus as the user meets it: the registered control that holds the
    // keyboard focus now, and speech when that changed. The toolkit sends
    // no focus event for some controls (a choice on GTK), so this is looked
    // at after each key and each focus change too.
    wxWindow* registered_control_with_focus() const;
    void check_focus();
    void schedule_focus_check();
    void focus_silently(wxWindow* control);
    // The shown page's controls that take the keyboard, in page order.
    std::vector<wxWindow*> page_candidates() const;
    wxWindow* last_page_control() const;
    // Alt with the underlined letter of a shown label: its control takes
    // the focus. True when the key was one.
    bool _on_mnemonic(const wxKeyEvent& event);

    std::vector<wxWindow*> registered_;
    // Labels with an underlined letter and the control each leads to.
    std::vector<std::pair<wxStaticText*, wxWindow*>> mnemonics_;
    wxWindow* last_focused_ = nullptr;
    bool focus_check_pending_ = false;
    // The last Tab went backwards (Shift+Tab).
    bool backward_ = false;
    // The notices' dismissals: none runs once the dialog is gone.
    DelayedCalls later_;
};

}  // namespace vontra
