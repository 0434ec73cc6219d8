/*
 * Lays out the category list, the book of pages and the buttons, and turns focus moves, value
 * changes and keys into speech. Focus is noticed by two routes: the focus event of a registered
 * control, and a check queued after keys and child focus events. Both compare with last_focused_,
 * so a control seen by both is spoken once. A control has to go through _register_a11y to be
 * spoken on focus or change. The row of a category in the list is also the index of its page in
 * the book, so the two must be filled in the same order.
 */
#include "settings/settings_dialog.h"

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "lang/lang.h"

namespace vontra {

namespace {

// Text is UTF-8 in std::string everywhere but in the widgets; this and utf8 convert at that
// border. FromUTF8 gives an empty string for bytes that are not valid UTF-8.
wxString wx_text(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// The toolkit's own focus widget of a top-level window and whether a widget
// lies inside another, from the GTK library the toolkit has loaded (none
// elsewhere). A choice keeps its focus in a widget of its own that the
// toolkit's FindFocus does not know.
struct NativeFocus {
    using GetFocus = void* (*)(void*);
    using IsAncestor = int (*)(void*, void*);
    // Both pointers are set or both are null, so holds needs to test only this one.
    GetFocus get_focus = nullptr;
    IsAncestor is_ancestor = nullptr;

    // The symbols are looked up once, on the first call, and the result is kept for the life of
    // the program.
    static const NativeFocus& instance() {
        static const NativeFocus found = [] {
            NativeFocus f;
            f.get_focus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
            f.is_ancestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
            // One symbol without the other is of no use; resetting both keeps holds from calling a
            // null pointer.
            if (!f.get_focus || !f.is_ancestor) f = NativeFocus{};
            return f;
        }();
        return found;
    }
    // Whether the native focus of `top` is `control`'s widget or inside it.
    bool holds(wxWindow* top, wxWindow* control) const {
        if (!get_focus || !top || !control) return false;
        void* focus = get_focus(top->GetHandle());
        void* widget = control->GetHandle();
        // The equality test is needed because gtk_widget_is_ancestor does not count a widget as
        // its own ancestor. It takes the inner widget first, then the supposed container.
        return focus && widget && (focus == widget || is_ancestor(focus, widget));
    }
};

// The underlined letter of a label ("&Categories:" gives 'c'); 0 for none.
wxChar mnemonic_of(const wxString& label) {
    // Stops one short of the end, so a trailing '&' has no letter and an empty label is never
    // read. "&&" stands for a literal ampersand and is stepped over whole: "R&&D &Folder" gives
    // 'f', not 'd'.
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxTolower(label[i + 1]);
    }
    return 0;
}

}  // namespace

// Settings that are not a JSON object are replaced by an empty object. The pages are built before
// load_initial_settings runs, since that fills their controls, and the category list takes the
// focus last.
SettingsDialog::SettingsDialog(wxWindow* parent, const Json& settings_in, std::vector<std::string> voices,
                               std::shared_ptr<TtsQueue> queue, EventPtr interrupt_event)
    : wxDialog(parent, wxID_ANY, wx_text(_("Settings")), wxDefaultPosition, wxSize(600, 400)),
      settings(settings_in.is_object() ? settings_in : Json::object()),
      available_voices(std::move(voices)),
      tts_queue(std::move(queue)),
      tts_interrupt_event(std::move(interrupt_event)) {
    // The callback keeps a plain pointer to the parent, so the parent must outlive the dialog. For
    // any other parent _speak_cb stays empty and _speak does nothing.
    if (auto* speaking = dynamic_cast<SettingsDialogParent*>(parent))
        _speak_cb = [speaking](const std::string& text) { speaking->speak(text); };

    auto* panel = new wxPanel(this);
    auto* main_sizer = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* categories_label = new wxStaticText(panel, wxID_ANY, wx_text(_("&Categories:")));
    column->Add(categories_label, 0, wxBOTTOM, 5);
    wxArrayString categories;
    // N_ only marks the names for translation; _(name) translates them when the dialog is built. A
    // change of order here needs the same change in the calls that create the pages below.
    for (const char* name : {N_("General"), N_("Voice"), N_("Sounds"), N_("Storage"), N_("Printing"),
                             N_("Program start"), N_("Profile")})
        categories.Add(wx_text(_(name)));
    category_list = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, categories, wxLB_SINGLE);
    column->Add(category_list, 1, wxEXPAND);
    _register_a11y(category_list, _("Categories"));
    mnemonics_.emplace_back(categories_label, category_list);
    content->Add(column, 0, wxEXPAND | wxALL, 10);

