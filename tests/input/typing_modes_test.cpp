// Keyboard type and key echo: the setters, the two cycles on their shared
// debounce stamp, the echo of a character by the mode, its class sound, the
// word echo, and the automatic keyboard type by the focus (real windows
// under the test's X server).
#include "input/typing_modes.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "queued_messages.h"
#include "support/gui_app.h"
#include "typing_parts.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::take_all;
using Strings = std::vector<std::string>;

// Test bodies steer the `modes` object, then compare the exact strings left in the speech and
// sound queues. TypingParts is a protected base, so the tests, which derive from this class, can
// still use its members directly.
class TypingModesTest : public ::testing::Test, protected testing::TypingParts {
protected:
    void SetUp() override {
        // "+" and "a" have names here so that the tests can tell the spoken name from the
        // character. A "+" is spoken as "plus" in the character echo, yet its class sound stays
        // that of a sign.
        pronunciation = {{"+", "plus"}, {" ", "mezera"}, {"a", "ah"}};
        // This shows up in the expected messages: echoed words end in @60, announcements of a
        // keyboard type or a cycled echo in @56.
        pitch = 60;
    }

    // Types `text` (UTF-8) through the whole echo, one character at a time.
    void type(const std::u32string& text) {
        // One call per code point, so an accented letter arrives whole. Enter does not come this
        // way; tests call _trigger_word_speak for it.
        for (char32_t c : text) modes->_process_char_echo(c);
    }
    // Taking the messages also removes them, so each check sees just what was queued since the
    // last one. Some tests call this only to discard announcements.
    Strings speech_queued() { return take_all(*tts_queue); }
    Strings sounds_queued() { return take_all(*sound_queue); }
};

// The rows run on one object and build on each other: a row is silent only because an earlier row,
// or the starting state of "classic" and "voice", already set that value. Reordering them changes
// what is expected.
TEST_F(TypingModesTest, SettersAreSilentForTheValueInForceAndTellANewOne) {
    struct Case {
        bool echo;  // on_set_echo_mode, else on_set_keyboard_type
        std::string mode;
        Strings said;
        int refreshes;
    };
    const std::vector<Case> cases = {
        {false, "classic", {}, 0},
        {false, "braille", {"blocking:Braille keyboard@56"}, 1},
        {false, "automatic", {"blocking:Automatic keyboard@56"}, 1},
        {false, "automatic", {}, 0},
        {false, "classic", {"blocking:Standard keyboard@56"}, 1},
        {true, "voice", {}, 0},
        // The menu's echo cuts what is spoken and says it at once.
        {true, "slova", {"purge:Echo Words"}, 1},
        {true, "sound", {"purge:Echo Sounds"}, 1},
        {true, "sound", {}, 0},
        {true, "voice", {"purge:Echo Characters"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Reset for each row, so the count belongs to this one setter call: 1 for a new value, 0
        // for the value in force.
        menu_refreshes = 0;
        if (c.echo) {
            modes->on_set_echo_mode(c.mode);
            EXPECT_EQ(typing_state->key_echo_mode.load(), c.mode);
        } else {
            modes->on_set_keyboard_type(c.mode);
            EXPECT_EQ(typing_state->keyboard_mode.load(), c.mode);
        }
        // The whole list is compared, so an extra message fails the row just as a missing one
        // does.
        EXPECT_EQ(speech_queued(), c.said);
        EXPECT_EQ(menu_refreshes, c.refreshes);
    }
    // The menu neither checks nor moves the cycles' stamp.
    EXPECT_FALSE(modes->last_toggle_time);
}

TEST_F(TypingModesTest, BothCyclesShareOneSecondOfDebounce) {
    struct Step {
        // Measured from the start of the test, not from the step before.
        std::chrono::milliseconds at;  // since the first press
        char key;                      // 'B', 'E', or 'm': the menu sets the echo "sound"
        std::string keyboard, echo;
        Strings said;
    };
    // A press counts once 1000 ms have passed since the last accepted press of either key. The E
    // at 1000 ms is accepted, so the B at 1999 ms is 999 ms later and ignored, while the one at
    // 2000 ms passes. The menu's change at 5200 ms leaves the stamp at 5000 ms: E is still refused
    // at 5900 ms and accepted at 6000 ms, which a stamp moved to 5200 ms would refuse.
    const std::vector<Step> steps = {
        {0ms, 'B', "braille", "voice", {"blocking:Braille keyboard@56"}},
        {500ms, 'B', "braille", "voice", {}},
        // 1.0 s after the accepted Ctrl+B: the ignored press did not move the stamp.
        {1000ms, 'E', "braille", "sound", {"blocking:Echo Sounds@56"}},
        {1500ms, 'E', "braille", "sound", {}},
        {1999ms, 'B', "braille", "sound", {}},
        {2000ms, 'B', "automatic", "sound", {"blocking:Automatic keyboard@56"}},
        {3000ms, 'E', "automatic", "slova", {"blocking:Echo Words@56"}},
        {4000ms, 'E', "automatic", "voice", {"blocking:Echo Characters@56"}},
        {5000ms, 'B', "classic", "voice", {"blocking:Standard keyboard@56"}},
        {5200ms, 'm', "classic", "sound", {"purge:Echo Sounds"}},
        {5900ms, 'E', "classic", "sound", {}},
        {6000ms, 'E', "classic", "slova", {"blocking:Echo Words@56"}},
    };
    const auto start = clock->now();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at.count()) + " ms " + s.key);
        // Advances by what is left until the step's time, for example 500 ms when going from 500
        // ms to 1000 ms. The steps must therefore stay in ascending order.
        clock->advance(start + s.at - clock->now());
        if (s.key == 'B') modes->toggle_braille_keyboard();
        if (s.key == 'E') modes->toggle_key_echo();
        if (s.key == 'm') modes->on_set_echo_mode("sound");
        EXPECT_EQ(typing_state->keyboard_mode.load(), s.keyboard);
        EXPECT_EQ(typing_state->key_echo_mode.load(), s.echo);
        EXPECT_EQ(speech_queued(), s.said);
    }
}

