// The in-band sound sequences of program text: "!%", one command letter and
// its parameter (digits and : / * .), such as "!%X9" or "!%T440/100". The
// console never shows them and speech runs them in their place; the
// headless front end leaves them out of what it prints by the same rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vontra {

// One piece of a text split at its sequences: a text piece (command 0) or
// a command with its upper-case letter and its parameter as written.
struct ScsSegment {
    char command = 0;
    std::string text;

    bool is_text() const { return command == 0; }
    bool operator==(const ScsSegment&) const = default;
};

// The sequences of `text` in order, with the text between them; empty
// pieces are left out, pieces of white space stay.
std::vector<ScsSegment> _parse_scs_segments(std::string_view text);
// Whether `text` holds at least one sequence.
bool has_scs_sequence(std::string_view text);
// `text` without its sequences: what the console shows.
std::string remove_scs_sequences(std::string_view text);

}  // namespace vontra
