/*
 * Puts console writes into the text control: an append or overwrite reads the control's whole
 * text, lets the functions of console_screen.h work out the change and applies it. Until attach
 * has supplied a control, appends go to standard error and overwrites are dropped. Clearing is
 * posted instead, so it keeps its place among the other posted steps.
 */
#include "console/console_output.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <iostream>

namespace vontra {
namespace {

std::u32string text_of(const wxTextCtrl* control) {
    const std::wstring w = control->GetValue().ToStdWstring();
    return std::u32string(w.begin(), w.end());
}

wxString wx_of(std::u32string_view text) { return wxString(std::wstring(text.begin(), text.end())); }

}  // namespace

ConsoleOutput::ConsoleOutput(Dependencies deps) : deps_(std::move(deps)) {}

void ConsoleOutput::attach(wxTextCtrl* output_text) { output_text_ = output_text; }

void ConsoleOutput::simple_append(const std::string& text, ConsoleStart start) {
    if (text.empty()) return;
    if (!output_text_) {
        // Before the console exists nothing reported may be lost.
        std::cerr << text << std::endl;
        return;
    }
    const ConsoleAppend change = console_append(text_of(output_text_), utf32_of(text), start);
    if (change.replacement) {
        output_text_->ChangeValue(wx_of(*change.replacement));
    } else {
        output_text_->AppendText(wx_of(change.appended));
    }
    output_text_->SetInsertionPointEnd();
}

void ConsoleOutput::insert_text_at_position(const std::string& text, int row, int col) {
    if (!output_text_) return;
    // The clamp comes before the cast: a row of -1 would otherwise turn into a huge unsigned
    // number of rows to add.
    const std::u32string whole =
        console_after_insert(text_of(output_text_), utf32_of(text), static_cast<std::size_t>(std::max(row, 0)),
                             static_cast<std::size_t>(std::max(col, 0)));
    output_text_->ChangeValue(wx_of(whole));
    output_text_->SetInsertionPointEnd();
    if (deps_.state && deps_.state->virtual_screen_active && deps_.sync_virtual_screen_from_output)
        deps_.sync_virtual_screen_from_output();
}

void ConsoleOutput::_erase_output() {
    // A pending clearing covers this request only while nothing else was
    // posted after it: output posted in between must be cleared too.
    if (_erase_pending && deps_.gui_post->posted_count() == _erase_post_number) return;
    _erase_pending = true;
    _erase_post_number = deps_.gui_post->post([this] {
        // Reset before the clearing, so a later request posts its own.
        _erase_pending = false;
        if (output_text_) output_text_->Clear();
    });
}

}  // namespace vontra