TEST_F(TypingModesTest, AKeyboardTypeOutsideTheCycleCountsAsStandard) {
    // Written straight into the state, past the setter. The cycle then takes the step it takes
    // from "classic", which is to "braille".
    typing_state->keyboard_mode = std::string("odd");
    modes->toggle_braille_keyboard();
    EXPECT_EQ(typing_state->keyboard_mode.load(), "braille");
}

TEST_F(TypingModesTest, ClassSoundsFollowTheUnicodeClasses) {
    // Letters beyond ASCII are included, so a classifier that knows only A to Z fails here. Tab,
    // space and comma all share the sign sound.
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'a', "eletter"},  {U'é', "eletter"},  {U'ß', "eletter"}, {U'A', "ecapital"},
        {U'É', "ecapital"}, {U'Ž', "ecapital"}, {U'7', "enumber"}, {U'+', "esign"},
        {U'\t', "esign"},   {U' ', "esign"},    {U',', "esign"},
    };
    for (const auto& [c, name] : cases) {
        // The cast makes the trace show the code point as a number, for example 233 for é.
        SCOPED_TRACE(static_cast<unsigned>(c));
        modes->_play_char_type_sound(c);
        EXPECT_EQ(sounds_queued(), Strings{"PLAY_ECHO:" + name});
    }
}

