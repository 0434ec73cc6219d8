// The start-up voice choice: while no voice is stored, pick an installed
// voice that speaks the program's language, unless the voice the engine
// starts with already does.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speech_engine.h"

namespace vontra {

// The primary language id (the low ten bits of a language id) that the
// voice choice looks for: cs 5, en 9, sk 27; none for any other code.
std::optional<unsigned> voice_choice_language(std::string_view lang_code);

// Whether a voice's "Language" attribute (hexadecimal ids joined by ";")
// holds an id of the primary language `primary`. Blanks around the parts
// are ignored; empty parts and parts that are not hexadecimal are skipped.
bool language_attribute_matches(std::string_view language_attribute, unsigned primary);

// The description of the first installed voice (in the engine's order)
// that speaks `lang_code`; none when the language has no entry, when the
// engine's default voice speaks it already, when no voice does, or on any
// failure. `make_speaker` makes a voice object used only for this call; it
// is not called for a language without an entry.
std::optional<std::string> pick_matching_voice_name(
    std::string_view lang_code, const std::function<std::unique_ptr<SpeechEngine>()>& make_speaker);

}  // namespace vontra
