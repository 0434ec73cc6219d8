/*
 * Checks how speech markup is turned into SSML for eSpeak, summed up as words, pitch and pause
 * length, and tested for an opening pause or for being markup at all. Each function is called on
 * plain strings, with no speech engine involved.
 */
#include <gtest/gtest.h>

#include "platform/speech_markup.h"

using namespace vontra;

TEST(SpeechMarkup, PitchBecomesProsodyForEspeak) {
    // One step of pitch is ten percent, always written with a sign: 5 gives +50% and -10 gives
    // -100%. 40 would give 400 and is held at +100%.
    struct Case {
        const char* markup;
        const char* ssml;
    } cases[] = {
        {R"(<speak version="1.0"><pitch absmiddle="0">Hi</pitch></speak>)",
         R"(<speak version="1.0"><prosody pitch="+0%">Hi</prosody></speak>)"},
        {R"(<pitch absmiddle="5">a</pitch>)", R"(<prosody pitch="+50%">a</prosody>)"},
        {R"(<pitch absmiddle='-10'>a</pitch>)", R"(<prosody pitch="-100%">a</prosody>)"},
        {R"(<pitch absmiddle="40">a</pitch>)", R"(<prosody pitch="+100%">a</prosody>)"},   // clamped
        {R"(<pitch absmiddle="x">a</pitch>)", R"(<prosody pitch="+0%">a</prosody>)"},      // unreadable: neutral
        {R"(a<break time="250ms"/>b &lt; c)", R"(a<break time="250ms"/>b &lt; c)"},         // passes through
        {R"(<pitch absmiddle="3"/>a)", "a"},                                                // empty element dropped
        {"x < y", "x < y"},                                                                 // unfinished tag is text
    };
    for (const auto& c : cases) EXPECT_EQ(markup_to_espeak_ssml(c.markup), c.ssml) << c.markup;
}

TEST(SpeechMarkup, SummaryGivesWordsPitchAndPauses) {
    auto s = summarize_markup(
        R"(<speak version="1.0"><pitch absmiddle="-3">A &lt;b&gt; &amp; c<break time="250ms"/>d<break time="1s"/></pitch></speak>)");
    // A pause leaves no blank behind, so the "c" and "d" around it run together.
    EXPECT_EQ(s.spoken, "A <b> & cd");
    EXPECT_EQ(s.pitch, -3);
    // Pauses are added up in milliseconds whatever their unit: 250 ms and 1 s make 1250.
    EXPECT_EQ(s.break_ms, 1250);

    auto plain = summarize_markup("no tags & no pitch");
    EXPECT_EQ(plain.spoken, "no tags & no pitch");
    // Text without a pitch tag gives no value, which differs from a pitch of 0. The lone "&" that
    // starts no entity stays in the words as it is.
    EXPECT_FALSE(plain.pitch.has_value());
    EXPECT_EQ(plain.break_ms, 0);
}

TEST(SpeechMarkup, APauseBeforeTheFirstWordIsFound) {
    struct Case {
        const char* markup;
        bool opens_with_pause;
    };
    // Only blanks and other tags may come before the pause. A break without a time counts as well,
    // while one after the first word does not.
    const Case cases[] = {
        {R"(<speak><break time="300ms"/>P</speak>)", true},
        {R"( <pitch absmiddle="2"> <break/> T</pitch>)", true},  // inside a pitch, after blanks
        {R"(<pitch absmiddle="2">T<break time="300ms"/></pitch>)", false},
        {R"(P)", false},
        {R"(&lt;<break time="300ms"/>)", false},  // an entity is a word
    };
    for (const auto& c : cases) EXPECT_EQ(opens_with_pause(c.markup), c.opens_with_pause) << c.markup;
}

TEST(SpeechMarkup, MarkupIsRecognisedByItsFirstCharacter) {
    // Blanks at the start are skipped before the character is judged, and a tag further on does
    // not make the text markup.
    EXPECT_TRUE(looks_like_markup("  <speak>x</speak>"));
    EXPECT_FALSE(looks_like_markup("x <b>"));
    EXPECT_FALSE(looks_like_markup(""));
}