    book = new wxSimplebook(panel);
    _create_general_panel();
    _create_voice_panel();
    _create_sounds_panel();
    _create_storage_panel();
    _create_printing_panel();
    _create_program_start_panel();
    _create_profile_panel();
    content->Add(book, 1, wxEXPAND | wxALL, 10);
    main_sizer->Add(content, 1, wxEXPAND);

    // Created after the book and before the buttons, which puts it between them in the Tab order.
    // check_focus counts on this when it passes the focus on to OK or back to the page.
    info_bar = new wxInfoBarGeneric(panel);
    main_sizer->Add(info_bar, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    btn_ok = new wxButton(panel, wxID_OK, wx_text(_("OK")));
    btn_ok->SetDefault();
    btn_cancel = new wxButton(panel, wxID_CANCEL, wx_text(_("Cancel")));
    _register_a11y(btn_ok);
    _register_a11y(btn_cancel);
    buttons->Add(btn_ok, 0, wxALL, 5);
    buttons->Add(btn_cancel, 0, wxALL, 5);
    main_sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(main_sizer);

    category_list->Bind(wxEVT_LISTBOX, &SettingsDialog::on_category_selected, this);
    category_list->Bind(wxEVT_KEY_DOWN, &SettingsDialog::_on_category_key_down, this);
    // GTK's list takes Enter before any key handler and makes it a double
    // click, and the window then activates its default button (OK), or
    // the focused control when OK cannot take it. OK is out of reach, and
    // the focus stays on the list, until the key has been handled.
    category_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        btn_ok->Disable();
        CallAfter([this] {
            btn_ok->Enable();
            _focus_first_control_in_current_page();
        });
    });
    Bind(wxEVT_CHAR_HOOK, &SettingsDialog::_on_char_hook, this);
    btn_ok->Bind(wxEVT_BUTTON, &SettingsDialog::on_ok, this);
    btn_cancel->Bind(wxEVT_BUTTON, &SettingsDialog::on_cancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &SettingsDialog::on_close, this);
    // A child focus event travels up from the control to the dialog, so this one binding also
    // covers controls that were never registered. Skip lets the toolkit do its own handling.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        event.Skip();
        schedule_focus_check();
    });

    // Neither this call nor ChangeSelection sends a selection event, so on_category_selected does
    // not run and nothing is announced here.
    category_list->SetSelection(0);
    book->ChangeSelection(0);
    load_initial_settings();
    CentreOnParent();
    focus_silently(category_list);
}

SettingsDialog::~SettingsDialog() = default;

