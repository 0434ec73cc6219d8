/*
 * Turns a folder of linked Markdown files into the rows of a spoken list and moves the user
 * between its levels. The constructor reads the index and the headings of each topic; from then on
 * current_items holds the level shown, and navigation_stack holds copies of the levels left for
 * it. _switch_level makes each change of level: it refills the list, selects a row and speaks it.
 * Delayed speech tests closed_ first, because the dialog may have ended in the meantime.
 */
#include "dialogs/help_topics_dialog.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "dialogs/field_dialog_parent.h"
#include "dialogs/markdown_text.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_list.h"
#include "dialogs/text_decoding.h"
#include "dialogs/text_viewer_dialog.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "speech/cue_sounds.h"

namespace vontra {

namespace {

namespace fs = std::filesystem;

// The whole file as UTF-8; none when it cannot be read or is no UTF-8.
std::optional<std::string> read_utf8_file(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    // Binary mode keeps the bytes as stored, so the UTF-8 test sees the real content and line ends
    // are left for the caller to convert.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !is_well_formed_utf8(bytes)) return std::nullopt;
    return bytes;
}

// Only A to Z of `text` are folded, so `lower_suffix` must already be in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
    if (text.size() < lower_suffix.size()) return false;
    const std::string_view end = text.substr(text.size() - lower_suffix.size());
    return std::equal(end.begin(), end.end(), lower_suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The topic file that a link's target names: a final ".html" or ".md", in
// any case, becomes ".md"; anything else gets ".md" appended.
std::string topic_file_of(std::string target) {
    if (ends_with_ignoring_case(target, ".html")) {
        target.replace(target.size() - 5, 5, ".md");
    } else if (ends_with_ignoring_case(target, ".md")) {
        // Replacing ".MD" by ".md" matters where file names are case-sensitive: "keys.MD" becomes
        // "keys.md".
        target.replace(target.size() - 3, 3, ".md");
    } else {
        target += ".md";
    }
    return target;
}

struct Link {
    std::string label;
    std::string target;
};

// Every "[label](target)" of `text`, left to right and not overlapping: a
// label of one or more characters other than "]", a target of one or more
// other than ")"; line ends may stand in either.
std::vector<Link> links_of(std::string_view text) {
    std::vector<Link> links;
    std::size_t i = 0;
    while ((i = text.find('[', i)) != std::string_view::npos) {
        const std::size_t close = text.find(']', i + 1);
        // Without a "]" after this "[", no later "[" can have one either, so the search ends.
        if (close == std::string_view::npos) break;
        // The length is tested before the character after "]" is read, as "]" may be the last one.
        const std::size_t target_end = close + 1 < text.size() && text[close + 1] == '('
                                           ? text.find(')', close + 2)
                                           : std::string_view::npos;
        // An empty label, a missing ")" or an empty target makes this "[" no link. The search
        // moves on by one character only, so in "[x] [b](c)" the second bracket is still found.
        if (close == i + 1 || target_end == std::string_view::npos || target_end == close + 2) {
            ++i;
            continue;
        }
        // For "[Keys](keys.md)", i is 0, close 5 and target_end 14: the label is 4 characters from
        // 1, the target 7 characters from 7.
        links.push_back({std::string(text.substr(i + 1, close - i - 1)),
                         std::string(text.substr(close + 2, target_end - close - 2))});
        i = target_end + 1;
    }
    return links;
}

// Steps by code point rather than by UTF-16 unit, so a surrogate pair is never split. Text of
// white space only gives an empty string.
std::string trimmed(const icu::UnicodeString& s) {
    int32_t start = 0, end = s.length();
    while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
    std::string out;
    icu::UnicodeString(s, start, end - start).toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> _get_h2_headings(const std::string& md_path) {
    std::vector<std::string> headings;
    try {
        const std::optional<std::string> text = read_utf8_file(md_path);
        if (!text) return headings;
        // `^` and `$` at every line start and end (only a line feed ends a
        // line); `\s+` may run over line ends.
        static const std::unique_ptr<icu::RegexPattern> pattern = [] {
            // The pattern is compiled once, at the first call. If that fails, the null pointer
            // stays and every later call returns no headings.
            UParseError where;
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
                icu::UnicodeString(uR"re(^##\s+(.+)$)re"), UREGEX_MULTILINE | UREGEX_UNIX_LINES, where, status));
            return U_SUCCESS(status) ? std::move(p) : nullptr;
        }();
        if (!pattern) return headings;
        // The matcher refers to this string without copying it, so `whole` must live as long as
        // `m`.
        const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(to_lf_line_ends(*text));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(whole, status));
        while (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status))
            headings.push_back(_inline_md_to_plain(trimmed(m->group(1, status))));
    } catch (...) {
        // The headings found so far.
    }
    return headings;
}

