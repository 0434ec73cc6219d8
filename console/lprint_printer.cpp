#include "console/lprint_printer.h"

namespace vontra {

LprintPrinter::LprintPrinter(Dependencies deps) : deps_(std::move(deps)) {}

void LprintPrinter::_append_lprint_output(const std::string& text, bool add_newline) {
    std::lock_guard<std::mutex> lock(lprint_lock);
    lprint_buffer += text;
    if (add_newline) lprint_buffer += '\n';
}

// The printing replaces this; until then the buffer keeps its text.
void LprintPrinter::_flush_lprint_buffer() {}

}  // namespace vontra
