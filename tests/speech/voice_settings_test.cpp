// Voice settings on the speech worker: the start-up settings, APPLY_SETTINGS
// and TEST_VOICE, as the recording engine sees them.
#include <gtest/gtest.h>

#include "speech_worker_fixture.h"

using namespace vontra;
using namespace vontra::testing;

namespace {

// The calls that change the voice, in a short form: "SetRate 4",
// "GetVoices Name=Slovak", "Speak 2 <text>".
std::vector<std::string> summary(const Calls& calls) {
    // Calls of other kinds are left out, so queries the worker makes while waiting cannot disturb
    // the exact lists the tests compare.
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.call == "SetVolume") out.push_back("SetVolume " + std::to_string(c.volume));
        else if (c.call == "SetRate") out.push_back("SetRate " + std::to_string(c.rate));
        else if (c.call == "SetVoice") out.push_back("SetVoice " + c.voice);
        else if (c.call == "GetVoices") out.push_back("GetVoices " + c.text);
        else if (c.call == "Speak") out.push_back("Speak " + std::to_string(c.flags) + " " + c.text);
    }
    return out;
}

VoiceSettings voice(bool enabled, std::optional<std::string> name, int rate, int pitch, int volume) {
    return VoiceSettings{enabled, std::move(name), rate, pitch, volume};
}

class VoiceSettingsTest : public SpeechWorkerTest {
protected:
    // Everything the worker was asked since the last call of this.
    std::vector<std::string> new_calls() {
        // Draining first means the worker has finished with every queued message, so the list
        // holds all their calls and does not grow while it is read.
        EXPECT_TRUE(drained());
        auto all = summary(recording->calls());
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    // The number of summary lines already handed out, and so the index where the next batch
    // starts.
    size_t seen_ = 0;
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(VoiceSettingsTest, StartUpSettingsAreAppliedBeforeTheFirstMessage) {
    voice_settings = [] { return voice(false, "Slovak", 14, 16, 80); };
    start();
    // The INTERRUPT gives new_calls() an item to wait for behind the start-up work; its purge is
    // the closing "Speak 2 ". The rate is sent less 10, so 14 becomes 4.
    put(msg::INTERRUPT{});
    // Speech off is left to the APPLY_SETTINGS that follows at start-up.
    EXPECT_EQ(new_calls(), (V{"SetVolume 80", "SetRate 4", "GetVoices Name=Slovak", "SetVoice Slovak", "Speak 2 "}));
    // Period 56 adds nothing, leaving (10 - 16) / 2 = -3 from the voice pitch.
    EXPECT_EQ(worker->_pitch_period_to_absmiddle(56), -3);
    EXPECT_TRUE(notes_seen().empty());
}

TEST_F(VoiceSettingsTest, AStartUpValueTheEngineRefusesSkipsTheStepsAfterIt) {
    voice_settings = [] { return voice(true, "Slovak", 31, 0, 80); };
    start();
    put(msg::INTERRUPT{});
    // Rate 31 becomes 21, which the engine refuses. The volume set before it stays, and the voice
    // lookup and pitch after it are skipped.
    EXPECT_EQ(new_calls(), (V{"SetVolume 80", "Speak 2 "}));
    // Had voice pitch 0 been taken over, this would be -10 + 5 = -5.
    EXPECT_EQ(worker->_pitch_period_to_absmiddle(76), -10);  // the voice pitch stays 10
    EXPECT_EQ(notes_seen(), V{"ERROR: SAPI speaker initial setup failed: rate out of range: 21"});
}

TEST_F(VoiceSettingsTest, ApplySettingsInOrderAndSpeechOffMutes) {
    start();
    put(msg::INTERRUPT{});
    EXPECT_EQ(new_calls(), (V{"SetVolume 100", "SetRate 0", "Speak 2 "}));  // the start-up defaults
    // The steps build on one another: each expected pitch shows whether the step took over its own
    // value or left the earlier one. Speech off with pitch 20 still gives 4, not -5, and the
    // refused rate with pitch 0 still gives 0, not 5.
    struct Step {
        const char* name;
        VoiceSettings settings;
        V calls;
        int absmiddle_at_56;
    } steps[] = {
        {"all five", voice(true, "English (America)", 0, 20, 70),
         {"SetVolume 70", "SetRate -10", "GetVoices Name=English (America)", "SetVoice English (America)"}, -5},
        {"a name no voice carries keeps the voice", voice(true, "Klingon", 10, 10, 70),
         {"SetVolume 70", "SetRate 0", "GetVoices Name=Klingon"}, 0},
        {"no name, no lookup", voice(true, std::nullopt, 12, 2, 40), {"SetVolume 40", "SetRate 2"}, 4},
        {"an empty name, no lookup", voice(true, "", 12, 2, 40), {"SetVolume 40", "SetRate 2"}, 4},
        {"speech off cuts and mutes, nothing else", voice(false, "Slovak", 20, 20, 100), {"Speak 2 ", "SetVolume 0"}, 4},
        {"speech on again", voice(true, std::nullopt, 10, 10, 90), {"SetVolume 90", "SetRate 0"}, 0},
        {"a refused rate stops there", voice(true, "Slovak", 25, 0, 90), {"SetVolume 90"}, 0},
    };
    for (const auto& s : steps) {
        put(msg::APPLY_SETTINGS{s.settings});
        EXPECT_EQ(new_calls(), s.calls) << s.name;
        EXPECT_EQ(worker->_pitch_period_to_absmiddle(56), s.absmiddle_at_56) << s.name;
    }
    // The later steps naming Klingon and Slovak left the voice alone.
    EXPECT_EQ(recording->calls().back().voice, "English (America)");
    // Only the refused rate is reported; an unknown voice name passes without a note.
    EXPECT_EQ(notes_seen(), V{"ERROR: Failed to apply voice settings: rate out of range: 15"});
}

TEST_F(VoiceSettingsTest, SpeechOffCutsWhatIsSounding) {
    start();
    put(msg::SPEAK_PURGE{text_of(500), {}});  // 1 s
    // Without this wait, a missing utterance would only show up later as a wrong count; here the
    // test knows there is speech to cut.
    ASSERT_TRUE(wait_speaks(1));
    put(msg::APPLY_SETTINGS{voice(false, std::nullopt, 10, 10, 100)});
    ASSERT_TRUE(drained());
    const auto s = speaks();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].flags, 2u);
    EXPECT_TRUE(s[1].cut);
}

