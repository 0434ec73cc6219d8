/*
 * Takes LPRINT text from the buffer to the print jobs. Appended text stays in spool_ until a
 * flush, which leads to _send_text_to_printer; that lays the pages out into a file and submits it
 * to jobs_. Failures come back as a reason through the callback given to jobs_, which posts the
 * message to the GUI thread.
 */
#include "console/lprint_printer.h"

#include <exception>

#include <wx/gdicmn.h>

#include "console/lprint_printout.h"
#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra {

namespace {
constexpr const char* kJobTitle = "LPRINT";
}

LprintPrinter::LprintPrinter(Dependencies deps)
    : deps_(std::move(deps)),
      spool_({.post_to_gui = deps_.post_to_gui,
              .send_text_to_printer = [this](const std::string& text) { _send_text_to_printer(text); }}) {
    // Captures copies of the poster and the speech pointer, not this, so a report that runs late
    // does not touch the printer object.
    jobs_ = std::make_unique<LprintJobs>([post = deps_.post_to_gui, speech = deps_.speech](const std::string& reason) {
        if (!post || !speech) return;
        post([speech, message = _f("Printing failed: %s", reason) + "\n"] {
            // Queued behind what is being said, and no "Ready" after it.
            speech->notify(
                message, [] {}, AnnounceAfter::none);
        });
    });
}

LprintPrinter::~LprintPrinter() = default;

void LprintPrinter::_append_lprint_output(const std::string& text, bool add_newline) {
    spool_.append(text, add_newline);
}

void LprintPrinter::_flush_lprint_buffer() { spool_.flush(); }

void LprintPrinter::_send_text_to_printer(const std::string& text) {
    const std::string printer_name = deps_.settings ? deps_.settings->get_string("printer_name", "") : "";
    try {
        // A failed layout normally yields an empty path and a reason instead of throwing, and is
        // submitted all the same.
        LprintDocument document = make_lprint_document(text, kJobTitle, wxGetDisplayPPI());
        jobs_->submit(document.path, printer_name, kJobTitle, document.failure);
    } catch (const std::exception& e) {
        // Reported in its turn, after the jobs before it.
        jobs_->submit({}, printer_name, kJobTitle, e.what());
    }
}

}  // namespace vontra
