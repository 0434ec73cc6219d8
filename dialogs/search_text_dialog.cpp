/*
 * Words the one-field dialog for finding text or going to a line, and checks the entry when OK is
 * pressed. The base class builds the window from the chosen wording; the constructor body then
 * copies the parent's speech channels for later error boxes. An accepted entry is stored before
 * the modal loop ends, so the opener finds it as soon as ShowModal returns.
 */
#include "dialogs/search_text_dialog.h"

#include <algorithm>

#include <wx/textctrl.h>

#include "core/codepoints.h"
#include "dialogs/spoken_error_box.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// A missing bound becomes an empty string, which leaves its place in the spoken range blank.
std::string number_text(std::optional<long long> n) { return n ? std::to_string(*n) : std::string(); }

}  // namespace

SearchTextDialog::SearchTextDialog(wxWindow* parent, const std::string& initial_text, const std::string& mode_name,
                                   std::optional<long long> min_line, std::optional<long long> max_line)
    : SingleFieldDialog(parent,
                        mode_name == "line"
                            ? Layout{.title = _("Go to line"),
                                     .label = _("Line number"),
                                     .initial_text = initial_text,
                                     .prompt = _f("Go to line. Enter line number in range %s to %s and press Enter.",
                                                  number_text(min_line), number_text(max_line))}
                            : Layout{.title = _("Find text"),
                                     .label = _("Search text"),
                                     .initial_text = initial_text,
                                     .prompt = _("Find text. Enter search text and press Enter.")}),
      txt_search(field()),
      mode(mode_name) {
    const FieldDialogParentMembers members = parent_members();
    tts_queue = members.tts_queue;
    tts_interrupt_event = members.tts_interrupt_event;
}

void SearchTextDialog::on_ok(wxCommandEvent&) {
    const std::string text(strip_space(txt_search->GetValue().utf8_string()));
    // Holds the untranslated message marked by N_; _() looks up the translation when it is shown.
    const char* refusal = nullptr;
    // The text is already trimmed, so " 12 " passes as "12", while "-5" and "1.5" are refused for
    // the sign and the point.
    if (mode == "line") {
        if (text.empty()) refusal = N_("Enter line number.");
        // Digits 0-9 only: the opener reads the number from them.
        else if (!std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c); }))
            refusal = N_("Enter a valid line number.");
    } else if (text.empty()) {
        refusal = N_("Enter search text.");
    }
    if (refusal) {
        show_accessible_error(this, _(refusal));
        txt_search->SetFocus();
        return;
    }
    search_text = text;
    end_with(wxID_OK);
}

}  // namespace vontra