wxPanel* SettingsDialog::new_page() {
    auto* page = new wxPanel(book);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

void SettingsDialog::add_page(wxPanel* page, const std::string& category) {
    book->AddPage(page, wx_text(category));
}

// ---- Registration and descriptions ----

void SettingsDialog::_register_a11y(wxWindow* ctrl, std::optional<std::string> label) {
    if (!ctrl) return;
    if (label) _a11y_labels[ctrl] = *label;
    registered_.push_back(ctrl);
    ctrl->Bind(wxEVT_SET_FOCUS, &SettingsDialog::_on_any_focus, this);
    // The change event depends on the kind of control. List boxes, buttons and multi-line texts
    // get none here; the category list announces its selection in on_category_selected instead.
    if (dynamic_cast<wxCheckBox*>(ctrl))
        ctrl->Bind(wxEVT_CHECKBOX, &SettingsDialog::_on_any_changed, this);
    else if (dynamic_cast<wxSlider*>(ctrl))
        ctrl->Bind(wxEVT_SLIDER, &SettingsDialog::_on_any_changed, this);
    else if (dynamic_cast<wxChoice*>(ctrl))
        ctrl->Bind(wxEVT_CHOICE, &SettingsDialog::_on_any_changed, this);
    else if (auto* text = dynamic_cast<wxTextCtrl*>(ctrl); text && !text->IsMultiLine())
        ctrl->Bind(wxEVT_TEXT, &SettingsDialog::_on_any_changed, this);
}

// A label given at registration wins, then the static box around a slider, then the control's own
// label. GetLabelText drops the mnemonic mark, so "&Voice" is spoken as "Voice".
std::string SettingsDialog::_get_label_for(wxWindow* ctrl) const {
    if (!ctrl) return {};
    if (auto found = _a11y_labels.find(ctrl); found != _a11y_labels.end()) return found->second;
    if (dynamic_cast<wxSlider*>(ctrl))
        if (auto* box = dynamic_cast<wxStaticBox*>(ctrl->GetParent())) return utf8(box->GetLabelText());
    if (auto* control = dynamic_cast<wxControl*>(ctrl)) return utf8(control->GetLabelText());
    return utf8(ctrl->GetLabel());
}

std::string SettingsDialog::_describe_control(wxWindow* ctrl, bool include_label) const {
    if (!ctrl) return {};
    const std::string label = _get_label_for(ctrl);
    // An empty label counts as no label, so the speech never starts with a bare ": ".
    const bool with_label = include_label && !label.empty();
    auto joined = [&](const std::string& value) { return with_label ? label + ": " + value : value; };
    if (auto* list = dynamic_cast<wxListBox*>(ctrl)) {
        const std::string value = utf8(list->GetStringSelection());
        // With nothing selected the label is said alone; without a label to say, the fallback
        // below still names the list, so the user hears something.
        if (with_label) return value.empty() ? label : label + ": " + value;
        if (!value.empty()) return value;
        return label.empty() ? _("List") : label;
    }
    if (auto* check = dynamic_cast<wxCheckBox*>(ctrl)) return joined(check->GetValue() ? _("checked") : _("not checked"));
    if (auto* slider = dynamic_cast<wxSlider*>(ctrl)) {
        int value = slider->GetValue();
        // Pitch and rate at position 12 are spoken as 60; a volume slider at 12 is spoken as 12.
        if (slider == slider_pitch || slider == slider_rate) value *= 5;
        return joined(std::to_string(value));
    }
    if (auto* choice = dynamic_cast<wxChoice*>(ctrl)) return joined(utf8(choice->GetStringSelection()));
    if (auto* text = dynamic_cast<wxTextCtrl*>(ctrl); text && !text->IsMultiLine()) return joined(utf8(text->GetValue()));
    // A button has no value, so its label is returned even when include_label is false.
    if (auto* button = dynamic_cast<wxButton*>(ctrl)) return utf8(button->GetLabelText());
    return with_label ? label : std::string();
}

void SettingsDialog::_speak(const std::string& text) const {
    if (_speak_cb && !text.empty()) _speak_cb(text);
}

// ---- Focus and change speech ----

wxWindow* SettingsDialog::registered_control_with_focus() const {
    // Climbs from the focused window towards the dialog, because the focus may sit in an inner
    // part of a registered control. The native lookup below is tried only when this finds nothing.
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent())
        for (wxWindow* ctrl : registered_)
            if (ctrl == w) return ctrl;
    const NativeFocus& native = NativeFocus::instance();
    for (wxWindow* ctrl : registered_)
        if (native.holds(const_cast<SettingsDialog*>(this), ctrl)) return ctrl;
    return nullptr;
}

void SettingsDialog::check_focus() {
    // Cleared first, so that a SetFocus made below can queue a fresh check through the child focus
    // event.
    focus_check_pending_ = false;
    // The notice bar would be a silent stop of Tab: the focus goes on past it.
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent()) {
        if (w != info_bar) continue;
        // The direction of the last Tab decides which neighbour of the bar comes next. Going back
        // from a page without controls leads to the category list.
        if (!backward_) {
            btn_ok->SetFocus();
        } else if (wxWindow* last = last_page_control()) {
            last->SetFocus();
        } else {
            category_list->SetFocus();
        }
        break;
    }
    wxWindow* ctrl = registered_control_with_focus();
    if (ctrl == last_focused_) return;
    // Stored even when it is null or speech is suppressed. After the focus has been on something
    // unregistered, coming back to the same control is therefore spoken again.
    last_focused_ = ctrl;
    if (ctrl && !_suppress_focus_speech) _speak(_describe_control(ctrl, true));
}

void SettingsDialog::schedule_focus_check() {
    // A key and the focus change it causes usually ask for a check each; the flag folds them into
    // one, run once the current event has been handled.
    if (focus_check_pending_) return;
    focus_check_pending_ = true;
    CallAfter([this] { check_focus(); });
}

void SettingsDialog::focus_silently(wxWindow* control) {
    // Must come before SetFocus: the focus event then finds the control already recorded and says
    // nothing.
    last_focused_ = control;
    control->SetFocus();
}

void SettingsDialog::_on_any_focus(wxFocusEvent& event) {
    // Without Skip the toolkit's own focus handling would not run.
    event.Skip();
    auto* ctrl = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!ctrl || ctrl == last_focused_) return;
    last_focused_ = ctrl;
    if (_suppress_focus_speech) return;
    _speak(_describe_control(ctrl, true));
}

void SettingsDialog::_on_any_changed(wxCommandEvent& event) {
    event.Skip();
    _speak(_describe_control(dynamic_cast<wxWindow*>(event.GetEventObject()), false));
}

// ---- The category list ----

void SettingsDialog::on_category_selected(wxCommandEvent& event) {
    const int page = event.GetSelection();
    // The selection can be -1 when no row is chosen; the lower bound is tested before the cast,
    // which would turn -1 into a huge index.
    if (page >= 0 && static_cast<size_t>(page) < book->GetPageCount()) book->ChangeSelection(page);
    focus_silently(category_list);
    _announce_current_category();
}

