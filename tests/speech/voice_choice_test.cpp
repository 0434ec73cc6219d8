// The start-up voice choice among the installed voices.
#include <gtest/gtest.h>

#include "platform/recording_speech_engine.h"
#include "speech/voice_choice.h"

using namespace vontra;

// Attributes are lists of hexadecimal language ids split at ";", and the primary language is the
// low ten bits: 0x809 & 0x3FF is 9, and 0x10405 & 0x3FF is 5. Blanks around an entry are dropped
// and unreadable entries skipped, but a blank or a sign inside one makes it unreadable.
TEST(VoiceChoice, LanguageAttributeMatchesOnThePrimaryLanguage) {
    struct Case {
        const char* attribute;
        unsigned primary;
        bool matches;
    } cases[] = {
        {"405", 5, true},      {"405", 9, false},   {"409;9", 9, true},   {"9", 9, true},
        {" 41B ; ", 27, true}, {"zz;41B", 27, true}, {"41b", 27, true},   {"0x809", 9, true},
        {"", 5, false},        {";;", 5, false},     {"4 05", 5, false},  {"-405", 5, false},
        {"10405", 5, true},    {"805", 5, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(language_attribute_matches(c.attribute, c.primary), c.matches) << '"' << c.attribute << '"';
}

TEST(VoiceChoice, PicksTheFirstVoiceOfTheLanguageUnlessTheDefaultSpeaksIt) {
    auto recording = std::make_shared<SpeechRecording>();
    const std::vector<VoiceToken> voices = {
        {"en", "English", "English", "409"},
        {"sk1", "Slovak one", "Slovak one", "zz; 41B"},
        {"sk2", "Slovak two", "Slovak two", "41B"},
        {"cs", "Czech", "Czech", "405"},
        {"xx", "Unknown", "Unknown", ""},
    };
    int made = 0;
    auto engine = [&](const char* default_language) {
        // default_language is captured by value because the returned factory outlives this call;
        // made, recording and voices belong to the test and are shared by reference.
        return [&, default_language] {
            ++made;
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.voices = voices;
            o.default_language = default_language;
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
        };
    };
    struct Case {
        const char* code;
        const char* default_language;
        // An empty result means that the default voice should be kept.
        std::optional<std::string> chosen;
    } cases[] = {
        {"sk", "en", "Slovak one"},  // several match: the first listed wins
        {"cs", "en", "Czech"},
        {"cs", "cs", std::nullopt},  // the default voice speaks it already
        {"en", "sk", "English"},
        {"en", "en", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_matching_voice_name(c.code, engine(c.default_language)), c.chosen) << c.code;

    // No entry for the language: no voice object is even made.
    made = 0;
    EXPECT_EQ(pick_matching_voice_name("es", engine("en")), std::nullopt);
    EXPECT_EQ(pick_matching_voice_name("de", engine("en")), std::nullopt);
    EXPECT_EQ(made, 0);

    // An unreadable default voice counts as none; other failures give none.
    recording->set_failing("Voice");
    EXPECT_EQ(pick_matching_voice_name("cs", engine("cs")), "Czech");
    recording->set_failing("GetVoices");
    EXPECT_EQ(pick_matching_voice_name("cs", engine("en")), std::nullopt);
    // A factory that throws must not let its exception reach the caller, so start-up goes on
    // without a chosen voice.
    EXPECT_EQ(pick_matching_voice_name("cs", [] () -> std::unique_ptr<SpeechEngine> {
                  throw SpeechEngineError("no engine");
              }),
              std::nullopt);
}
