// The console of the main window: output_text plays the machine's screen
// of at most 24 lines of 80 characters (the rules are in console_screen.h).
#include <wx/textctrl.h>

#include <algorithm>
#include <iostream>

#include "app/my_frame.h"
#include "console/console_screen.h"

namespace vontra {
namespace {

std::u32string text_of(const wxTextCtrl* control) {
    const std::wstring w = control->GetValue().ToStdWstring();
    return std::u32string(w.begin(), w.end());
}

wxString wx_of(std::u32string_view text) { return wxString(std::wstring(text.begin(), text.end())); }

}  // namespace

void MyFrame::simple_append(const std::string& text, ConsoleStart start) {
    if (text.empty()) return;
    if (!output_text) {
        // Before the console exists nothing reported may be lost.
        std::cerr << text << std::endl;
        return;
    }
    const ConsoleAppend change = console_append(text_of(output_text), utf32_of(text), start);
    if (change.replacement) {
        output_text->ChangeValue(wx_of(*change.replacement));
    } else {
        output_text->AppendText(wx_of(change.appended));
    }
    output_text->SetInsertionPointEnd();
}

void MyFrame::insert_text_at_position(const std::string& text, int row, int col) {
    if (!output_text) return;
    const std::u32string whole = console_after_insert(text_of(output_text), utf32_of(text),
                                                      static_cast<std::size_t>(std::max(row, 0)),
                                                      static_cast<std::size_t>(std::max(col, 0)));
    output_text->ChangeValue(wx_of(whole));
    output_text->SetInsertionPointEnd();
    if (virtual_screen_active) sync_virtual_screen_from_output();
}

void MyFrame::_erase_output() {
    // A pending clearing covers this request only while nothing else was
    // posted after it: output posted in between must be cleared too.
    if (_erase_pending && gui_post_->posted_count() == _erase_post_number) return;
    _erase_pending = true;
    _erase_post_number = gui_post_->post([this] {
        _erase_pending = false;
        if (output_text) output_text->Clear();
    });
}

}  // namespace vontra