void SettingsDialog::_announce_current_category() { _speak(_describe_control(category_list, false)); }

void SettingsDialog::_on_category_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // The event is not skipped, so Enter ends here and does not go on to the default button.
        _focus_first_control_in_current_page();
        return;
    }
    event.Skip();
}

std::vector<wxWindow*> SettingsDialog::page_candidates() const {
    wxWindow* page = book->GetCurrentPage();
    if (!page) return {};
    // Lists each child followed at once by everything below it, which gives page order: a box
    // holding a slider, then a button, yields box, slider, button. It is a std::function because
    // the lambda calls itself.
    std::function<std::vector<wxWindow*>(wxWindow*)> walk = [&walk](wxWindow* window) {
        std::vector<wxWindow*> found;
        for (wxWindow* child : window->GetChildren()) {
            found.push_back(child);
            for (wxWindow* below : walk(child)) found.push_back(below);
        }
        return found;
    };
    std::vector<wxWindow*> candidates;
    for (wxWindow* candidate : walk(page)) {
        // A box or a panel only hands the focus on to its first control,
        // which comes next.
        if (dynamic_cast<wxStaticBox*>(candidate) || dynamic_cast<wxPanel*>(candidate)) continue;
        if (!candidate->IsShown() || !candidate->AcceptsFocusFromKeyboard()) continue;
        candidates.push_back(candidate);
    }
    return candidates;
}

wxWindow* SettingsDialog::last_page_control() const {
    const std::vector<wxWindow*> candidates = page_candidates();
    return candidates.empty() ? nullptr : candidates.back();
}

void SettingsDialog::_focus_first_control_in_current_page() {
    const std::vector<wxWindow*> candidates = page_candidates();
    if (candidates.empty()) return;
    wxWindow* first = candidates.front();
    first->SetFocus();
    // Recorded so that the queued focus check does not say the control a second time.
    last_focused_ = first;
    _speak(_describe_control(first, true));
}

// ---- Keys, the buttons and the close box ----

void SettingsDialog::_on_char_hook(wxKeyEvent& event) {
    // The hook runs before the Tab moves the focus, so the direction is already known when
    // check_focus looks at the new place.
    if (event.GetKeyCode() == WXK_TAB) backward_ = event.ShiftDown();
    if (event.GetKeyCode() == WXK_CONTROL) {
        if (tts_interrupt_event) tts_interrupt_event->set();
        if (tts_queue) tts_queue->put(msg::INTERRUPT{});
    }
    // Queued before the mnemonic test, so a focus moved by Alt and a letter is checked too,
    // although that key is not skipped.
    schedule_focus_check();
    if (_on_mnemonic(event)) return;
    event.Skip();
}

bool SettingsDialog::_on_mnemonic(const wxKeyEvent& event) {
    // Alt must be the only modifier; Alt+Shift with a letter goes on as an ordinary key.
    if (event.GetModifiers() != wxMOD_ALT) return false;
    const int key = event.GetKeyCode();
    // Refuses codes that are no character before the cast to wxChar.
    if (key <= 0 || key > 0xFFFF) return false;
    const wxChar letter = wxTolower(static_cast<wxChar>(key));
    for (const auto& [label, target] : mnemonics_) {
        // Labels on pages not shown are passed over, so two pages may use the same letter. Among
        // shown labels the first one registered wins.
        if (mnemonic_of(label->GetLabel()) != letter || !label->IsShownOnScreen()) continue;
        target->SetFocus();
        return true;
    }
    return false;
}

void SettingsDialog::on_cancel(wxCommandEvent&) {
    // The modal loop is ended after the button event has returned. IsModal is asked again at that
    // time, because a second request, such as the close box, may have ended it already.
    CallAfter([this] {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
}

void SettingsDialog::on_close(wxCloseEvent&) {
    // Only the modal loop ends here; the window is not destroyed, since the opener holds the
    // dialog as a local object and still uses it after ShowModal.
    CallAfter([this] {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
}

// ---- The first announcement ----

void SettingsDialog::announce_and_select_first_item() {
    // From here on focus moves are spoken.
    _suppress_focus_speech = false;
    // Said once, below, whether or not the focus moves.
    focus_silently(category_list);
    const std::string text = _describe_control(category_list, true);
    // Goes straight to the speech queue when there is one, and through the parent's callback
    // otherwise.
    if (tts_queue)
        tts_queue->put(msg::SPEAK_PURGE{text, {}});
    else
        _speak(text);
}

}  // namespace vontra
