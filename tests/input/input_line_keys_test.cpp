// The spoken editing of the input line in a real main window: keys pressed
// for real (XTest), the words the recording engine was given and the sounds
// queued (the sound worker is stopped), case by case.
#include "basic/memory_map.h"
#include "input/input_line.h"
#include "input/text_clipboard.h"
#include "input_window.h"
#include "support/fake_clipboard.h"
#include "support/real_keys.h"

namespace vontra {
namespace {

using testing::FakeClipboard;
using testing::InputWindowTest;
using testing::pump_until;
using testing::RealKeys;
using Strings = std::vector<std::string>;

std::string x_times(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

// One row of the table: the state the field is put into, the keys pressed, and what the text,
// caret, speech and sounds must be afterwards. The members from clipboard_before on have defaults,
// so a row that is not about them can leave them out.
struct KeyCase {
    const char* name;
    std::string text;
    long caret;
    // Half-open, as the control counts it: {1, 3} in "abcd" is "bc".
    std::optional<std::pair<long, long>> selection;  // tracked as spoken too
    Strings keys;  // RealKeys names; "+ f" / "- f": held down / let go
    std::string text_after;
    // -1 leaves the caret unchecked, as in the Copy row.
    long caret_after;
    Strings speech;
    Strings sounds;
    std::optional<std::string> clipboard_before = std::nullopt;
    // Compared only when set; a row without it makes no claim about what the clipboard holds in
    // the end.
    std::optional<std::string> clipboard_after = std::nullopt;
    bool clipboard_fails = false;
    bool arrows_silent = false;  // cell 51257 above 0
};

std::vector<KeyCase> key_cases() {
    // The two lengths lie on either side of a limit: 100 characters are spoken in full, 101 are
    // given as a count.
    const std::string c100 = x_times(100), c101 = x_times(101);
    // A key that cannot move or delete clicks and then beeps. End gives the same pair even when it
    // moves the caret, as its row from 0 to 3 shows.
    const Strings click{"CLICK:2"}, click_beep{"CLICK:2", "BEEP"};
    const std::pair<long, long> bc{1, 3};
    return {
        {"Tab is consumed", "abc", 1, {}, {"Tab"}, "abc", 1, {}, {}},
        {"Select all of 100 characters says them", c100, 0, {}, {"C-a"}, c100, -1, {"Selected " + c100}, {}},
        {"Select all of 101 characters says the count", c101, 0, {}, {"C-a"}, c101, -1,
         {"Selected 101 characters."}, {}},
        {"Select all on an empty line beeps; Left drops it with the tone", "", 0, {}, {"C-a", "Left"}, "", 0, {},
         {"BEEP", "CLICK:2", "SOUND:200/50/5", "BEEP"}},
        {"Copy and cut without a selection are silent", "abc", 1, {}, {"C-c", "C-x"}, "abc", 1, {}, {}, "kept",
         "kept"},
        {"Copy", "abcd", 0, bc, {"C-c"}, "abcd", -1, {"Copied, bc"}, {}, "kept", "bc"},
        {"Cut of 101 characters says the count", c101 + "y", 0, std::pair{0L, 101L}, {"C-x"}, "y", 0,
         {"Cut 101 characters."}, {}, {}, c101},
        {"Cut", "abcd", 0, bc, {"C-x"}, "ad", 1, {"Cut, bc"}, {}, "kept", "bc"},
        {"Copy to a clipboard that fails says so", "abcd", 0, bc, {"C-c"}, "abcd", -1, {"Clipboard not available."},
         {}, "kept", "kept", true},
        {"Cut to a clipboard that fails leaves the text", "abcd", 0, bc, {"C-x"}, "abcd", -1,
         {"Clipboard not available."}, {}, "kept", "kept", true},
        {"Paste: every line break one blank", "", 0, {}, {"C-v"}, "a b c d", 7, {"Pasted, a b c d"}, {},
         "a\r\nb\rc\nd"},
        {"Paste of 101 characters says the count", "", 0, {}, {"C-v"}, c101, 101, {"Pasted, 101 characters."}, {},
         c101},
        {"Paste of nothing is silent", "abc", 1, {}, {"C-v"}, "abc", 1, {}, {}, ""},
        {"Left at the start: the first character, then the beep", "abc", 0, {}, {"Left"}, "abc", 0, {"a"},
         click_beep},
        {"Left speaks the character after the new caret", "abc", 2, {}, {"Left"}, "abc", 1, {"b"}, click},
        {"Right speaks the character at the new caret, then silently to the end, then the beep", "abc", 1, {},
         {"Right", "Right", "Right"}, "abc", 3, {"c"}, {"CLICK:2", "CLICK:2", "CLICK:2", "BEEP"}},
        {"The arrows do not click while cell 51257 is set; Home does", "abc", 2, {}, {"Left", "Right", "Home"},
         "abc", 0, {"b", "c", "a"}, click, {}, {}, false, true},
        {"Home speaks the first character", "abc", 2, {}, {"Home"}, "abc", 0, {"a"}, click},
        {"Home on an empty line beeps", "", 0, {}, {"Home"}, "", 0, {}, click_beep},
        {"End always beeps", "abc", 0, {}, {"End"}, "abc", 3, {}, click_beep},
        {"Backspace at the start beeps and deletes nothing", "abc", 0, {}, {"Back"}, "abc", 0, {}, click_beep},
        {"Backspace speaks the removed character", "ab!", 3, {}, {"Back"}, "ab", 2, {"exclamation mark"}, click},
        {"Delete at the end beeps", "abc", 3, {}, {"Del"}, "abc", 3, {}, click_beep},
        {"Delete speaks the removed character", "abc", 0, {}, {"Del"}, "bc", 0, {"a"}, click},
        {"Ctrl+Backspace removes only the character it speaks", "ab cd", 5, {}, {"C-Back"}, "ab c", 4, {"d"},
         click},
        {"Backspace over a selection", "abcd", 0, bc, {"Back"}, "ad", 1, {"Deleted bc"}, click},
        {"Delete over 101 characters says the count", c101, 0, std::pair{0L, 101L}, {"Del"}, "", 0,
         {"Deleted 101 characters."}, click},
        {"A character typed over a selection replaces it: no tone at the next Left", "abcd", 0, bc, {"y", "Left"},
         "ayd", 1, {"y", "y"}, click},
        {"Shift+Right speaks the selection; a plain Right drops it with the tone", "abc", 0, {},
         {"S-Right", "Right"}, "abc", 2, {"a selected.", "c"}, {"CLICK:2", "CLICK:2", "SOUND:200/50/5"}},
        {"Shift+Left at the start beeps", "abc", 0, {}, {"S-Left"}, "abc", 0, {}, click_beep},
        {"Ctrl+Right and Ctrl+Left go word start to word start", "alpha beta gamma", 0, {},
         {"C-Right", "C-Right", "C-Left"}, "alpha beta gamma", 6, {"beta", "gamma", "beta"},
         {"CLICK:2", "CLICK:2", "CLICK:2"}},
        {"Ctrl+Left at the start beeps", "abc", 0, {}, {"C-Left"}, "abc", 0, {}, click_beep},
        {"Escape outside line editing does nothing", "abc", 1, {}, {"Escape"}, "abc", 1, {}, {}},
    };
}

class InputLineKeysTest : public InputWindowTest {
protected:
    FakeClipboard clipboard;
    // Declared after `clipboard`, so it is destroyed first and its scope ends while the fake still
    // exists.
    ScopedTextClipboard scoped_clipboard{clipboard};

    // Presses `keys` in the input line; returns once all their speech and
    // sounds have come.
    bool press(const Strings& keys) {
        RealKeys real(frame->input_field);
        for (const auto& key : keys) {
            // A leading "+ " or "- " means hold or let go, and the key's name starts at index 2:
            // "+ f" gives down("f"). Names such as "C-a" have their sign later in the string, so
            // they go to the plain press.
            const bool held = key.size() > 2 && (key[0] == '+' || key[0] == '-') && key[1] == ' ';
            const bool done = held ? (key[0] == '+' ? real.down(key.substr(2)) : real.up(key.substr(2)))
                                   : real.press(key);
            // Gives up at the first key that could not be sent; the keys after it would be heard
            // in a state the row does not describe.
            if (!done) return false;
        }
        settle();
        return true;
    }
};

TEST_F(InputLineKeysTest, EveryEditingKeyIsHeard) {
    ASSERT_TRUE(focus(frame->input_field));
    wxTextCtrl* field = frame->input_field;
    // All rows run in one window, so whatever a row could have changed is set again here before
    // its keys: clipboard, cell 51257, text, caret and selection.
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.name);
        clipboard.held = c.clipboard_before;
        clipboard.fails = c.clipboard_fails;
        frame->memory_map->poke(51257, c.arrows_silent ? 1 : 0);
        // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look
        // like typing.
        field->ChangeValue(wxString::FromUTF8(c.text));
        field->SetInsertionPoint(c.caret);
        InputLine& line = frame->input_line();
        // The line keeps its own selection range beside the control's, with -1 for none. A range
        // left over from the row before would make a plain arrow play the tone of a dropped
        // selection.
        line.input_field_sel_from = line.input_field_sel_to = -1;
        if (c.selection) {
            field->SetSelection(c.selection->first, c.selection->second);
            line.input_field_sel_from = c.selection->first;
            line.input_field_sel_to = c.selection->second;
        }
        // What the preparation itself caused must be over before the mark is taken and the sound
        // queue emptied; otherwise it would be counted as the work of the row's keys.
        settle();
        sounds();
        const size_t mark = recording->speaks().size();

        ASSERT_TRUE(press(c.keys));
        EXPECT_EQ(field->GetValue().utf8_string(), c.text_after);
        if (c.caret_after >= 0) {
            EXPECT_EQ(field->GetInsertionPoint(), c.caret_after);
        }
        EXPECT_EQ(spoken_since(mark), c.speech);
        // Nothing the line said was cut by the Ctrl key pressed with it.
        const auto calls = recording->speaks();
        // A call with no words that cuts is allowed before the first words, where Ctrl goes down
        // ahead of the key it modifies. After words have been spoken it would silence them, so it
        // fails the row.
        bool said = false;
        for (size_t i = mark; i < calls.size(); ++i) {
            EXPECT_FALSE(said && calls[i].spoken.empty() && calls[i].cut) << "cut at call " << i;
            said = said || !calls[i].spoken.empty();
        }
        EXPECT_EQ(sounds(), c.sounds);
        if (c.clipboard_after) {
            EXPECT_EQ(clipboard.held, c.clipboard_after);
        }
        // The focus must still be here, or Tab was not consumed; the next row's keys need it as
        // well.
        EXPECT_EQ(wxWindow::FindFocus(), field);
    }
    frame->memory_map->poke(51257, 0);
}

TEST_F(InputLineKeysTest, EnterOnAnEmptyLineAndEscapeInLineEditing) {
    ASSERT_TRUE(focus(frame->input_field));
    // Outside line editing an empty line is handed over and echoed.
    size_t mark = recording->speaks().size();
    // Taken before the key, so that the comparison below sees exactly what Enter added: the empty
    // line echoed as a bare line break, then the prompt.
    const std::string greeting = console();
    ASSERT_TRUE(press({"Enter"}));
    // Waits for the whole list to be equal, so an extra text spoken before "Ready" makes the wait
    // fail instead of being overlooked.
    ASSERT_TRUE(pump_until([&] { return spoken_since(mark) == Strings{"Ready"}; }));
    EXPECT_EQ(console(), greeting + "\nReady\n");
    EXPECT_EQ(sounds(), Strings{"CLICK:2"});

    // A program line to edit: Escape says "Cancelled", then the prompt
    // follows it, and the line is left as it was.
    frame->editor->SetValue("10 PRINT 1\n");
    frame->Raise();
    keys().Text("EDIT 10\r");
    ASSERT_TRUE(pump_until([&] { return frame->line_edit_mode && frame->input_field->GetValue() == "10 PRINT 1"; }));
    settle();
    // Marked again once things are quiet, so that what EDIT itself says is not counted with
    // Escape's words.
    mark = recording->speaks().size();
    ASSERT_TRUE(press({"Escape"}));
    ASSERT_TRUE(pump_until([&] { return spoken_since(mark) == (Strings{"Cancelled", "Ready"}); }));
    EXPECT_FALSE(frame->line_edit_mode);
    EXPECT_FALSE(frame->inline_input_active);
    EXPECT_EQ(frame->input_field->GetValue(), "");

    // Emptied and entered in line editing: nothing runs, the prompt comes back.
    keys().Text("EDIT 10\r");
    ASSERT_TRUE(pump_until([&] { return frame->line_edit_mode && frame->input_field->GetValue() == "10 PRINT 1"; }));
    settle();
    // Emptying the field also speaks ("Selected ...", "Deleted ..."), which is why the mark is set
    // after it.
    ASSERT_TRUE(press({"C-a", "Del"}));
    mark = recording->speaks().size();
    const std::string before = console();
    ASSERT_TRUE(press({"Enter"}));
    ASSERT_TRUE(pump_until([&] { return spoken_since(mark) == Strings{"Ready"}; }));
    EXPECT_FALSE(frame->line_edit_mode);
    EXPECT_EQ(frame->editor->GetValue(), "10 PRINT 1\n");
    // No line break comes before the prompt here, unlike Enter on an empty line outside line
    // editing, which added "\nReady\n".
    EXPECT_EQ(console(), before + "Ready\n");
}

TEST_F(InputLineKeysTest, BrailleChordsAreTakenAtTheLastRelease) {
    ASSERT_TRUE(focus(frame->input_field));
    frame->on_set_keyboard_type("braille");
    settle();
    wxTextCtrl* field = frame->input_field;
    field->ChangeValue("ac");
    // The caret stands between "a" and "c", so two chords for "b" give "abbc" and move it from 1
    // to 3. This shows that chords are inserted at the caret and not at the end.
    field->SetInsertionPoint(1);
    // Dots 1 and 2 make "b", released in either order.
    for (const Strings& keys : {Strings{"+ f", "+ d", "- f", "- d"}, Strings{"+ f", "+ d", "- d", "- f"}}) {
        // One "b" is expected for each chord. Letting go of the first key must not leave the other
        // dot behind as a letter of its own.
        const size_t mark = recording->speaks().size();
        ASSERT_TRUE(press(keys));
        EXPECT_EQ(spoken_since(mark), Strings{"b"});
    }
    EXPECT_EQ(field->GetValue(), "abbc");
    EXPECT_EQ(field->GetInsertionPoint(), 3);
    // A letter outside the table is refused; a blank goes in.
    size_t mark = recording->speaks().size();
    // The refused "q" adds nothing to the text, so only the blank goes in at caret 3: "abb c".
    ASSERT_TRUE(press({"q", "Space"}));
    EXPECT_EQ(spoken_since(mark), (Strings{"Invalid key in Braille keyboard mode.", "space"}));
    EXPECT_EQ(field->GetValue(), "abb c");
    // A key left in either set would count as held and join the next chord.
    EXPECT_TRUE(frame->run_keyboard().active_braille_keys.empty());
    EXPECT_TRUE(frame->run_keyboard().braille_chord_keys.empty());
}

}  // namespace
}  // namespace vontra
