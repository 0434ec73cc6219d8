// A clipboard of the test's own (input/text_clipboard.h): it holds text
// or nothing, and can be made to fail.
#pragma once

#include <optional>
#include <string>

#include "input/text_clipboard.h"

namespace vontra::testing {

class FakeClipboard : public TextClipboard {
public:
    bool set_text(const std::string& text) override {
        if (fails) return false;
        held = text;
        return true;
    }
    std::optional<std::string> get_text() override { return fails ? std::nullopt : held; }
    void flush() override { ++flushes; }

    std::optional<std::string> held;  // none: no text on the clipboard
    bool fails = false;               // it cannot be opened
    int flushes = 0;
};

}  // namespace vontra::testing
