// LPRINT output: the buffer that LPRINT and LLIST fill and its printing as
// one job per flush (before the next console output, after each console
// command, at the end of each run and after a line finished in line-edit
// mode), without a dialog, on the printer the settings name when the print
// server lists it, else on the default printer. The window owns one
// LprintPrinter and forwards _append_lprint_output and _flush_lprint_buffer
// to it.
//
// The GUI thread lays each job's pages out (_LPrintPrintout) into a
// PostScript file; the job thread (LprintJobs) hands it to the print
// server, so that a slow or silent server never holds the window. A job
// that fails is shown and spoken, "Printing failed: %s", once per run or
// typed command.
#pragma once

#include <memory>
#include <string>

#include "console/lprint_spool.h"
#include "core/gui_post.h"
#include "core/settings_access.h"

namespace vontra {

class SpeechCalls;

class LprintPrinter {
public:
    struct Dependencies {
        // The printing is handed to the GUI thread.
        PostToGui post_to_gui;
        // printer_name: the printer to use when it is installed.
        const SettingsAccess* settings = nullptr;
        // A failed job is shown and spoken through it (GUI thread).
        const SpeechCalls* speech = nullptr;
    };

    explicit LprintPrinter(Dependencies deps);
    // Sends the jobs still queued (see LprintJobs).
    ~LprintPrinter();
    LprintPrinter(const LprintPrinter&) = delete;
    LprintPrinter& operator=(const LprintPrinter&) = delete;

    // LPRINT and LLIST (the interpreter's lprint_callback): appends `text`,
    // and a line feed when `add_newline`. Any thread.
    void _append_lprint_output(const std::string& text, bool add_newline);
    // Prints what the buffer holds, unless it is only white space, as one
    // job. Any thread; returns without waiting.
    void _flush_lprint_buffer();
    // Prints `text` as one job titled "LPRINT". GUI thread.
    void _send_text_to_printer(const std::string& text);
    // A run has started or a command was typed: the next failed job is
    // reported again. Any thread.
    void new_print_period() { jobs_->new_period(); }

    // LPRINT output not yet printed.
    std::string lprint_buffer() const { return spool_.pending(); }
    // Blocks until the jobs handed to the job thread are sent (for tests).
    void wait_for_jobs() { jobs_->wait_until_idle(); }

private:
    Dependencies deps_;
    LprintSpool spool_;
    std::unique_ptr<LprintJobs> jobs_;
};

}  // namespace vontra
