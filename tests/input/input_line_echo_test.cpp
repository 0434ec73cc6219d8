// The input line of a real main window: typed characters are echoed by the
// key echo in force, and Ctrl+E and Ctrl+B cycle the echo and the keyboard
// type, with real key presses on the test's X server.
#include "input/typing_modes.h"
#include "input_window.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::InputWindowTest;
using testing::pump_for;
using testing::pump_until;
using Strings = std::vector<std::string>;

class InputLineEchoTest : public InputWindowTest {};

TEST_F(InputLineEchoTest, CtrlECyclesTheEchoAndTypingIsHeardByIt) {
    ASSERT_TRUE(focus(frame->input_field));
    size_t mark = recording->speaks().size();
    keys().Char('e', wxMOD_CONTROL);
    ASSERT_TRUE(heard(mark, 1));
    EXPECT_EQ(spoken_since(mark), Strings{"Echo Sounds"});
    EXPECT_EQ(frame->key_echo_mode.load(), "sound");
    EXPECT_TRUE(frame->echo_sound_item->IsChecked());

    // A second press within the second is ignored; one a second later is
    // taken (the stamp is moved back instead of waiting).
    keys().Char('e', wxMOD_CONTROL);
    pump_for(100ms);
    EXPECT_EQ(frame->key_echo_mode.load(), "sound");
    frame->typing_modes().last_toggle_time.reset();
    mark = recording->speaks().size();
    keys().Char('e', wxMOD_CONTROL);
    ASSERT_TRUE(heard(mark, 1));
    EXPECT_EQ(spoken_since(mark), Strings{"Echo Words"});
    EXPECT_TRUE(frame->echo_words_item->IsChecked());
    sounds();

    // Words: five letter sounds, a sign sound, then the word.
    mark = recording->speaks().size();
    keys().Text("hello ");
    ASSERT_TRUE(heard(mark, 1));
    EXPECT_EQ(spoken_since(mark), Strings{"hello"});
    EXPECT_EQ(frame->input_field->GetValue(), "hello ");
    EXPECT_EQ(sounds(), (Strings{"PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:eletter",
                                 "PLAY_ECHO:eletter", "PLAY_ECHO:esign"}));
    // Enter speaks the word typed so far.
    keys().Text("ok");
    mark = recording->speaks().size();
    keys().Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] {
        const Strings said = spoken_since(mark);
        return std::find(said.begin(), said.end(), "ok") != said.end() &&
               std::find(said.begin(), said.end(), "Ready") != said.end();
    }));
    settle();

    // Input > Keyboard echo > Characters: each letter is spoken.
    wxCommandEvent pick(wxEVT_MENU, frame->echo_voice_item->GetId());
    frame->ProcessWindowEvent(pick);
    ASSERT_TRUE(pump_until([&] {
        const Strings said = spoken_since(mark);
        return !said.empty() && said.back() == "Echo Characters";
    }));
    ASSERT_TRUE(focus(frame->input_field));
    mark = recording->speaks().size();
    keys().Text("ab");
    ASSERT_TRUE(heard(mark, 2));
    EXPECT_EQ(spoken_since(mark), (Strings{"a", "b"}));
}

TEST_F(InputLineEchoTest, CtrlBCyclesTheKeyboardTypeAndShiftDoesNotMatter) {
    ASSERT_TRUE(focus(frame->input_field));
    const size_t mark = recording->speaks().size();
    keys().Char('b', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(heard(mark, 1));
    EXPECT_EQ(spoken_since(mark), Strings{"Braille keyboard"});
    EXPECT_EQ(frame->keyboard_mode.load(), "braille");
    EXPECT_TRUE(frame->kbd_braille_item->IsChecked());
    // Consumed: nothing reached the line.
    EXPECT_EQ(frame->input_field->GetValue(), "");
}

}  // namespace
}  // namespace vontra
