// The keyboard of a running program in a real main window, with real key
// presses and holds on the test's X server: the program reads keys through
// KEY$ and INP while its three text controls are disabled, and an INPUT
// answered while its prompt is still spoken gets what was typed.
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "input_window.h"

namespace vontra {
namespace {

using testing::InputWindowTest;
using testing::pump_until;

class RunKeyboardWindowTest : public InputWindowTest {};

TEST_F(RunKeyboardWindowTest, KeyReturnsTheCodesOfTheKeysPressed) {
    start_run("10 K$=KEY$:IF K$=\"\" THEN 10\n20 PRINT ASC(K$):GOTO 10\n");
    struct Press {
        int key;
        int modifiers;
        const char* line;
    };
    for (const Press& p :
         {Press{WXK_RETURN, 0, " 13"}, Press{WXK_BACK, 0, " 8"}, Press{WXK_DELETE, 0, " 7"},
          Press{WXK_ESCAPE, 0, " 27"}, Press{'c', wxMOD_CONTROL | wxMOD_SHIFT, " 3"}, Press{'x', 0, " 120"}}) {
        SCOPED_TRACE(p.line);
        keys().Char(p.key, p.modifiers);
        ASSERT_TRUE(console_has_line(p.line)) << console();
    }
    // After Ctrl+B a Braille chord types its letter: dot 1 is "a".
    const size_t mark = recording->speaks().size();
    keys().Char('b', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] {
        const auto said = spoken_since(mark);
        return std::find(said.begin(), said.end(), "Braille keyboard") != said.end();
    }));
    keys().KeyDown('f');
    keys().KeyUp('f');
    ASSERT_TRUE(console_has_line(" 97")) << console();
    EXPECT_TRUE(frame->interpreter->_is_running);
}

TEST_F(RunKeyboardWindowTest, InpReadsTheKeysHeld) {
    start_run(
        "10 IF INP(140)<>64 THEN 10\n20 PRINT \"SHIFT\"\n"
        "30 IF INP(138)<>128 THEN 30\n40 PRINT \"ENTER\"\n"
        "50 IF INP(137)<>17 THEN 50\n60 PRINT \"DOTS\"\n"
        "70 IF INP(137)+INP(138)+INP(140)<>0 THEN 70\n80 PRINT \"FREE\"\n");
    keys().KeyDown(WXK_SHIFT);
    ASSERT_TRUE(console_has_line("SHIFT")) << console();
    keys().KeyUp(WXK_SHIFT);
    keys().KeyDown(WXK_RETURN);
    ASSERT_TRUE(console_has_line("ENTER")) << console();
    keys().KeyUp(WXK_RETURN);
    keys().Char('b', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return frame->keyboard_mode.load() == "braille"; }));
    // F and K held: dots 1 and 5.
    keys().KeyDown('f');
    keys().KeyDown('k');
    ASSERT_TRUE(console_has_line("DOTS")) << console();
    keys().KeyUp('f');
    keys().KeyUp('k');
    ASSERT_TRUE(console_has_line("FREE")) << console();
}

class TypedAheadInputTest : public InputWindowTest {
protected:
    // A prompt that lasts long enough to be typed into; the first key cuts it.
    void SetUp() override {
        ms_per_char = 400;
        settings_json = R"({"language": "en", "check_updates_on_start": false, "collect_analytics": false,
                            "announce_running_on_start": false})";
        InputWindowTest::SetUp();
        // The greeting, slow too, is cut.
        frame->tts_interrupt_event->set();
    }
};

