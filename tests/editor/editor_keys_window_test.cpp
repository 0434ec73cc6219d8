// The program editor's keyboard in a real main window: key events handed
// to the editor as the toolkit hands them, and a few keys pressed for real
// where the control's own moves matter.
#include "editor/editor_window.h"
#include "input/braille_input_handler.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;
using testing::Trace;
using testing::EDGE;
using testing::ROW_EDGE;
using testing::LINE_BREAK;
using testing::CLEARED;
using testing::CANNOT;
using EditorKeysTest = testing::EditorWindowTest;

TEST_F(EditorKeysTest, EveryKeyDownCutsSpeechAndIsAnsweredByItsSound) {
    struct Case {
        std::string key;
        long caret;
        bool consumed;
        Trace speech;  // after the INTERRUPT every key makes
        Trace sounds;
    };
    // "10 PRINT A" over "20 END": rows 0 and 1.
    const std::string program = "10 PRINT A\n20 END";
    const Case cases[] = {
        {"Ctrl", 3, false, {}, {}},
        {"Left", 0, true, {}, {EDGE, EDGE}},
        {"C-Left", 0, true, {}, {EDGE, EDGE}},
        {"Left", 4, false, {"purge:R"}, {}},  // the control moves no synthesized key
        {"Right", 17, true, {}, {EDGE, EDGE}},
        {"Right", 3, false, {"purge:P"}, {}},
        {"Up", 3, true, {}, {ROW_EDGE}},
        {"PgUp", 9, true, {}, {ROW_EDGE}},
        {"Up", 12, false, {"purge:20 END"}, {}},
        {"Down", 12, true, {}, {ROW_EDGE}},
        {"PgDn", 17, true, {}, {ROW_EDGE}},
        {"Down", 0, false, {"purge:10 PRINT A"}, {}},
        {"Home", 3, false, {"purge:P"}, {}},
        {"C-Home", 3, false, {"purge:10 PRINT A"}, {}},
        {"C-End", 12, false, {"purge:20 END"}, {}},
        {"End", 10, false, {}, {LINE_BREAK}},  // the end check at the caret
        {"End", 17, false, {}, {EDGE, EDGE}},
        {"End", 9, false, {"purge:A"}, {}},
        {"KpLeft", 4, false, {"purge:R"}, {}},
        {"Tab", 3, true, {}, {}},
        {"Enter", 3, false, {}, {LINE_BREAK}},
        {"F3", 3, false, {}, {}},
        {"C-S-c", 3, false, {}, {}},  // no clipboard command with Shift
        {"Back", 0, true, {}, {EDGE, CANNOT, CANNOT, CANNOT}},
        {"Del", 17, true, {}, {EDGE, CANNOT, CANNOT, CANNOT}},
        {"Back", 11, false, {}, {EDGE, LINE_BREAK}},  // nothing said after
        {"Del", 10, false, {}, {EDGE, LINE_BREAK}},
        {"Back", 10, false, {"purge:A"}, {EDGE}},  // read before it goes
        {"Del", 8, false, {"purge:space"}, {EDGE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " at " + std::to_string(c.caret));
        set_text(program, c.caret);
        EXPECT_EQ(down(c.key), c.consumed);
        Trace expected = {"INTERRUPT"};
        expected.insert(expected.end(), c.speech.begin(), c.speech.end());
        EXPECT_EQ(speech(), expected);
        EXPECT_EQ(sounds(), c.sounds);
        EXPECT_EQ(text(), program);
    }
}

TEST_F(EditorKeysTest, TheLeftEdgeFlagMakesTheNextRightSayTheFirstCharacter) {
    set_text("AB");
    EXPECT_TRUE(down("Left"));
    EXPECT_TRUE(editor().editor_at_left_boundary);
    settle_queues();
    EXPECT_TRUE(down("Right"));
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "purge:A"}));
    EXPECT_EQ(caret(), 0);
    EXPECT_FALSE(editor().editor_at_left_boundary);
    EXPECT_FALSE(down("Right"));  // the control moves on
    // Right at the end leaves the flag as it is; a Shift move clears it.
    editor().editor_at_left_boundary = true;
    set_text("AB", 2);
    EXPECT_TRUE(down("Right"));
    EXPECT_TRUE(editor().editor_at_left_boundary);
    EXPECT_FALSE(down("S-Left"));
    EXPECT_FALSE(editor().editor_at_left_boundary);
}