std::vector<HelpItem> build_help_topics(const fs::path& help_folder, const std::string& language) {
    std::vector<HelpItem> topics;
    try {
        // Only a valid language code becomes part of the path; any other string selects "cs".
        fs::path folder = help_folder / (lang::is_language_code(language) ? language : "cs");
        std::error_code error;
        // The fallback depends on the index existing, not on its being readable: an existing index
        // that is no UTF-8 gives an empty list, not the "cs" topics.
        if (!fs::exists(folder / "index.md", error)) folder = help_folder / "cs";
        const std::optional<std::string> index = read_utf8_file(folder / "index.md");
        if (!index) return topics;
        for (auto& link : links_of(*index)) {
            if (link.target.starts_with("http://") || link.target.starts_with("https://")) continue;
            HelpItem topic;
            topic.label = std::move(link.label);
            topic.md_path = (folder / topic_file_of(std::move(link.target))).string();
            // A linked file that cannot be read has no headings, so its row stays in the list as a
            // plain "topic".
            topic.headings = _get_h2_headings(topic.md_path);
            topic.type = topic.headings.empty() ? "topic" : "expandable";
            topics.push_back(std::move(topic));
        }
    } catch (...) {
        // The topics found so far.
    }
    return topics;
}

HelpTopicsDialog::HelpTopicsDialog(wxWindow* parent_, std::shared_ptr<TtsQueue> tts_queue_,
                                   std::shared_ptr<SoundQueue> sound_queue_, EventPtr tts_interrupt_event_)
    : wxDialog(parent_, wxID_ANY, wxString::FromUTF8(_("Help")), wxDefaultPosition, wxSize(500, 400)),
      parent(parent_),
      tts_queue(std::move(tts_queue_)),
      sound_queue(std::move(sound_queue_)),
      tts_interrupt_event(std::move(tts_interrupt_event_)) {
    root_items = _build_topics();
    current_items = root_items;

    panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    item_list = new ReportList(panel, wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    item_list->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, 460);
    sizer->Add(item_list, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(sizer);

    SpokenList::Hooks hooks;
    hooks.row_text = [this](long row) { return _get_item_speech(row); };
    hooks.own_key = [this](wxKeyEvent& event) { return boundary_key(event.GetKeyCode()); };
    hooks.on_ctrl = [queue = tts_queue] {
        if (queue) queue->put(msg::INTERRUPT{});
    };
    hooks.on_escape = [this] { return on_escape(); };
    hooks.on_other_key = [] {};
    hooks.selection_event_goes_on = false;
    conduct_ = std::make_unique<SpokenList>(*this, *item_list, SpokenList::Channels{tts_queue, tts_interrupt_event,
                                                                                   sound_queue},
                                            std::move(hooks));
    item_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &HelpTopicsDialog::_on_activate, this);

    CentreOnParent();
    // Runs from the event loop, after the constructor has returned. Until then the list control
    // has no rows, although current_items is already filled.
    CallAfter([this] { _switch_level(root_items, _("Help"), 0, true); });
}

HelpTopicsDialog::~HelpTopicsDialog() { closed_ = true; }

std::vector<HelpItem> HelpTopicsDialog::_build_topics() const {
    return build_help_topics(get_app_path("Help"), lang::get_language());
}

void HelpTopicsDialog::speak(const std::string& text) const {
    if (tts_queue) tts_queue->put(msg::SPEAK_PURGE{text, {}});
}

void HelpTopicsDialog::_switch_level(std::vector<HelpItem> items, const std::string& title, long select_index,
                                     bool announce_title) {
    // Replaced before anything is spoken, because _get_item_speech looks rows up here by index.
    current_items = std::move(items);
    SetTitle(wxString::FromUTF8(title));
    std::vector<wxString> labels;
    labels.reserve(current_items.size());
    for (const auto& item : current_items) labels.push_back(wxString::FromUTF8(item.label));
    item_list->set_rows(std::move(labels));
    // Selecting the row must not speak it, since the announcement below already contains it.
    conduct_->suppress_speech = true;
    if (!current_items.empty())
        conduct_->select_row(std::min(select_index, static_cast<long>(current_items.size()) - 1));
    conduct_->suppress_speech = false;
    // With the title "Help" and a first row "Keys, Expandable" this becomes "Help. Keys,
    // Expandable"; without the title it is the row alone, and for an empty level the title alone.
    std::string announcement = announce_title ? title : std::string();
    const std::string row = _get_item_speech(select_index);
    if (!row.empty()) announcement += (announcement.empty() ? "" : ". ") + row;
    speak(announcement);
    item_list->SetFocus();
}