TEST_F(TypedAheadInputTest, AnAnswerTypedWhileThePromptIsSpokenIsTaken) {
    start_run("10 INPUT \"PLEASE TYPE YOUR NAME NOW\";A$\n20 PRINT \"HI \";A$\n");
    // The prompt is being spoken (it lasts seconds) and the window still
    // holds the focus.
    ASSERT_TRUE(pump_until([&] {
        const auto calls = recording->speaks();
        return !calls.empty() && calls.back().spoken == "PLEASE TYPE YOUR NAME NOW" && frame->is_in_blocking_speak();
    }));
    ASSERT_EQ(wxWindow::FindFocus(), frame->key_sink);
    keys().Char('b');
    // The line takes the character and the focus; the rest is typed there.
    ASSERT_TRUE(pump_until([&] { return frame->input_field->GetValue() == "b"; }));
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    keys().Text("ob");
    ASSERT_TRUE(pump_until([&] { return frame->input_field->GetValue() == "bob"; }));
    keys().Char(WXK_RETURN);
    ASSERT_TRUE(console_has_line("HI bob")) << console();
}

}  // namespace
}  // namespace vontra

namespace vontra {
namespace {

class ArrowKeysWindowTest : public InputWindowTest {
protected:
    // Holds `keys` down in order, then lets them go in reverse.
    void hold(std::initializer_list<int> held, const std::string& until_line) {
        for (int key : held) this->keys().KeyDown(key);
        EXPECT_TRUE(console_has_line(until_line)) << console();
        for (auto it = std::rbegin(held); it != std::rend(held); ++it) this->keys().KeyUp(*it);
    }
};

TEST_F(ArrowKeysWindowTest, HeldArrowsShiftAndSpaceReachKeyAsOneCode) {
    // Cell 50730 = 1: a lone Up or Down is an arrow like the others.
    start_run(
        "5 POKE 50730,1\n"
        "10 K$=KEY$:IF K$=\"\" THEN 10\n"
        "20 IF K$=CHR$(ASC(K$)) THEN PRINT ASC(K$):GOTO 10\n"
        "30 PRINT \"MISMATCH\";ASC(K$):GOTO 10\n");
    ASSERT_TRUE(pump_until([&] { return frame->memory_map->peek(50730) == 1; }));
    // Keys pressed "together" arrive one after the other: under load the
    // first may be delivered alone before the whole combination.
    hold({WXK_UP, WXK_LEFT}, " 133");
    hold({WXK_SHIFT, WXK_DOWN, WXK_LEFT}, " 150");
    hold({WXK_SPACE, WXK_UP, WXK_DOWN, WXK_LEFT}, " 167");
    EXPECT_EQ(console().find("MISMATCH"), std::string::npos) << console();
}

TEST_F(ArrowKeysWindowTest, InpReadsTheHeldArrowsAndShift) {
    start_run("10 IF INP(%8C)<>69 THEN 10\n20 PRINT \"HELD\"\n30 IF INP(%8C)<>0 THEN 30\n40 PRINT \"FREE\"\n");
    hold({WXK_SHIFT, WXK_UP, WXK_LEFT}, "HELD");
    EXPECT_TRUE(console_has_line("FREE")) << console();
}

TEST_F(ArrowKeysWindowTest, ADownTapOpensTheVirtualScreenWhileTheProgramWaits) {
    start_run("10 PRINT \"FIRST ROW\"\n20 K$=KEY$:IF K$=\"\" THEN 20\n30 PRINT ASC(K$):GOTO 20\n");
    ASSERT_TRUE(console_has_line("FIRST ROW"));
    const size_t mark = recording->speaks().size();
    keys().KeyDown(WXK_DOWN);
    keys().KeyUp(WXK_DOWN);
    ASSERT_TRUE(pump_until([&] { return frame->virtual_screen_active.load(); }));
    // The row is heard after the announcement, while the run waits.
    ASSERT_TRUE(pump_until([&] {
        const auto said = spoken_since(mark);
        return std::find(said.begin(), said.end(), "FIRST ROW") != said.end();
    }));
    EXPECT_FALSE(frame->pause_event->is_set());
    keys().Char(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return !frame->virtual_screen_active && frame->pause_event->is_set(); }));
    // The program goes on; neither the Down nor the Escape reached KEY$.
    keys().Char('x');
    ASSERT_TRUE(console_has_line(" 120")) << console();
    EXPECT_EQ(console().find(" 130"), std::string::npos);
    EXPECT_EQ(console().find(" 27"), std::string::npos);
}

}  // namespace
}  // namespace vontra