TEST_F(EditorKeysTest, CtrlLeftAndRightGoToTheStartsOfWordsAndSigns) {
    set_text("10 PRINT A$ ; B\n\n  20 END");
    const std::vector<std::pair<long, std::string>> forward = {
        {3, "purge:PRINT"}, {9, "purge:A"},  {10, "purge:dollar"}, {12, "purge:semicolon"}, {14, "purge:B"},
        {15, LINE_BREAK},   {16, LINE_BREAK}, {19, "purge:20"},    {22, "purge:END"},        {25, EDGE},
    };
    for (const auto& [stop, heard] : forward) {
        SCOPED_TRACE(stop);
        EXPECT_TRUE(down("C-Right"));
        EXPECT_EQ(caret(), stop);
        Trace said = speech(), cues = sounds();
        said.insert(said.end(), cues.begin(), cues.end());
        EXPECT_EQ(said[1], heard);
    }
    EXPECT_TRUE(down("C-Right"));  // at the end: the edge, no move
    EXPECT_EQ(sounds(), (Trace{EDGE, EDGE}));
    for (long stop : {22L, 19L, 16L, 15L, 14L, 12L, 10L, 9L, 3L, 0L}) {
        SCOPED_TRACE(stop);
        EXPECT_TRUE(down("C-Left"));
        EXPECT_EQ(caret(), stop);
    }
    EXPECT_TRUE(down("C-Left"));
    EXPECT_TRUE(editor().editor_at_left_boundary);
    EXPECT_TRUE(down("C-Right"));  // the first word's first character
    EXPECT_EQ(caret(), 0);
    EXPECT_EQ(speech().back(), "purge:1");
}

TEST_F(EditorKeysTest, NavigationClearsASelectionWithItsToneAndShiftMovesSpeakTheChange) {
    const std::string program = "10 PRINT A\n20 END";
    set_text(program);
    select(3, 8);
    editor().last_selection_from = 3;
    editor().last_selection_to = 8;
    // PageDown is no selection key: no tone, the remembered selection stays.
    EXPECT_FALSE(down("PgDn"));
    EXPECT_EQ(sounds(), Trace{});
    EXPECT_EQ(editor().last_selection_from, 3);
    EXPECT_FALSE(down("Left"));
    EXPECT_EQ(sounds(), Trace{CLEARED});
    EXPECT_EQ(editor().last_selection_from, -1);
    // A Shift move is passed on; the selection is spoken once the control
    // has moved (here: as it is).
    settle_queues();
    EXPECT_FALSE(down("S-Right"));
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "purge:PRINT selected."}));
}

TEST_F(EditorKeysTest, ADeletedSelectionIsSpokenWholeUpToAHundredCharacters) {
    const std::string hundred(100, 'x');
    for (const auto& [length, said] : std::vector<std::pair<long, std::string>>{
             {100, "purge:Deleted " + hundred}, {101, "purge:Deleted 101 characters."}}) {
        SCOPED_TRACE(length);
        set_text("9 REM " + hundred + "y");
        select(6, 6 + length);
        editor().last_selection_from = 6;
        editor().editor_at_left_boundary = true;
        EXPECT_FALSE(down("Back"));
        EXPECT_EQ(speech(), (Trace{"INTERRUPT", said}));
        EXPECT_EQ(sounds(), Trace{EDGE});
        EXPECT_EQ(editor().last_selection_from, -1);
        EXPECT_FALSE(editor().editor_at_left_boundary);
    }
    // With Ctrl or Shift the editor removes what it says itself (the
    // control would take a word, or cut).
    set_text("10 PRINT", 8);
    EXPECT_TRUE(down("C-Back"));
    EXPECT_EQ(text(), "10 PRIN");
    EXPECT_EQ(speech().back(), "purge:T");
    set_text("10 PRINT", 3);
    EXPECT_TRUE(down("S-Del"));
    EXPECT_EQ(text(), "10 RINT");
}