TEST_F(TypingModesTest, EachEchoModeConfirmsACharacterItsOwnWay) {
    struct Case {
        std::string echo;
        bool running;
        char32_t c;
        Strings speech, sounds;
    };
    const std::vector<Case> cases = {
        // Characters: at once, cutting the last one; behind a running
        // program's speech while it runs. The pronunciation map names it.
        {"voice", false, U'+', {"purge:plus"}, {}},
        {"voice", false, U'b', {"purge:b"}, {}},
        {"voice", true, U'+', {"echo:plus"}, {}},
        // Sounds and words: the class sound of the character itself.
        {"sound", false, U'+', {}, {"PLAY_ECHO:esign"}},
        {"sound", true, U'a', {}, {"PLAY_ECHO:eletter"}},
        {"slova", false, U'A', {}, {"PLAY_ECHO:ecapital"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo + (c.running ? " running" : ""));
        // Set directly because on_set_echo_mode would queue its own announcement, such as
        // "purge:Echo Sounds", ahead of the message under test.
        typing_state->key_echo_mode = c.echo;
        interactive->interpreter_is_running = c.running;
        modes->_speak_character(c.c);
        EXPECT_EQ(speech_queued(), c.speech);
        EXPECT_EQ(sounds_queued(), c.sounds);
    }
}

TEST_F(TypingModesTest, WordEchoSpeaksTheWordAtASpaceOrEnter) {
    struct Case {
        const char* name;
        std::u32string typed;
        bool enter;  // Enter after the typing
        Strings speech;
        Strings sounds;
    };
    const Strings five = {"PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:eletter",
                          "PLAY_ECHO:eletter"};
    // Takes the list by value, so `five` stays unchanged for the next row that extends it.
    auto with = [](Strings s, std::initializer_list<std::string> more) {
        s.insert(s.end(), more);
        return s;
    };
    // A space speaks the collected word and empties it, so a second space finds nothing to say.
    // The comma in "hello, " has already emptied it before the space comes. A tab plays the sign
    // sound but does not touch the word, so "ab", tab, "c" is spoken as "abc".
    const std::vector<Case> cases = {
        {"five letters and a space", U"hello ", false, {"blocking:hello@60"}, with(five, {"PLAY_ECHO:esign"})},
        {"a comma empties the word", U"hello, ", false, {}, with(five, {"PLAY_ECHO:esign", "PLAY_ECHO:esign"})},
        {"Enter speaks the word so far",
         U"Ab1",
         true,
         {"blocking:Ab1@60"},
         {"PLAY_ECHO:ecapital", "PLAY_ECHO:eletter", "PLAY_ECHO:enumber"}},
        {"a tab leaves the word",
         U"ab\tc ",
         false,
         {"blocking:abc@60"},
         {"PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:esign", "PLAY_ECHO:eletter", "PLAY_ECHO:esign"}},
        {"two spaces speak once",
         U"ok  ",
         false,
         {"blocking:ok@60"},
         {"PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "PLAY_ECHO:esign", "PLAY_ECHO:esign"}},
    };
    typing_state->key_echo_mode = std::string("slova");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.typed);
        // Enter adds no sound of its own: "Ab1" gives three sounds for its three characters.
        if (c.enter) modes->_trigger_word_speak();
        EXPECT_EQ(speech_queued(), c.speech);
        EXPECT_EQ(sounds_queued(), c.sounds);
        // An empty word after each row also matters for the next one, which goes on with the same
        // object.
        EXPECT_EQ(modes->word_buffer, "");
    }
}

TEST_F(TypingModesTest, LeavingWordEchoMidWordDropsTheWordAtTheNextSpace) {
    typing_state->key_echo_mode = std::string("slova");
    type(U"ab");
    modes->on_set_echo_mode("voice");
    // Discards the announcement of the new mode and, below, the sounds of the two letters, so that
    // the next check sees only the space.
    speech_queued();
    sounds_queued();
    EXPECT_EQ(modes->word_buffer, "ab");
    // In the character echo the space is spoken by its mapped name, but it still clears the word
    // left over from the word echo.
    type(U" ");
    EXPECT_EQ(speech_queued(), Strings{"purge:mezera"});
    EXPECT_EQ(modes->word_buffer, "");
    // Back in the word echo, nothing of the old word is left to speak.
    modes->on_set_echo_mode("slova");
    speech_queued();
    type(U" ");
    EXPECT_EQ(speech_queued(), Strings{});
}

TEST_F(TypingModesTest, OutsideWordEchoTheWordIsNeitherKeptNorSpoken) {
    for (const char* echo : {"voice", "sound"}) {
        SCOPED_TRACE(echo);
        typing_state->key_echo_mode = std::string(echo);
        type(U"hi");
        EXPECT_EQ(modes->word_buffer, "");
        // Enter with no word collected must not queue a spoken word.
        modes->_trigger_word_speak();
        // The character echo leaves messages such as "purge:h" here, so the queue need not be
        // empty. The test is for the prefix: rfind from position 0 matches only at the start of
        // the string.
        for (const std::string& m : speech_queued()) EXPECT_EQ(m.rfind("blocking:", 0), std::string::npos) << m;
        sounds_queued();
    }
}

class AutomaticKeyboardTest : public TypingModesTest {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once and leaves the window pointers null. TearDown still
        // runs after a skip, which is why it checks them.
        if (!testing::use_private_display()) GTEST_SKIP() << "no X display";
        testing::ensure_gui_app();
        TypingModesTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "typing");
        input_field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(300, 30));
        editor = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 40), wxSize(300, 100), wxTE_MULTILINE);
        // wxWANTS_CHARS lets the panel receive keys such as Tab and Enter itself instead of having
        // them used for navigation. It stands in for a focused window that is not a text control.
        sink = new wxPanel(frame, wxID_ANY, wxPoint(0, 150), wxSize(50, 50), wxWANTS_CHARS);
        frame->Show();
        // Needs both controls to exist, so it comes after their creation.
        modes->attach_controls(input_field, editor);
    }
    void TearDown() override {
        // The dialog goes before the frame that is its parent. Destroying a top-level window is
        // deferred, so the event loop is pumped afterwards to let the deletion happen.
        if (dialog) dialog->Destroy();
        if (frame) frame->Destroy();
        testing::pump_for(20ms);
    }
    // Focus can arrive some events after SetFocus, so this waits until wxWidgets reports it.
    // Callers must check the result, or a row could run with the focus of the row before.
    bool focus(wxWindow* w) {
        w->SetFocus();
        return testing::pump_until([&] { return wxWindow::FindFocus() == w; });
    }

    wxFrame* frame = nullptr;
    wxTextCtrl* input_field = nullptr;
    wxTextCtrl* editor = nullptr;
    wxPanel* sink = nullptr;
    wxDialog* dialog = nullptr;
};

