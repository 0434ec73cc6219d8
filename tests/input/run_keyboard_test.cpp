// The keyboard of a running program without a window: key events in, the
// pending KEY$ key, the Braille keyboard ports and the queued sounds and
// speech out; and KEY$ read by a BASIC program for every key code.
#include "input/run_keyboard.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include "basic/interpreter.h"
#include "basic/kamenicky.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
#include "console/virtual_screen.h"
#include "core/codepoints.h"
#include "input/braille_input_handler.h"
#include "lang/lang.h"
#include "platform/key_state.h"
#include "queued_messages.h"
#include "speech/speech_calls.h"
#include "support/gui_app.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "typing_parts.h"

namespace vontra {
namespace {

using testing::take_all;
using Strings = std::vector<std::string>;

// F D S J K L are dots 1 to 6; Space with dot 1 locks upper case.
constexpr const char* kTable = R"({
  "key_to_dot_map": {"F": "1", "D": "2", "S": "3", "J": "4", "K": "5", "L": "6"},
  "wx_key_map": {"70": "F", "68": "D", "83": "S", "74": "J", "75": "K", "76": "L"},
  "modes": {"LOWERCASE": {"1": "a", "15": "e", "12": "b", "2": " "}, "NUMERIC": {"1": "1"}},
  "prefixes": {"3456": "NUMERIC_LOCK", "SPACE+1": "UPPERCASE_LOCK", "45": "CTRL_ONCE"}
})";

// One key event: 'd' key-down, 'u' key-up, 'c' char, 'f' the focus lost.
struct Ev {
    // Besides the four above, 'L' and 'l' set the live Shift state down and up without sending an
    // event.
    char kind;
    int code = 0;
    int mods = 0;  // wxMOD_SHIFT, wxMOD_CONTROL
};
// Short makers, so that a case reads as a list of events. Modifiers are given with each event;
// nothing carries over from an earlier Shift or Ctrl.
Ev down(int code, int mods = 0) { return {'d', code, mods}; }
Ev up(int code, int mods = 0) { return {'u', code, mods}; }
Ev chr(int code, int mods = 0) { return {'c', code, mods}; }
const Ev focus_lost{'f'};
// Shift goes down or up on the keyboard itself, without a key event.
const Ev live_shift_down{'L'};
const Ev live_shift_up{'l'};
// A key pressed and released, with its char event between when it types.
std::vector<Ev> press(int code, int typed = 0, int mods = 0) {
    // `typed` 0 leaves the char event out, for keys the handler consumes at key-down. press('A',
    // 'a') gives three events, press(WXK_RETURN) gives two.
    std::vector<Ev> events{down(code, mods)};
    if (typed) events.push_back(chr(typed, mods));
    events.push_back(up(code, mods));
    return events;
}

// Drives a RunKeyboard with hand-made events and reads what it leaves behind: the pending key, the
// port values, the two queues and `log`. The callbacks that would reach the window are replaced by
// flags and log entries, so a test sets `speaking` or `paused` and sees the effect at the next
// event.
class RunKeyboardTest : public ::testing::Test, protected testing::TypingParts {
protected:
    void SetUp() override {
        // Key events need the toolkit, and the toolkit needs a display. Without one the rest of
        // the setup does not run and the test is skipped.
        if (!testing::use_private_display()) GTEST_SKIP() << "no X display";
        testing::ensure_gui_app();
        dir.write("braille.json", kTable);
        // The handler reads the table from the file, so the file is written first. It shares the
        // sound queue, which puts the clicks of its prefixes in order with the keyboard's own
        // sounds.
        braille = std::make_unique<BrailleInputHandler>(dir.path() / "braille.json", sound_queue);
        RunKeyboard::Dependencies d;
        d.typing = modes.get();
        d.state = interactive;
        d.sound_queue = sound_queue;
        d.speech = speech.get();
        d.tts_interrupt_event = interrupt;
        // The lambdas read the fixture's flags when they are called, so a test can change them
        // after the keyboard has been built.
        d.is_in_blocking_speak = [this] { return speaking; };
        d.is_sound_playing = [] { return false; };
        d.program_is_paused_by_user = [this] { return paused; };
        // Only logs: `paused` stays false, so the keys after a Shift+F2 are not taken as keys of a
        // paused program unless a test sets the flag.
        d.on_pause_program = [this] { log.push_back("pause"); };
        // Clears the flag as well, so that one key resumes and the next one is an ordinary key
        // again.
        d.on_resume_program = [this] {
            log.push_back("resume");
            paused = false;
        };
        d.braille_handler = [this] { return braille.get(); };
        VirtualScreen::Dependencies v;
        v.state = interactive;
        v.pause_event = pause_event;
        v.sound_queue = sound_queue;
        v.tts_queue = tts_queue;
        v.tts_interrupt_event = interrupt;
        v.speech = speech.get();
        // Its widget steps (the focus back to the input line) are not run here.
        v.post_to_gui = [](std::function<void()>) {};
        // Built before the keyboard, which is given a plain pointer to it. Both use the same
        // queues and the same interrupt event.
        screen = std::make_unique<VirtualScreen>(std::move(v));
        d.virtual_screen = screen.get();
        d.memory_map = memory;
        d.type_into_input_line = [this](char32_t c) { log.push_back("input line " + utf8_of(c)); };
        // The keyboard's calls run in the virtual time of the parts' clock.
        DelayedCalls::ScopedVirtualTime virtual_time(clock);
        keyboard = std::make_unique<RunKeyboard>(std::move(d));
        // Most cases are about a running program; a case with no run turns this off itself.
        interactive->interpreter_is_running = true;
    }