TEST_F(EditorKeysTest, CtrlECyclesTheEchoOnceASecondSharedWithCtrlB) {
    TypingModes& typing = frame->typing_modes();
    const std::vector<std::pair<std::string, std::string>> cycle = {
        {"sound", "purge:Echo Sounds"}, {"slova", "purge:Echo Words"}, {"voice", "purge:Echo Characters"}};
    for (const auto& [mode, said] : cycle) {
        typing.last_toggle_time.reset();
        *frame->first_key_after_mode_change = false;
        EXPECT_TRUE(down("C-e"));
        EXPECT_EQ(frame->key_echo_mode.load(), mode);
        EXPECT_EQ(speech(), (Trace{"INTERRUPT", said}));
        EXPECT_EQ(frame->first_key_after_mode_change->load(), mode == "slova");
        EXPECT_EQ(frame->echo_words_item->IsChecked(), mode == "slova");
    }
    // Within a second of the last accepted toggle: consumed, nothing heard.
    EXPECT_TRUE(down("C-S-e"));
    EXPECT_EQ(speech(), Trace{"INTERRUPT"});
    EXPECT_EQ(frame->key_echo_mode.load(), "voice");
    typing.last_toggle_time.reset();
    EXPECT_TRUE(down("C-S-b"));
    EXPECT_EQ(frame->keyboard_mode.load(), "braille");
    EXPECT_TRUE(down("C-e"));
    EXPECT_EQ(frame->key_echo_mode.load(), "voice");
}

TEST_F(EditorKeysTest, EnterSpeaksTheWordTypedSoFarThenTheLineBreak) {
    echo("slova");
    set_text("10 AB", 5);
    frame->typing_modes().word_buffer = "AB";
    EXPECT_FALSE(down("Enter"));
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "blocking:AB@56"}));
    EXPECT_EQ(sounds(), Trace{LINE_BREAK});
}

TEST_F(EditorKeysTest, ATypedCharacterIsEchoedAndOverASelectionTheToneComesFirst) {
    struct Case {
        std::string mode;
        bool over_selection;
        Trace speech, sounds;
    };
    const Case cases[] = {
        {"voice", false, {"purge:a"}, {}},
        {"voice", true, {}, {"SOUND_THEN_TTS"}},
        {"sound", false, {}, {"PLAY_ECHO:eletter"}},
        {"sound", true, {}, {CLEARED, "PLAY_ECHO:eletter"}},
        {"slova", true, {}, {CLEARED, "PLAY_ECHO:eletter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + (c.over_selection ? " over a selection" : ""));
        echo(c.mode);
        set_text("10 PRINT", 3);
        if (c.over_selection) select(3, 8);
        editor().last_selection_from = c.over_selection ? 3 : -1;
        // The control takes the selection away before the character comes.
        down("a");
        select(3, 3);
        settle_queues();
        EXPECT_FALSE(typed("a"));
        EXPECT_EQ(speech(), c.speech);
        EXPECT_EQ(sounds(), c.sounds);
        EXPECT_EQ(editor().last_selection_from, -1);
    }
    // The pronunciation follows the tone in one message.
    echo("voice");
    set_text("10 PRINT", 3);
    select(3, 8);
    typed("$");
    auto m = frame->sound_queue->get_nowait();
    ASSERT_TRUE(m && std::holds_alternative<msg::SOUND_THEN_TTS>(*m));
    EXPECT_EQ(std::get<msg::SOUND_THEN_TTS>(*m).text, "dollar");
    EXPECT_EQ(std::get<msg::SOUND_THEN_TTS>(*m).params.frequencies, std::vector<double>{200});
}

TEST_F(EditorKeysTest, BrailleChordsAreTypedAtTheFirstReleaseOfTheGroup) {
    braille_keyboard();
    set_text("10 A", 3);
    // Dots 1 and 2 (F and D): b.
    EXPECT_TRUE(down("F"));
    EXPECT_TRUE(down("D"));
    EXPECT_EQ(text(), "10 A");
    EXPECT_FALSE(up("F"));
    EXPECT_EQ(text(), "10 bA");
    EXPECT_EQ(caret(), 4);
    EXPECT_FALSE(up("D"));  // the rest of the group types nothing
    EXPECT_EQ(text(), "10 bA");
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "INTERRUPT", "purge:b"}));
    EXPECT_TRUE(editor().active_braille_keys.empty());

    // Over a selection: the tone, the selection let go with its text kept.
    editor().last_selection_from = 0;
    control().SetInsertionPoint(4);
    select(0, 2);
    const long at = caret();
    down("F");
    up("F");
    EXPECT_EQ(text(), std::string("10 bA").insert(static_cast<size_t>(at), "a"));
    EXPECT_EQ(sounds(), Trace{CLEARED});
    long from = 0, to = 0;
    control().GetSelection(&from, &to);
    EXPECT_EQ(from, to);
    EXPECT_EQ(editor().last_selection_from, -1);

    // A printable key that is no Braille key types nothing, at key-down and
    // as a character; Space is typed and resets the prefix.
    set_text("10 A", 4);
    EXPECT_TRUE(down("a"));
    EXPECT_TRUE(typed("a"));
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "purge:Invalid key in Braille keyboard mode.",
                               "purge:Invalid key in Braille keyboard mode."}));
    frame->braille_handler->state = "NUMERIC";
    EXPECT_FALSE(down("Space"));
    EXPECT_FALSE(typed("Space"));
    EXPECT_EQ(frame->braille_handler->state, "LOWERCASE");
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "purge:space"}));
    // Navigation resets the prefix too.
    frame->braille_handler->state = "NUMERIC";
    down("Home");
    EXPECT_EQ(frame->braille_handler->state, "LOWERCASE");
}

