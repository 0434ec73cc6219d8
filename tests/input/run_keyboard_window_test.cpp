// The keyboard of a running program in a real main window, with real key
// presses and holds on the test's X server: the program reads keys through
// KEY$ and INP while its three text controls are disabled, and an INPUT
// answered while its prompt is still spoken gets what was typed.
#include "basic/interpreter.h"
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
