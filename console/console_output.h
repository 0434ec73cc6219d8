// The console of the main window: the read-only control `output_text` plays
// the machine's screen of at most 24 lines of 80 characters (the text rules
// are in console_screen.h). The window owns one ConsoleOutput and forwards
// simple_append, insert_text_at_position and _erase_output to it.
//
// It exists before the window's controls do, so that nothing reported
// while the window is being built is lost (it goes to standard error until
// the console control is attached). GUI thread unless a method says
// otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/console_screen.h"
#include "console/interactive_state.h"
#include "core/gui_post.h"

class wxTextCtrl;

namespace vontra {

class ConsoleOutput {
public:
    struct Dependencies {
        // The window's poster: _erase_output counts the posts made after its own.
        std::shared_ptr<GuiPost> gui_post;
        // virtual_screen_active: an overwrite re-syncs the virtual screen.
        std::shared_ptr<InteractiveState> state;
        // The virtual screen rebuilds its copy of the console.
        std::function<void()> sync_virtual_screen_from_output;
    };

    explicit ConsoleOutput(Dependencies deps);
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // The console control, once the window has built it.
    void attach(wxTextCtrl* output_text);

    // Appends to the console, wrapping at 80 characters and keeping the
    // last 24 lines; an empty text does nothing. The system's own messages
    // pass OWN_LINE, so that they never continue a line that program output
    // left open.
    void simple_append(const std::string& text, ConsoleStart start = ConsoleStart::CONTINUE_LINE);
    // A message of the system: simple_append on a line of its own.
    void append_message(const std::string& text) { simple_append(text, ConsoleStart::OWN_LINE); }
    // Writes over the console from a 0-based row and column (output after
    // CURSOR); re-syncs the virtual screen while it is open.
    void insert_text_at_position(const std::string& text, int row, int col);
    // Any thread (ERASE, the program loaders): empties the console on the
    // GUI thread. A request made while one is pending is joined to it only
    // when nothing else was posted to the GUI thread in between.
    void _erase_output();

    std::atomic<bool> _erase_pending{false};
    // The number of the post that carries the pending clearing.
    std::atomic<std::uint64_t> _erase_post_number{0};

private:
    Dependencies deps_;
    wxTextCtrl* output_text_ = nullptr;
};

}  // namespace vontra