TEST_F(AutomaticKeyboardTest, TheFocusedControlDecides) {
    dialog = new wxDialog(frame, wxID_ANY, "field");
    auto* dialog_field = new wxTextCtrl(dialog, wxID_ANY, "");
    struct Case {
        std::string mode;
        wxWindow* focused;
        bool input_pending;
        bool braille;
    };
    // Focus and a waiting INPUT matter only for "automatic", which gives Braille when no text
    // control has the focus and no INPUT is pending. "classic" and "braille" hold wherever the
    // focus is.
    const std::vector<Case> cases = {
        {"automatic", input_field, false, false},
        {"automatic", editor, false, false},
        // The window's own key sink during a run.
        {"automatic", sink, false, true},
        // ... while the program waits for INPUT.
        {"automatic", sink, true, false},
        {"automatic", dialog_field, false, false},
        {"classic", sink, false, false},
        {"braille", input_field, false, true},
        {"braille", dialog_field, true, true},
    };
    for (const Case& c : cases) {
        // `c` is a reference into the vector, so the pointer difference is the row's index. It
        // tells apart the rows that share a mode.
        SCOPED_TRACE(c.mode + " " + std::to_string(&c - cases.data()));
        // The dialog stays hidden until a row needs it, and must be shown before its field can
        // take the focus.
        if (c.focused == dialog_field) dialog->Show();
        ASSERT_TRUE(focus(c.focused));
        typing_state->keyboard_mode = c.mode;
        interactive->inline_input_active = c.input_pending;
        // The two queries can differ: with "automatic", the input field focused and no INPUT
        // pending, this one is false and the one without focus is true.
        EXPECT_EQ(modes->_is_braille_currently_active(), c.braille);
        // The ports' test knows no focus: only the type and the INPUT.
        EXPECT_EQ(modes->braille_active_without_focus(),
                  c.mode == "braille" || (c.mode == "automatic" && !c.input_pending));
        // Hidden again so that the next row can give the focus back to a control in the frame.
        if (c.focused == dialog_field) dialog->Hide();
    }
}

}  // namespace
}  // namespace vontra
