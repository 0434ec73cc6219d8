/*
 * Finds the "!%" sequences in a text and splits the text at them, drops them or tells whether
 * there are any. match_at alone decides what counts as a sequence, so the three public functions
 * agree. walk_sequences scans from left to right and hands text pieces and commands to callbacks.
 */
#include "core/inband_sequences.h"

#include <optional>

#include "core/codepoints.h"

namespace vontra {

namespace {

bool is_parameter_char(char c) { return is_ascii_digit(c) || c == ':' || c == '/' || c == '*' || c == '.'; }

// The sequence that starts at `pos`, if any: its end and letter.
struct ScsMatch {
    size_t end = 0;
    char letter = 0;
};
std::optional<ScsMatch> match_at(std::string_view text, size_t pos) {
    // The letter must exist too: a "!%" at the very end, or before a non-letter, is plain text.
    if (pos + 2 >= text.size() || text[pos] != '!' || text[pos + 1] != '%' || !is_ascii_letter(text[pos + 2]))
        return std::nullopt;
    size_t end = pos + 3;
    while (end < text.size() && is_parameter_char(text[end])) ++end;
    return ScsMatch{end, text[pos + 2]};
}

// Calls `on_text(piece)` and `on_command(letter, parameter)` in text order.
template <typename OnText, typename OnCommand>
void walk_sequences(std::string_view text, OnText on_text, OnCommand on_command) {
    size_t piece_start = 0;
    size_t pos = text.find("!%");
    while (pos != std::string_view::npos) {
        if (auto m = match_at(text, pos)) {
            if (pos > piece_start) on_text(text.substr(piece_start, pos - piece_start));
            // In "a!%X9b" pos is 1 and end is 5, so the parameter is the one byte at 4, "9", and
            // "b" starts the next piece.
            on_command(m->letter, text.substr(pos + 3, m->end - pos - 3));
            piece_start = m->end;
            pos = text.find("!%", m->end);
        } else {
            // piece_start stays put, so the unmatched "!%" remains in the current text piece.
            pos = text.find("!%", pos + 1);
        }
    }
    if (piece_start < text.size()) on_text(text.substr(piece_start));
}

}  // namespace

std::vector<ScsSegment> _parse_scs_segments(std::string_view text) {
    std::vector<ScsSegment> segments;
    walk_sequences(
        text, [&](std::string_view piece) { segments.push_back({0, std::string(piece)}); },
        [&](char letter, std::string_view param) {
            // Clearing bit 0x20 turns 'x' (0x78) into 'X' (0x58); this works because match_at lets
            // only ASCII letters through.
            segments.push_back({static_cast<char>(letter & ~0x20), std::string(param)});
        });
    return segments;
}

bool has_scs_sequence(std::string_view text) {
    for (size_t pos = text.find("!%"); pos != std::string_view::npos; pos = text.find("!%", pos + 1))
        if (match_at(text, pos)) return true;
    return false;
}

std::string remove_scs_sequences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    walk_sequences(text, [&](std::string_view piece) { out += piece; }, [](char, std::string_view) {});
    return out;
}

}  // namespace vontra
