/*
 * Chooses between the recording engine and espeak-ng, and holds the checks that engines can share.
 * One environment variable steers both make_speech_engine and prepare_speech_engine, so the
 * espeak-ng library is started early only when the engine made later will use it. Voice filtering
 * walks the required pairs and stops at the first that fails, comparing language ids as
 * hexadecimal numbers and other attributes as exact text.
 */
#include "platform/speech_engine.h"

#include <charconv>
#include <cstdlib>

#include "platform/espeak_engine.h"
#include "platform/recording_speech_engine.h"

namespace vontra {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<unsigned> parse_hex(std::string_view s) {
    s = trim(s);
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // The whole trimmed text must be a number: "409x" is refused, and so is an empty text.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// Whether one of the ";"-separated language ids equals `wanted`.
bool has_language(std::string_view ids, std::string_view wanted) {
    auto want = parse_hex(wanted);
    if (!want) return false;
    while (!ids.empty()) {
        size_t semi = ids.find(';');
        // Comparing numbers makes leading zeros and letter case irrelevant: in "405;9" the wanted
        // "0009" matches the second id. An unreadable id is passed over.
        if (auto id = parse_hex(ids.substr(0, semi)); id && *id == *want) return true;
        if (semi == std::string_view::npos) break;
        ids.remove_prefix(semi + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> VoiceToken::GetAttribute(std::string_view attribute) const {
    if (attribute == "Name") return name;
    if (attribute == "Language") return language;
    return std::nullopt;
}

bool voice_qualifies(const VoiceToken& voice, std::string_view required_attributes) {
    while (!required_attributes.empty()) {
        size_t semi = required_attributes.find(';');
        std::string_view pair = required_attributes.substr(0, semi);
        required_attributes = semi == std::string_view::npos ? std::string_view{} : required_attributes.substr(semi + 1);
        // A blank pair, such as a trailing ";" leaves, asks for nothing.
        if (trim(pair).empty()) continue;
        size_t eq = pair.find('=');
        std::string_view key = trim(pair.substr(0, eq));
        // A pair without "=" asks for an empty value. The value keeps its blanks, which matters
        // for a Name but not for a Language, since parse_hex trims.
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        if (key == "Language") {
            if (!has_language(voice.language, value)) return false;
        } else {
            auto have = voice.GetAttribute(key);
            if (!have || *have != value) return false;
        }
    }
    return true;
}

void require_in_range(int value, int lo, int hi, const char* what) {
    if (value < lo || value > hi) throw SpeechEngineError(std::string(what) + " out of range: " + std::to_string(value));
}

std::unique_ptr<SpeechEngine> make_speech_engine(const SpeechEngineOptions& options) {
    const char* log = std::getenv(kSpeechLogVariable);
    // A variable that is set but empty counts as unset; prepare_speech_engine has to apply the
    // same test.
    if (log && *log) {
        RecordingSpeechEngine::Options o;
        o.recording = shared_recording(log);
        o.default_language = options.default_language;
        if (const char* ms = std::getenv(kSpeechMsPerCharVariable); ms && *ms) {
            double v = 0;
            std::string_view sv(ms);
            auto [p, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), v);
            // Unreadable or negative text leaves the default of the options in place.
            if (ec == std::errc() && v >= 0) o.ms_per_char = v;
        }
        return std::make_unique<RecordingSpeechEngine>(std::move(o));
    }
    EspeakEngine::Options o;
    o.default_language = options.default_language;
    if (options.audio_device) o.make_output = device_speech_output(options.audio_device);
    return std::make_unique<EspeakEngine>(std::move(o));
}

void prepare_speech_engine() {
    const char* log = std::getenv(kSpeechLogVariable);
    if (!log || !*log) prepare_espeak_library();
}

}  // namespace vontra
