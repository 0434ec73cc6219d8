/*
 * Reads and writes plain text through wxTheClipboard, opening and closing it around every access,
 * while one pointer inside current() decides which clipboard callers get.
 */
#include "input/text_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace vontra {
namespace {

class ToolkitClipboard : public TextClipboard {
public:
    bool set_text(const std::string& text) override {
        if (!wxTheClipboard->Open()) return false;
        // SetData takes ownership of the data object, so nothing here deletes it.
        const bool set = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        wxTheClipboard->Close();
        return set;
    }
    std::optional<std::string> get_text() override {
        if (!wxTheClipboard->Open()) return std::nullopt;
        std::optional<std::string> text;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
        }
        wxTheClipboard->Close();
        return text;
    }
    void flush() override { wxTheClipboard->Flush(); }
};

// Returned by reference so that ScopedTextClipboard can swap the pointer itself.
TextClipboard*& current() {
    static ToolkitClipboard toolkit;
    static TextClipboard* clipboard = &toolkit;
    return clipboard;
}

}  // namespace

TextClipboard& text_clipboard() { return *current(); }

ScopedTextClipboard::ScopedTextClipboard(TextClipboard& clipboard) : previous_(current()) { current() = &clipboard; }

// Putting the saved pointer back lets scopes nest, provided they end in the reverse order of their
// start.
ScopedTextClipboard::~ScopedTextClipboard() { current() = previous_; }

}  // namespace vontra
