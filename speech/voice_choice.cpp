/*
 * Turns a language code into a numeric primary language and looks through the speech engine's
 * voices for one whose attribute holds it. The attribute is cut at semicolons, and each part is
 * stripped, parsed as hexadecimal and masked before it is compared. A missing value or a standard
 * exception ends in an empty result.
 */
#include "speech/voice_choice.h"

#include <charconv>

namespace vontra {

namespace {

std::string_view strip(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<unsigned> parse_hex(std::string_view s) {
    // from_chars accepts no "0x" for base 16, so it is cut off first. A bare "0x" stays, stops at
    // the "x" and fails the end check below.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool speaks(const VoiceToken& voice, unsigned primary) {
    auto language = voice.GetAttribute("Language");
    return language && language_attribute_matches(*language, primary);
}

}  // namespace

std::optional<unsigned> voice_choice_language(std::string_view lang_code) {
    if (lang_code == "cs") return 5;
    if (lang_code == "en") return 9;
    if (lang_code == "sk") return 27;
    return std::nullopt;
}

bool language_attribute_matches(std::string_view attribute, unsigned primary) {
    while (true) {
        const size_t semi = attribute.find(';');
        // The mask drops the sublanguage: 0x405 & 0x3FF is 5, which matches "cs".
        if (auto id = parse_hex(strip(attribute.substr(0, semi))); id && (*id & 0x3FF) == primary) return true;
        if (semi == std::string_view::npos) return false;
        attribute.remove_prefix(semi + 1);
    }
}

std::optional<std::string> pick_matching_voice_name(
    std::string_view lang_code, const std::function<std::unique_ptr<SpeechEngine>()>& make_speaker) {
    const auto primary = voice_choice_language(lang_code);
    if (!primary || !make_speaker) return std::nullopt;
    try {
        auto speaker = make_speaker();
        if (!speaker) return std::nullopt;
        std::optional<VoiceToken> default_voice;
        try {
            // A default voice that cannot be read must not stop the search below, hence the inner
            // try.
            default_voice = speaker->Voice();
        } catch (const std::exception&) {
        }
        if (default_voice && speaks(*default_voice, *primary)) return std::nullopt;
        for (const auto& voice : speaker->GetVoices())
            if (!voice.GetDescription().empty() && speaks(voice, *primary)) return voice.GetDescription();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace vontra
