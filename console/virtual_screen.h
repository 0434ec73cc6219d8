// The virtual screen (review mode): a copy of the console as 24 rows of 80
// characters over which the user moves a spoken review cursor while the
// program and its INPUT wait. The window owns one VirtualScreen and
// forwards sync_virtual_screen_from_output and _report_cursor_position to
// it; whether it is open is `virtual_screen_active` of the shared
// interactive state, which the runs, the modes and the keys read.
//
// Not built yet: the review itself. Until then nothing opens it, so the
// copy is never needed. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/interactive_state.h"

class wxTimer;

namespace vontra {

class VirtualScreen {
public:
    static constexpr int kScreenRows = 24;
    static constexpr int kScreenColumns = 80;

    struct Dependencies {
        // virtual_screen_active.
        std::shared_ptr<InteractiveState> state;
    };

    explicit VirtualScreen(Dependencies deps);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Rebuilds the copy from the console.
    void sync_virtual_screen_from_output();
    // Speaks the review cursor's position.
    void _report_cursor_position();

    // kScreenRows rows of kScreenColumns one-character texts, all blank at first.
    std::vector<std::vector<std::string>> virtual_screen;
    int virtual_cursor_row = 0;
    int virtual_cursor_col = 0;
    bool program_was_paused = false;
    bool input_was_paused_for_vs = false;
    bool vs_pending = false;
    double vs_pending_deadline = 0.0;
    std::unique_ptr<wxTimer> vs_pending_timer;

private:
    Dependencies deps_;
};

}  // namespace vontra
