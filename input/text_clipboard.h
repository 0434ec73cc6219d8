// The clipboard as the program's text fields use it: plain text in and out,
// behind a seam that tests replace (a clipboard that fails, or holds no
// text). The editor and the input line take text_clipboard(); the toolkit's
// clipboard serves unless a test has put another in place.
//
//     TextClipboard& clipboard = text_clipboard();
//     if (!clipboard.set_text(selected)) speak(_("Clipboard not available."));
//
// GUI thread.
#pragma once

#include <optional>
#include <string>

namespace vontra {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // Puts `text` (UTF-8) on the clipboard. False when the clipboard could
    // not be opened or refused the data: nothing was put there.
    virtual bool set_text(const std::string& text) = 0;
    // The clipboard's text (UTF-8; may be empty). None when the clipboard
    // could not be opened or holds no text.
    virtual std::optional<std::string> get_text() = 0;
    // The window closes: what this program put on the clipboard is handed
    // to the desktop's clipboard manager, so that it outlives the program
    // (on X11 the clipboard otherwise lives with its owner).
    virtual void flush() = 0;
};

// The clipboard in force: the toolkit's, or a test's.
TextClipboard& text_clipboard();

// Tests: `clipboard` serves while this lives.
class ScopedTextClipboard {
public:
    explicit ScopedTextClipboard(TextClipboard& clipboard);
    ~ScopedTextClipboard();
    ScopedTextClipboard(const ScopedTextClipboard&) = delete;
    ScopedTextClipboard& operator=(const ScopedTextClipboard&) = delete;

private:
    TextClipboard* previous_;
};

}  // namespace vontra