    // Sends the events; one letter each: 's' passed on (skipped), '.' consumed.
    std::string send(const std::vector<Ev>& events) {
        // The result is compared letter by letter with the events. Losing the focus and a live
        // Shift change add no letter, so press('A', 'a') followed by focus_lost still gives "s.s".
        std::string skipped;
        for (const Ev& ev : events) {
            if (ev.kind == 'f') {
                wxFocusEvent lost(wxEVT_KILL_FOCUS);
                keyboard->on_kill_focus(lost);
                continue;
            }
            if (ev.kind == 'L' || ev.kind == 'l') {
                // Changes the state the keyboard can ask for and nothing else; no handler is told
                // of it.
                live_keys->set(Key::shift, ev.kind == 'L');
                continue;
            }
            const wxEventType type = ev.kind == 'd' ? wxEVT_KEY_DOWN : ev.kind == 'u' ? wxEVT_KEY_UP : wxEVT_CHAR;
            wxKeyEvent e(type);
            e.m_keyCode = ev.code;
            // Key-down and key-up of a letter report its upper-case code;
            // a char event the character typed; keys without one have none.
            e.m_uniChar = ev.code < WXK_START || ev.code == WXK_DELETE ? ev.code : WXK_NONE;
            // Taken from the event's own `mods`, independent of the live state above, so the two
            // can be made to disagree.
            e.SetShiftDown(ev.mods & wxMOD_SHIFT);
            e.SetControlDown(ev.mods & wxMOD_CONTROL);
            if (ev.kind == 'd') keyboard->on_key_down(e);
            if (ev.kind == 'u') keyboard->on_key_up(e);
            if (ev.kind == 'c') keyboard->on_char(e);
            // A new event counts as not skipped. An 's' therefore means that the handler called
            // Skip() and let the toolkit go on with the key.
            skipped += e.GetSkipped() ? 's' : '.';
        }
        return skipped;
    }
    // Ports $89, $8A, $8C and $8D, in that order; $8B is not read. In the cases below $89 holds
    // Space as 128 and the Braille dots from 1 up, $8A keypad Enter 128, Delete 64 and Backspace
    // 32, and $8C Shift 64.
    std::array<int, 4> ports() {
        return {keyboard->_get_inp_keyboard_state(137), keyboard->_get_inp_keyboard_state(138),
                keyboard->_get_inp_keyboard_state(140), keyboard->_get_inp_keyboard_state(141)};
    }

