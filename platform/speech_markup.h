// Reading the speech engine's XML markup (see speech_engine.h): translating
// it for espeak-ng, and summarising it for the recording engine's log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vontra {

// True when the first non-blank character is "<": the engine reads such a
// text as markup unless told otherwise.
bool looks_like_markup(std::string_view text);

// espeak-ng's SSML for engine markup: each <pitch absmiddle="N"> becomes
// <prosody pitch="P%"> (N from -10 to 10 moves the pitch by 10 % a step,
// values outside are clamped) and </pitch> becomes </prosody>; everything
// else, <break time="..."/> included, passes unchanged.
std::string markup_to_espeak_ssml(std::string_view markup);

// What a markup text says: its words with the tags removed and the entities
// decoded, the first pitch it sets, and the sum of its pauses.
struct MarkupSummary {
    std::string spoken;
    std::optional<int> pitch;
    long break_ms = 0;
};
MarkupSummary summarize_markup(std::string_view markup);

// True when a pause (<break .../>) comes before the first word.
bool opens_with_pause(std::string_view markup);

}  // namespace vontra
