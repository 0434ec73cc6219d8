/*
 * Combines two pitch inputs into one engine value and builds the markup that carries it. Plain
 * text has to pass through safe_xml before it goes to pitch_envelope.
 */
#include "speech/pitch_markup.h"

#include <algorithm>
#include <cmath>

namespace vontra {

namespace {

// Rounds halves to the even neighbour, as the pitch rules require.
double round_half_even(double v) { return std::nearbyint(v); }

double delta(int value, int neutral) {
    return std::clamp(round_half_even((value - neutral) * -2.0), -40.0, 40.0);
}

}  // namespace

int pitch_period_to_absmiddle(int pitch_period, int voice_pitch) {
    // Both shifts are summed on the -40 to 40 scale, then divided by 4. Voice pitch 15 and period
    // 60 give -10 and -8; -18 / 4 is -4.5, which rounds to the even -4.
    double combined =
        std::clamp(delta(voice_pitch, kDefaultVoicePitch) + delta(pitch_period, kNeutralPitchPeriod), -40.0, 40.0);
    return static_cast<int>(round_half_even(combined / 4.0));
}

std::string safe_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string pitch_envelope(int absmiddle, std::string_view body) {
    std::string out = "<speak version=\"1.0\"><pitch absmiddle=\"";
    out += std::to_string(absmiddle);
    out += "\">";
    out += body;
    out += "</pitch></speak>";
    return out;
}

}  // namespace vontra
