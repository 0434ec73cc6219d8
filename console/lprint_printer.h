// LPRINT output: the buffer that LPRINT and LLIST fill (under `lprint_lock`)
// and its printing as one job, before the next console output, after each
// console command and at the end of each run. The window owns one
// LprintPrinter and forwards _append_lprint_output and _flush_lprint_buffer
// to it.
//
// Not built yet: the printing. Until then the buffer keeps its text.
#pragma once

#include <mutex>
#include <string>

#include "core/gui_post.h"
#include "core/settings_access.h"

namespace vontra {

class LprintPrinter {
public:
    struct Dependencies {
        // The printing is handed to the GUI thread.
        PostToGui post_to_gui;
        // printer_name: the printer to use when it is installed.
        const SettingsAccess* settings = nullptr;
    };

    explicit LprintPrinter(Dependencies deps);
    LprintPrinter(const LprintPrinter&) = delete;
    LprintPrinter& operator=(const LprintPrinter&) = delete;

    // LPRINT and LLIST (the interpreter's lprint_callback): appends `text`,
    // and a line feed when `add_newline`, under lprint_lock. Any thread.
    void _append_lprint_output(const std::string& text, bool add_newline);
    // Prints what the buffer holds. Any thread.
    void _flush_lprint_buffer();

    // Guards lprint_buffer.
    std::mutex lprint_lock;
    // LPRINT output not yet printed, under lprint_lock.
    std::string lprint_buffer;

private:
    Dependencies deps_;
};

}  // namespace vontra