TEST_F(VoiceSettingsTest, TestVoiceSpeaksOnceWithItsSettingsAndPutsTheVoiceBack) {
    start();
    // This is the state TEST_VOICE has to restore: voice Czech, rate 0 and volume 0. The
    // new_calls() after it discards the calls made so far.
    put(msg::APPLY_SETTINGS{voice(false, "Czech", 10, 10, 100)});  // speech off: volume 0
    new_calls();
    put(msg::TEST_VOICE{voice(false, "Slovak", 20, 0, 50), "A < B & C"});
    // The sample is spoken although its settings say speech off. Flags 10 are purge 2 and XML 8
    // without SAPI's async 1, so Speak returns only when the sample has ended; restoring earlier
    // would change the voice under it. Pitch 0 gives the absmiddle of 5.
    EXPECT_EQ(new_calls(),
              (V{"SetVolume 50", "SetRate 10", "GetVoices Name=Slovak", "SetVoice Slovak",
                 R"(Speak 10 <speak version="1.0"><pitch absmiddle="5">A &lt; B &amp; C</pitch></speak>)",
                 "SetVoice Czech", "SetRate 0", "SetVolume 0"}));
    const auto test = speaks().back();
    EXPECT_EQ(test.voice, "Slovak");
    EXPECT_EQ(test.volume, 50);
    EXPECT_EQ(worker->_pitch_period_to_absmiddle(56), 0);  // the voice pitch in force is unchanged

    // A failure is reported, and the voice is put back all the same.
    recording->set_failing("Speak");
    put(msg::TEST_VOICE{voice(true, "", 0, 10, 100), "x"});
    // The failed Speak is not recorded, and the empty name causes no lookup. The voice, rate and
    // volume are still put back, so a failed sample cannot leave its settings in force.
    EXPECT_EQ(new_calls(), (V{"SetVolume 100", "SetRate -10", "SetVoice Czech", "SetRate 0", "SetVolume 0"}));
    EXPECT_EQ(notes_seen(), V{"ERROR: Failed to play test voice: simulated failure of Speak"});
}