std::string HelpTopicsDialog::_get_item_speech(long index) const {
    // Callers may pass -1 when no row is selected; the answer is then empty.
    if (index < 0 || index >= static_cast<long>(current_items.size())) return {};
    const HelpItem& item = current_items[static_cast<std::size_t>(index)];
    return item.type == "expandable" ? item.label + ", " + _("Expandable") : item.label;
}

void HelpTopicsDialog::_play_boundary_sound() const {
    if (sound_queue) play_list_boundary_sound(*sound_queue);
}

bool HelpTopicsDialog::boundary_key(int key) {
    const long row = conduct_->selected_row();
    const long rows = item_list->GetItemCount();
    // With three rows, Up counts at row 0 and Down at row 2; with a single row both do. In an
    // empty list row is -1 and rows - 1 is -1 too, so Down still matches.
    const bool at_top = key == WXK_UP && row == 0;
    if (!at_top && !(key == WXK_DOWN && row == rows - 1)) return false;
    _play_boundary_sound();
    // An empty list has no row: its Down says nothing, after the tone.
    later_.call_later(RESPEAK_DELAY, [this, row] {
        if (!closed_) speak(_get_item_speech(row));
    });
    return true;
}

bool HelpTopicsDialog::on_escape() {
    if (navigation_stack.empty()) {
        // Set before the dialog ends, so that a row still waiting to be spoken again stays silent.
        closed_ = true;
        conduct_->end_dialog(wxID_CANCEL);
        return true;
    }
    // Moved into a local before the pop, because _switch_level takes the title by reference and a
    // reference into the popped entry would dangle. The saved index puts the user back on the row
    // that was opened.
    Level level = std::move(navigation_stack.back());
    navigation_stack.pop_back();
    _switch_level(std::move(level.items), level.title, level.index, false);
    return true;
}

void HelpTopicsDialog::_on_activate(wxListEvent& event) {
    if (event.GetIndex() >= 0) _open_item(event.GetIndex());
}

void HelpTopicsDialog::_open_item(long index) {
    if (index < 0 || index >= static_cast<long>(current_items.size())) return;
    // A copy, not a reference: _switch_level replaces current_items while item.label is still in
    // use as its title.
    const HelpItem item = current_items[static_cast<std::size_t>(index)];
    if (item.type == "expandable") {
        std::vector<HelpItem> rows;
        // This row has no heading_text, which makes the viewer start at the beginning of the
        // topic.
        rows.push_back({.label = _("Show from beginning"),
                        .type = "show_from_start",
                        .md_path = item.md_path,
                        .headings = {},
                        .heading_text = std::nullopt,
                        .topic_label = item.label});
        for (const auto& heading : item.headings)
            rows.push_back({.label = heading,
                            .type = "heading",
                            .md_path = item.md_path,
                            .headings = {},
                            .heading_text = heading,
                            .topic_label = item.label});
        // Must come before _switch_level, which overwrites both the rows and the title saved here.
        // The rows built above are never "expandable", so opening one of them adds no further
        // level.
        navigation_stack.push_back({current_items, GetTitle().utf8_string(), index});
        _switch_level(std::move(rows), item.label, 0, false);
    } else if (item.type == "topic") {
        _open_viewer(item.md_path, std::nullopt, item.label);
    } else {
        // The viewer's title is the topic's label, not the heading's, for these rows.
        _open_viewer(item.md_path, item.heading_text, item.topic_label);
    }
}

void HelpTopicsDialog::_open_viewer(const std::string& md_path, const std::optional<std::string>& heading_text,
                                    const std::string& title) {
    const std::string text = _md_to_plain_text_with_headings(md_path).plain_text;
    const PronunciationMap* map = nullptr;
    // The map stays null when the parent is no FieldDialogParent or there is no parent.
    if (auto* owner = dynamic_cast<FieldDialogParent*>(parent)) map = owner->field_dialog_members().pronunciation_map;
    {
        // The inner block destroys the viewer before the list takes the focus back.
        TextViewerDialog viewer(this, title, std::nullopt, tts_queue, tts_interrupt_event, sound_queue, map, true,
                                text, heading_text);
        viewer.ShowModal();
    }
    // ShowModal runs its own event loop, so this dialog may have been closed before it returns.
    if (closed_) return;
    item_list->SetFocus();
    const long row = conduct_->selected_row();
    if (row < 0) return;
    later_.call_later(AFTER_VIEWER_DELAY, [this, row] {
        if (!closed_) speak(_get_item_speech(row));
    });
}

}  // namespace vontra
