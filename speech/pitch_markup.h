// The pitch of an utterance and the speech markup that carries it: the
// `voice_pitch` setting (0 to 20, 10 neutral) and a pitch period (56
// neutral; larger is lower) combine into the engine's absmiddle value
// (-10 to 10), which wraps the text in a pitch envelope.
#pragma once

#include <string>
#include <string_view>

#include "core/messages.h"

namespace vontra {

inline constexpr int kDefaultVoicePitch = 10;

// The absmiddle value (-10 to 10) for `pitch_period` with `voice_pitch`.
int pitch_period_to_absmiddle(int pitch_period, int voice_pitch = kDefaultVoicePitch);

// Plain text made safe inside markup: "&", "<" and ">" become entities.
std::string safe_xml(std::string_view text);

// <speak version="1.0"><pitch absmiddle="N">body</pitch></speak>; the body
// is inserted as it is.
std::string pitch_envelope(int absmiddle, std::string_view body);

}  // namespace vontra
