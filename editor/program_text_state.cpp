/*
 * Stateless text rules, in which the modified check consults the blank check only when the texts
 * differ.
 */
#include "editor/program_text_state.h"

#include "core/codepoints.h"

namespace vontra {

bool is_blank_text(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        // ASCII first: the common case of a program costs no decoding.
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            if (!is_space(c)) return false;
            ++pos;
            continue;
        }
        // Decoding moves pos past the whole character, so this branch needs no increment.
        if (!is_space(next_code_point(text, pos))) return false;
    }
    return true;
}

bool editor_text_modified(std::string_view current, std::string_view baseline) {
    if (current == baseline) return false;
    // An empty baseline against a lone line break is unmodified; erasing a non-blank program is
    // modified.
    return !(is_blank_text(baseline) && is_blank_text(current));
}

std::vector<VontraBasicLine> numbered_program_lines(std::string_view text) {
    std::vector<VontraBasicLine> lines = text_to_lines(text);
    std::erase_if(lines, [](const VontraBasicLine& line) { return !line.line_number || *line.line_number < 0; });
    return lines;
}

}  // namespace vontra