    // Members are destroyed from the last to the first. `keyboard` stands at the end because it
    // holds a pointer to the screen and calls back into the fixture; move it up and it would
    // outlive things it uses.
    testing::TempDir dir;
    // Shift as the keyboard has it, which the combinations read.
    std::shared_ptr<FakeKeyState> live_keys = std::make_shared<FakeKeyState>();
    // Puts `live_keys` in place for the life of the fixture, so the machine's real Shift key
    // cannot disturb a test.
    ScopedKeyState scoped_keys{live_keys};
    std::shared_ptr<MemoryMap> memory = std::make_shared<MemoryMap>(std::string());
    EventPtr pause_event = make_event(true);
    std::unique_ptr<VirtualScreen> screen;
    EventPtr interrupt = make_event();
    bool speaking = false;
    bool paused = false;
    Strings log;
    std::unique_ptr<BrailleInputHandler> braille;
    std::unique_ptr<RunKeyboard> keyboard;
};

// Lets a case chain presses: press('A', 'a') + press('B', 'b') is six events in a row. `a` is a
// copy, so the operands stay as they were.
std::vector<Ev> operator+(std::vector<Ev> a, const std::vector<Ev>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RunKeyboardTest, KeysBecomeThePendingKeyThePortsAndTheirSounds) {
    struct Case {
        const char* name;
        std::string keyboard_type = "classic";  // "braille": Braille active
        // "voice" speaks each typed character. "slova" plays a sound per letter instead and speaks
        // the word at Enter.
        std::string echo = "voice";
        bool input_pending = false;
        bool running = true;
        std::vector<Ev> events;
        // One letter per key event, as send() returns them.
        std::string skipped;
        std::string key = "";  // KEY$ once the events are done
        // Read after the last event, so a value other than 0 means that the case ends with a key
        // still held.
        std::array<int, 4> ports = {0, 0, 0, 0};
        Strings sounds = {};
        Strings speech = {};
        Strings log = {};
    };
    const Strings click = {"CLICK:2"};
    // Braille cases follow kTable. F and K are dots 1 and 5: with Space held the port reads
    // 128+1+16 = 145, and as a chord "15" types "e". J and K make "45", the one-time control
    // prefix, which clicks; the F after it is "a", so the key is Ctrl+A, code 1, and nothing is
    // spoken.
    const std::vector<Case> cases = {
        {.name = "two typed keys: the later one",
         .events = press('A', 'a') + press('B', 'b'),
         .skipped = "s.ss.s",
         .key = "b",
         .speech = {"echo:a", "echo:b"}},
        {.name = "Enter", .events = press(WXK_RETURN), .skipped = ".s", .key = "\r", .sounds = click},
        {.name = "keypad Enter held",
         .events = {down(WXK_NUMPAD_ENTER)},
         .skipped = ".",
         .key = "\r",
         .ports = {0, 128, 0, 0},
         .sounds = click},
        {.name = "Backspace held",
         .events = {down(WXK_BACK)},
         .skipped = ".",
         .key = "\b",
         .ports = {0, 32, 0, 0},
         .sounds = click},
        {.name = "Shift+Backspace",
         .events = press(WXK_BACK, 0, wxMOD_SHIFT),
         .skipped = ".s",
         .key = "\x19",
         .sounds = click},
        {.name = "Delete held",
         .events = {down(WXK_DELETE)},
         .skipped = ".",
         .key = "\x07",
         .ports = {0, 64, 0, 0},
         .sounds = click},
        {.name = "Escape: no click", .events = press(WXK_ESCAPE), .skipped = ".s", .key = "\x1b"},
        {.name = "Ctrl+Shift+C while running",
         .events = press('C', 0, wxMOD_CONTROL | wxMOD_SHIFT),
         .skipped = ".s",
         .key = "\x03"},
        {.name = "Ctrl+Shift+C with no run: passed on",
         .running = false,
         .events = press('C', 0, wxMOD_CONTROL | wxMOD_SHIFT),
         .skipped = "ss",
         .key = ""},
        {.name = "Tab", .events = press(WXK_TAB), .skipped = ".s", .key = ""},
        {.name = "Space alone: 32 at its release, once",
         .events = {down(WXK_SPACE), chr(' '), down(WXK_SPACE), chr(' '), up(WXK_SPACE)},
         .skipped = "s.s.s",
         .key = " "},
        {.name = "Space held: port $89", .events = {down(WXK_SPACE)}, .skipped = "s", .ports = {128, 0, 0, 0}},
        {.name = "Space while an INPUT waits: nothing at its release",
         .input_pending = true,
         .events = press(WXK_SPACE, ' '),
         .skipped = "s.s",
         .log = {"input line  "}},
        {.name = "a character while an INPUT waits goes to the input line",
         .input_pending = true,
         .events = press('X', 'x'),
         .skipped = "s.s",
         .log = {"input line x"}},
        {.name = "Shift held: port $8C",
         .events = {down(WXK_SHIFT, wxMOD_SHIFT)},
         .skipped = "s",
         .ports = {0, 0, 64, 0}},
        {.name = "Enter in word echo speaks the word",
         .echo = "slova",
         .events = press('O', 'o') + press('K', 'k') + press(WXK_RETURN),
         .skipped = "s.ss.s.s",
         .key = "\r",
         .sounds = {"PLAY_ECHO:eletter", "PLAY_ECHO:eletter", "CLICK:2"},
         .speech = {"blocking:ok@56"}},
        {.name = "Braille: F and K held, with Space",
         .keyboard_type = "braille",
         .events = {down(WXK_SPACE), down('F'), down('K')},
         .skipped = "s..",
         .ports = {145, 0, 0, 0}},
        {.name = "standard keyboard: the same keys are no dots",
         .events = {down(WXK_SPACE), down('F'), chr('f'), down('K'), chr('k')},
         .skipped = "ss.s.",
         .key = "k",
         .ports = {128, 0, 0, 0},
         .speech = {"echo:f", "echo:k"}},
        {.name = "Braille: the chord at the first release, echoed",
         .keyboard_type = "braille",
         .events = {down('F'), down('K'), up('F'), up('K')},
         .skipped = "..ss",
         .key = "e",
         .speech = {"echo:e"}},
        {.name = "Braille: a key outside the table is refused",
         .keyboard_type = "braille",
         .events = {down('X'), chr('x'), up('X')},
         .skipped = "sss",
         .speech = {"purge:Invalid key in Braille keyboard mode."}},
        {.name = "Braille: Space still gives 32",
         .keyboard_type = "braille",
         .events = press(WXK_SPACE, ' '),
         .skipped = "s.s",
         .key = " "},
        {.name = "Braille: Space with a SPACE+ prefix is used up",
         .keyboard_type = "braille",
         .events = {down(WXK_SPACE), down('F'), up('F'), up(WXK_SPACE)},
         .skipped = "s.ss",
         .sounds = {"CLICK:0"}},
        {.name = "Braille: a chord of a blank types a space",
         .keyboard_type = "braille",
         .events = {down('D'), up('D')},
         .skipped = ".s",
         .key = " ",
         .speech = {"echo: "}},
        {.name = "Braille: a control chord types a control character, unspoken",
         .keyboard_type = "braille",
         .events = {down('J'), down('K'), up('J'), up('K'), down('F'), up('F')},
         .skipped = "..ss.s",
         .key = "\x01",
         .sounds = {"CLICK:0"}},
        {.name = "the focus lost lets the held keys go",
         .keyboard_type = "braille",
         .events = {down(WXK_SPACE), down('F'), down(WXK_RETURN), down(WXK_SHIFT, wxMOD_SHIFT), focus_lost},
         .skipped = "s..s",
         .key = "\r",
         .sounds = click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one keyboard, and some end with keys held. Without this their port bits
        // would show up in the next case.
        keyboard->release_held_keys();
        keyboard->clear_pending_key();
        // The case with Space and dot 1 locks upper case; the lock would otherwise change the
        // letters of the cases after it.
        braille->reset_prefix_state();
        typing_state->keyboard_mode = c.keyboard_type;
        typing_state->key_echo_mode = c.echo;
        interactive->inline_input_active = c.input_pending;
        interactive->interpreter_is_running = c.running;
        log.clear();
        EXPECT_EQ(send(c.events), c.skipped);
        EXPECT_EQ(ports(), c.ports);
        EXPECT_EQ(keyboard->_get_key_buffer(), c.key);
        // Reading takes the key away: the second read must find nothing, or a program would see
        // one press twice.
        EXPECT_EQ(keyboard->_get_key_buffer(), "");
        // Taking the messages off also leaves the queues empty for the next case.
        EXPECT_EQ(take_all(*sound_queue), c.sounds);
        EXPECT_EQ(take_all(*tts_queue), c.speech);
        EXPECT_EQ(log, c.log);
        // No speech is sounding in these cases, so no key has a reason to cut any.
        EXPECT_FALSE(interrupt->is_set());
    }
}

TEST_F(RunKeyboardTest, ReleasesEmptyThePorts) {
    typing_state->keyboard_mode = std::string("braille");
    // Space, dot 1 and dot 5 give 128+1+16 = 145; keypad Enter and Backspace share the second
    // port, 128+32 = 160; Shift gives 64 in the third.
    send({down(WXK_SPACE), down('F'), down('K'), down(WXK_NUMPAD_ENTER), down(WXK_BACK), down(WXK_SHIFT)});
    EXPECT_EQ(ports(), (std::array<int, 4>{145, 160, 64, 0}));
    // Each release takes off its own bit and leaves its neighbours: 145-1 = 144 with Space and K
    // still held, 160-128 = 32 with Backspace still held.
    send({up(WXK_NUMPAD_ENTER), up('F'), up(WXK_SHIFT)});
    EXPECT_EQ(ports(), (std::array<int, 4>{144, 32, 0, 0}));
    // The Braille rows count only while Braille is active (the automatic
    // type reads the INPUT, not the focus, on the interpreter's thread).
    typing_state->keyboard_mode = std::string("automatic");
    // With no INPUT waiting the automatic type counts as Braille, so K's 16 is still seen beside
    // Space: 128+16 = 144.
    EXPECT_EQ(ports()[0], 144);
    interactive->inline_input_active = true;
    // Once an INPUT waits, the dots are left out and Space alone remains, though K is still held.
    EXPECT_EQ(ports()[0], 128);
    typing_state->keyboard_mode = std::string("classic");
    interactive->inline_input_active = false;
    EXPECT_EQ(ports()[0], 128);
    // The ends of a run: a start forgets the arrows and Space, an end every key.
    keyboard->reset_held_arrows();
    // Space is forgotten, Backspace is not. K does not show because the type is now "classic".
    EXPECT_EQ(ports(), (std::array<int, 4>{0, 32, 0, 0}));
    keyboard->release_held_keys();
    // Back to Braille before the last look, since a K still remembered would be hidden under the
    // standard type.
    typing_state->keyboard_mode = std::string("braille");
    EXPECT_EQ(ports(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(RunKeyboardTest, SpeechPauseAndTheToggles) {
    // A key while speech sounds cuts it and is delivered.
    speaking = true;
    // The key is consumed and delivered as usual; cutting the speech comes on top of that.
    EXPECT_EQ(send(press(WXK_ESCAPE)), ".s");
    EXPECT_TRUE(interrupt->is_set());
    EXPECT_EQ(keyboard->_get_key_buffer(), "\x1b");
    // The test has to clear the event itself, or the next check that it was set would pass without
    // a new cut.
    interrupt->clear();
    speaking = false;

    // While paused: cut, resumed, delivered nowhere.
    paused = true;
    // The resume callback clears `paused`, so the key that resumes is lost to KEY$ but later ones
    // are not.
    EXPECT_EQ(send({down(WXK_RETURN)}), ".");
    EXPECT_TRUE(interrupt->is_set());
    EXPECT_EQ(keyboard->_get_key_buffer(), "");
    EXPECT_EQ(log, Strings{"resume"});
    interrupt->clear();

    // Shift+F2 pauses; the open virtual screen takes every other key: Enter
    // is no key of its table, Escape closes it.
    EXPECT_EQ(send({down(WXK_F2, wxMOD_SHIFT)}), ".");
    screen->_enter_virtual_screen();
    // Drops what opening the screen queued, so that the check below sees the sounds of the three
    // keys alone.
    take_all(*sound_queue);
    EXPECT_EQ(send({down(WXK_RETURN), down(WXK_F2, wxMOD_SHIFT), down(WXK_ESCAPE)}), "...");
    // The second "pause" comes from the Shift+F2 pressed while the screen was open: it still
    // pauses and is not handled as a key of the screen.
    EXPECT_EQ(log, (Strings{"resume", "pause", "pause"}));
    // The tone answers Enter, the second message Escape; Shift+F2 adds no sound between them.
    EXPECT_EQ(take_all(*sound_queue), (Strings{"SOUND:290/100/5", "SOUND_THEN_TTS"}));
    EXPECT_FALSE(interactive->virtual_screen_active);
    EXPECT_EQ(keyboard->_get_key_buffer(), "");
    take_all(*tts_queue);
    interrupt->clear();

    // Ctrl+B and Ctrl+E on the shared stamp: the second is ignored.
    EXPECT_EQ(send({down('B', wxMOD_CONTROL), down('E', wxMOD_CONTROL)}), "..");
    // Both keys are consumed, but no time passes between them on the parts' clock, so only the
    // keyboard type changes and the echo stays "voice".
    EXPECT_EQ(typing_state->keyboard_mode.load(), "braille");
    EXPECT_EQ(typing_state->key_echo_mode.load(), "voice");
    // Ctrl+Shift+E is a KEY$ key, not the echo's cycle.
    EXPECT_EQ(send({down('E', wxMOD_CONTROL | wxMOD_SHIFT)}), ".");
    // With Shift added, Ctrl and a letter give the letter's place in the alphabet: E is the fifth,
    // code 5, as C gave 3 above.
    EXPECT_EQ(keyboard->_get_key_buffer(), "\x05");
    // Other keys go on to the toolkit (the window's shortcuts among them),
    // and so do their char events, which deliver nothing: the toolkit looks
    // for the shortcuts after them.
    EXPECT_EQ(send({down(WXK_F6), chr(WXK_F6), down(WXK_CONTROL, wxMOD_CONTROL), down('M', wxMOD_CONTROL),
                    chr(13, wxMOD_CONTROL)}),
              "sssss");
    // Ctrl+M arrives as a char event with code 13, the code of Enter. It must not turn into an
    // Enter in KEY$.
    EXPECT_EQ(keyboard->_get_key_buffer(), "");
}

// One step of a timeline: its event `ms` milliseconds after the start.
struct At {
    // Counted from the start of the case, not from the step before.
    int ms;
    Ev ev;
};

TEST_F(RunKeyboardTest, HeldArrowsAndSpaceGiveOneCodeAndALoneUpOrDownTheVirtualScreen) {
    const int S = wxMOD_SHIFT;
    // Shift pressed: its key event and the keyboard's state.
    auto shift_down = [](int ms) { return std::vector<At>{{ms, live_shift_down}, {ms, down(WXK_SHIFT, wxMOD_SHIFT)}}; };
    // The live state changes before the key event, as in shift_down, so the handler already finds
    // the new state when it asks for it.
    auto shift_up = [](int ms) { return std::vector<At>{{ms, live_shift_up}, {ms, up(WXK_SHIFT)}}; };
    // Only puts the parts one after another and does not sort, so they must be given in order of
    // time.
    auto join = [](std::initializer_list<std::vector<At>> parts) {
        std::vector<At> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        // 0 lets a lone Up or Down open the virtual screen; 1 makes them ordinary arrows.
        int screen_off;  // cell 50730
        int silent;      // cell 51257
        // Times must not decrease: the loop below waits for the next step's millisecond, and a
        // step whose time has passed would hold up all after it. Steps with the same time are sent
        // in the order listed.
        std::vector<At> timeline;
        std::vector<int> keys;  // the codes KEY$ sees, in order
        // Counts "CLICK:2" alone; other sounds are not compared.
        int clicks;
        bool screen_open = false;
    };
    // The codes are 128 plus 1 up, 2 down, 4 left, 8 right, 16 Shift, 32 Space. Left at 0 and Up
    // at 25 give 132 and then 133, as the first wait is over after 20 ms. Right at 0 and Up at 25
    // give only 128+8+1 = 137, since Right is waited for longer. With the screen allowed, a lone
    // Up waits longer still, so a Left at 40 makes it 133.
    const std::vector<Case> cases = {
        {"Left held: one code, one click; pressed again: again",
         0,
         0,
         {{0, down(WXK_LEFT)},
          {500, down(WXK_LEFT)},
          {530, down(WXK_LEFT)},
          {600, up(WXK_LEFT)},
          {700, down(WXK_LEFT)},
          {800, up(WXK_LEFT)}},
         {132, 132},
         2},
        {"released before its 20 ms: nothing", 0, 0, {{0, down(WXK_LEFT)}, {10, up(WXK_LEFT)}}, {}, 0},
        {"Up and Left within 20 ms: only 133", 1, 0, {{0, down(WXK_UP)}, {10, down(WXK_LEFT)}}, {133}, 1},
        {"Right then Up within 30 ms: only 137", 1, 0, {{0, down(WXK_RIGHT)}, {25, down(WXK_UP)}}, {137}, 1},
        {"Left then Up within 30 ms: 132 first (20 ms without Right)",
         1,
         0,
         {{0, down(WXK_LEFT)}, {25, down(WXK_UP)}},
         {132, 133},
         2},
        {"a Down tap opens the virtual screen and delivers nothing",
         0,
         0,
         {{0, down(WXK_DOWN)}, {30, up(WXK_DOWN)}},
         {},
         0,
         true},
        {"Down held alone opens it too", 0, 0, {{0, down(WXK_DOWN)}}, {}, 0, true},
        {"with cell 50730 = 1 Down is an arrow", 1, 0, {{0, down(WXK_DOWN)}, {60, up(WXK_DOWN)}}, {130}, 1},
        {"Up then Left within 50 ms: 133, the screen stays closed",
         0,
         0,
         {{0, down(WXK_UP)}, {40, down(WXK_LEFT)}},
         {133},
         1},
        {"two Up taps within 50 ms: nothing",
         0,
         0,
         {{0, down(WXK_UP)}, {10, up(WXK_UP)}, {30, down(WXK_UP)}, {40, up(WXK_UP)}},
         {},
         0},
        {"cell 51257 = 1 silences the arrows, not Shift+Space's 27",
         1,
         1,
         join({{{0, down(WXK_LEFT)}, {50, up(WXK_LEFT)}},
               shift_down(100),
               {{110, down(WXK_SPACE, S)}, {111, chr(' ', S)}, {150, up(WXK_SPACE, S)}},
               shift_up(160)}),
         {132, 27},
         1},
        {"Space then Up: 161, and the release of Space is silent",
         0,
         0,
         {{0, down(WXK_SPACE)}, {0, chr(' ')}, {10, down(WXK_UP)}, {50, up(WXK_UP)}, {60, up(WXK_SPACE)}},
         {161},
         1},
        {"Space alone: 32 at its release, no click",
         0,
         0,
         {{0, down(WXK_SPACE)}, {0, chr(' ')}, {60, up(WXK_SPACE)}},
         {32},
         0},
        {"Shift+Down+Left: 150",
         0,
         0,
         join({shift_down(0), {{5, down(WXK_DOWN, S)}, {10, down(WXK_LEFT, S)}}}),
         {150},
         1},
        {"Space+Down+Left: 166", 0, 0, {{0, down(WXK_SPACE)}, {5, down(WXK_DOWN)}, {10, down(WXK_LEFT)}}, {166}, 1},
        {"Space and the four arrows: 175",
         0,
         0,
         {{0, down(WXK_SPACE)}, {1, down(WXK_UP)}, {2, down(WXK_DOWN)}, {3, down(WXK_LEFT)}, {4, down(WXK_RIGHT)}},
         {175},
         1},
        {"Shift+Space and the four arrows: 191",
         0,
         0,
         join({shift_down(0),
               {{1, down(WXK_SPACE, S)},
                {2, down(WXK_UP, S)},
                {3, down(WXK_DOWN, S)},
                {4, down(WXK_LEFT, S)},
                {5, down(WXK_RIGHT, S)}}}),
         {191},
         1},
        // The event says no Shift: the keyboard's own state counts.
        {"Shift as the keyboard has it now", 1, 0, {{0, live_shift_down}, {0, down(WXK_LEFT)}}, {148}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory->poke(50730, c.screen_off);
        memory->poke(51257, c.silent);
        // The clock runs on from case to case, so times are measured from where it stands now.
        const auto start = clock->now();
        std::vector<int> keys;
        size_t next = 0;
        // 200 ms after the last event leaves room for the waits of 20 to 50 ms to end and for a
        // wrong second code to show itself.
        const int end = c.timeline.back().ms + 200;
        // Goes through the time in steps of 1 ms, so a key at 25 ms and a wait ending at 20 ms
        // happen in their true order.
        for (int t = 0; t <= end; ++t) {
            // The calls due now run before the keys of this moment.
            clock->advance(start + std::chrono::milliseconds(t) - clock->now());
            for (; next < c.timeline.size() && c.timeline[next].ms == t; ++next) send({c.timeline[next].ev});
            // Read at each millisecond because only the latest key is kept: 132 followed by 133
            // would otherwise be seen as 133 alone.
            const std::string key = keyboard->_get_key_buffer();
            if (!key.empty()) {
                std::size_t pos = 0;
                // KEY$ is UTF-8 text, and the arrow codes stand for characters of more than one
                // byte there. The whole character is decoded first and then turned back into its
                // code.
                keys.push_back(*kamenicky_byte(next_code_point(key, pos)));
            }
        }
        EXPECT_EQ(keys, c.keys);
        const Strings sounds = take_all(*sound_queue);
        // Opening the screen may queue sounds of its own, so the clicks are counted instead of
        // comparing the whole list.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "CLICK:2"), c.clicks);
        EXPECT_EQ(interactive->virtual_screen_active.load(), c.screen_open);
        // Every key let go, the screen closed, for the next case.
        if (interactive->virtual_screen_active) screen->_exit_virtual_screen();
        // The live Shift is set back too, since one case changes it without any key event.
        send({live_shift_up, up(WXK_SHIFT), up(WXK_UP), up(WXK_DOWN), up(WXK_LEFT), up(WXK_RIGHT), up(WXK_SPACE)});
        // Lets calls still waiting after the releases run now, in this case's time, and not in the
        // next one.
        clock->advance(std::chrono::milliseconds(100));
        // Throws away a key the clean-up itself made, such as the 32 a release of Space can give.
        keyboard->_get_key_buffer();
        take_all(*sound_queue);
        take_all(*tts_queue);
        pause_event->set();
    }
}

// KEY$ gives back the code it was given: ASC(KEY$) is the code and KEY$ is
// CHR$ of it, for every code of the code page.
TEST_F(RunKeyboardTest, KeyOfEveryCodeReadsBackThroughAscAndChr) {
    testing::RecordingFrontEnd front_end;
    front_end.memory_map = std::make_shared<MemoryMap>(std::string());
    InterpreterCallbacks callbacks = front_end.callbacks();
    int next = 0;
    callbacks.key_callback = [&] {
        keyboard->store_key(next++);
        return keyboard->_get_key_buffer();
    };
    VontraInterpreter interpreter(callbacks);
    // The run is to go through its 256 turns without being slowed to the pace of a real program.
    interpreter.run_pacer.enabled = false;
    interpreter.reset();
    interpreter.load_program(
        text_to_lines("10 FOR I=0 TO 255\n"
                      "20 K$=KEY$\n"
                      "30 IF ASC(K$)<>I THEN PRINT \"ASC\";I\n"
                      "40 IF K$<>CHR$(I) THEN PRINT \"CHR\";I\n"
                      "50 NEXT I\n"
                      "60 PRINT \"DONE\";I\n"));
    interpreter.current_line_idx = 0;
    interpreter.is_running = true;
    // Runs on the test's own thread and returns when the program has ended, so the results can be
    // read straight after it.
    interpreter._run_execution_loop();
    EXPECT_EQ(front_end.output_texts(), Strings{"DONE 256"});
    // Confirms that KEY$ asked exactly once per turn; a second request would have put the codes
    // out of step with I.
    EXPECT_EQ(next, 256);

    // A typed character comes back as typed; a code outside a byte as nothing.
    keyboard->store_key(std::string("é"));
    // The overload for text keeps the character as it is, two bytes of UTF-8, with no code in
    // between.
    EXPECT_EQ(keyboard->_get_key_buffer(), "é");
    // 256 and -1 are the first values outside 0 to 255 at either end. They must give an empty KEY$
    // and not wrap round to the codes 0 and 255.
    keyboard->store_key(256);
    EXPECT_EQ(keyboard->_get_key_buffer(), "");
    keyboard->store_key(-1);
    EXPECT_EQ(keyboard->_get_key_buffer(), "");
}

}  // namespace
}  // namespace vontra