TEST_F(EditorKeysTest, BrailleWithoutATableTypesAsWithoutBraille) {
    braille_keyboard();
    frame->braille_handler = std::make_unique<BrailleInputHandler>();
    set_text("10 A", 4);
    EXPECT_FALSE(down("F"));
    EXPECT_FALSE(typed("f"));
    EXPECT_FALSE(up("F"));
    EXPECT_EQ(speech(), (Trace{"INTERRUPT", "purge:f"}));
}

// Keys pressed for real: the control moves, inserts and deletes itself.
TEST_F(EditorKeysTest, AProgramWrittenAndCorrectedByEar) {
    set_text("");
    keys().Text("10 print a");
    ASSERT_TRUE(pump_until([&] { return text() == "10 print a"; }));
    keys().Char(WXK_HOME, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !control().GetStringSelection().empty(); }));
    keys().Text("x");
    ASSERT_TRUE(pump_until([&] { return text() == "x"; }));
    keys().Char(WXK_RETURN);
    keys().Text("20 end");
    ASSERT_TRUE(pump_until([&] { return text() == "x\n20 end"; }));
    keys().Char(WXK_HOME);
    keys().Char(WXK_BACK);
    ASSERT_TRUE(pump_until([&] { return text() == "x20 end"; }));
    keys().Char(WXK_LEFT);
    keys().Char(WXK_LEFT);
    ASSERT_TRUE(pump_until([&] { return caret() == 0 && editor().editor_at_left_boundary; }));
    virtual_time->advance(50ms);
    const Trace said = speech();
    const Trace cues = sounds();
    auto has = [](const Trace& t, const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    EXPECT_TRUE(has(said, "purge:10 print a selected.")) << ::testing::PrintToString(said);
    EXPECT_TRUE(has(cues, "SOUND_THEN_TTS")) << ::testing::PrintToString(cues);
    EXPECT_TRUE(has(cues, LINE_BREAK));
    EXPECT_TRUE(has(said, "purge:x"));
    EXPECT_EQ(std::count(cues.begin(), cues.end(), EDGE), 3);  // two keys' clicks, the edge's two
}

}  // namespace
}  // namespace vontra
