/*
 * Checks a speech engine that notes down what it is asked to say and simulates how long saying it
 * would take. The setters change the state that the next Speak stores with its utterance, and
 * recording() gives the tests that history to read back. The simulated time grows with the number
 * of characters and the length of pauses and shrinks with the rate; WaitUntilDone and RunningState
 * follow it. The last test gets the engine through make_speech_engine, with environment variables
 * choosing it and naming the file its calls are logged to.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/recording_speech_engine.h"

using namespace vontra;
using namespace std::chrono_literals;

namespace {

// Two milliseconds a character keep the tests quick while leaving spans long enough to measure: 50
// characters last 100 ms.
RecordingSpeechEngine::Options fast(double ms_per_char = 2) {
    RecordingSpeechEngine::Options o;
    o.ms_per_char = ms_per_char;
    return o;
}

}  // namespace

TEST(RecordingSpeechEngine, RecordsWhatWasSaidWithTheVoiceSettings) {
    RecordingSpeechEngine engine(fast());
    engine.SetRate(-3);
    engine.SetVolume(40);
    // at(0) throws if the filter finds no voice, where plain indexing would be undefined. All
    // three settings must come before Speak, which records those in force.
    engine.SetVoice(engine.GetVoices("Name=Slovak").at(0));
    // Flags 11 have the text read as markup: the tags vanish, the pitch goes into a field of its
    // own and the entity becomes a plain "&". With 19 the text is literal, so "<plain>" is spoken
    // with its brackets.
    long stream = engine.Speak(R"(<speak version="1.0"><pitch absmiddle="-2">a &amp; b</pitch></speak>)", 11);
    engine.Speak("<plain>", 19);

    auto speaks = engine.recording()->speaks();
    ASSERT_EQ(speaks.size(), 2u);
    EXPECT_EQ(speaks[0].flags, 11u);
    EXPECT_TRUE(speaks[0].markup);
    EXPECT_EQ(speaks[0].spoken, "a & b");
    EXPECT_EQ(speaks[0].pitch, -2);
    EXPECT_EQ(speaks[0].stream, stream);
    EXPECT_EQ(speaks[0].voice, "Slovak");
    EXPECT_EQ(speaks[0].rate, -3);
    EXPECT_EQ(speaks[0].volume, 40);
    EXPECT_TRUE(speaks[1].cut);  // its purge cut the first utterance
    EXPECT_FALSE(speaks[1].markup);
    EXPECT_EQ(speaks[1].spoken, "<plain>");
    // Stream numbers rise by one with each Speak.
    EXPECT_EQ(speaks[1].stream, stream + 1);
}

TEST(RecordingSpeechEngine, SimulatesDurationsAndCuts) {
    RecordingSpeechEngine engine(fast(2));
    auto t0 = std::chrono::steady_clock::now();
    engine.Speak(std::string(50, 'x'), 19);  // 100 ms
    EXPECT_EQ(engine.RunningState(), running_state::speaking);
    // The wait returns false when its limit passes first: 10 ms is well short of the 100 ms
    // utterance.
    EXPECT_FALSE(engine.WaitUntilDone(10));
    EXPECT_TRUE(engine.WaitUntilDone(2000));
    // The clock was started before Speak, so the span covers the whole utterance. The bound of 95
    // instead of 100 leaves a little slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 95ms);
    EXPECT_EQ(engine.RunningState(), running_state::done);

    engine.Speak(std::string(500, 'x'), 19);
    // 500 characters would take a second. An empty text with the purge flag ends them at once, and
    // the cut is noted on the purging call's own record, hence back() below.
    engine.Speak("", speak_flags::purge);
    EXPECT_EQ(engine.RunningState(), running_state::done);
    EXPECT_TRUE(engine.recording()->speaks().back().cut);

    // Rate 10 speaks three times as fast; markup pauses add their length.
    engine.SetRate(10);
    t0 = std::chrono::steady_clock::now();
    // Three characters at 2 ms, three times as fast, take about 2 ms, and the pause adds 60. Speak
    // itself waits that long here, so timing the call is enough.
    engine.Speak(R"(<speak>xxx<break time="60ms"/></speak>)", speak_flags::markup + speak_flags::purge);  // synchronous
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, 60ms);
    EXPECT_LT(took, 1s);

    engine.SetRate(0);
    RecordingSpeechEngine::Options never = fast();
    never.never_speaks = true;
    RecordingSpeechEngine silent(never);
    silent.Speak("hello", 11);
    // At 2 ms a character "hello" would last 10 ms, but an engine that never speaks is done
    // straight away.
    EXPECT_EQ(silent.RunningState(), running_state::done);
}

TEST(RecordingSpeechEngine, RefusesValuesOutOfRangeAndFailsOnRequest) {
    RecordingSpeechEngine engine(fast());
    // The limits are inclusive: rate 10 and volume 0 are accepted elsewhere in these tests, while
    // one step further throws.
    EXPECT_THROW(engine.SetRate(11), SpeechEngineError);
    EXPECT_THROW(engine.SetVolume(-1), SpeechEngineError);
    // The method to fail is chosen by name and goes on failing until it is switched off with
    // false.
    engine.recording()->set_failing("RunningState");
    EXPECT_THROW(engine.RunningState(), SpeechEngineError);
    engine.recording()->set_failing("RunningState", false);
    EXPECT_NO_THROW(engine.RunningState());
}

TEST(RecordingSpeechEngine, VoicesByNameAndLanguage) {
    RecordingSpeechEngine engine(fast());
    EXPECT_EQ(engine.GetVoices().size(), 4u);
    EXPECT_EQ(engine.Voice().GetDescription(), "Czech");
    // Conditions parted by semicolons must all hold: 409 with the English name finds one voice,
    // but 409 with Czech finds none. No match gives an empty list, not an error.
    struct Case {
        const char* required;
        std::vector<std::string> names;
    } cases[] = {
        {"Name=Spanish (Spain)", {"Spanish (Spain)"}},
        {"Name=Nobody", {}},
        {"Language=41b", {"Slovak"}},
        {"Language=409;Name=English (America)", {"English (America)"}},
        {"Language=409;Name=Czech", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& v : engine.GetVoices(c.required)) got.push_back(v.GetDescription());
        EXPECT_EQ(got, c.names) << c.required;
    }
    RecordingSpeechEngine::Options en = fast();
    en.default_language = "en";
    // The default language decides the voice the engine starts with; without it, as above, that is
    // Czech.
    EXPECT_EQ(RecordingSpeechEngine(en).Voice().GetAttribute("Language"), "409");
}

TEST(RecordingSpeechEngine, EnvironmentSelectsItAndItWritesJsonLines) {
    // The process id in the name keeps test runs going on side by side from sharing a log.
    auto path = std::filesystem::temp_directory_path() / ("speech_log_" + std::to_string(::getpid()) + ".jsonl");
    ::setenv(kSpeechLogVariable, path.c_str(), 1);
    ::setenv(kSpeechMsPerCharVariable, "0", 1);
    {
        // The variables must be set before this call, which picks the engine by them. The block
        // destroys the engine before the log is read.
        auto engine = make_speech_engine({.default_language = "sk", .audio_device = nullptr});
        ASSERT_NE(dynamic_cast<RecordingSpeechEngine*>(engine.get()), nullptr);
        engine->Speak(R"(<speak version="1.0"><pitch absmiddle="4">Ahoj</pitch></speak>)", 11);
        engine->SetVolume(0);
    }
    ::unsetenv(kSpeechLogVariable);
    ::unsetenv(kSpeechMsPerCharVariable);

    std::ifstream in(path);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    std::filesystem::remove(path);
    // One line for each of the two calls made above; creating the engine and choosing its first
    // voice add none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["call"], "Speak");
    EXPECT_EQ(lines[0]["spoken"], "Ahoj");
    EXPECT_EQ(lines[0]["pitch"], 4);
    EXPECT_EQ(lines[0]["flags"], 11);
    EXPECT_EQ(lines[0]["voice"], "Slovak");
    EXPECT_TRUE(lines[0]["t"].is_number());
    EXPECT_EQ(lines[1]["call"], "SetVolume");
    EXPECT_EQ(lines[1]["volume"], 0);
}
