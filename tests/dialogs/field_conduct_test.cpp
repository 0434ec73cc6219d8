// The spoken key conduct of the single-field dialogs: keys pressed for real
// in the field (the control's own handling matters for every key passed on),
// on both dialogs and on parents standing in for the main window and for
// the text viewer; the speech and sounds queued are compared as lists.
#include <filesystem>
#include <fstream>

#include "dialogs/save_program_dialog.h"
#include "dialogs/search_text_dialog.h"
#include "field_dialogs.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::FakeClipboard;
using testing::kind_name;
using testing::Owned;
using testing::pump_until;
using testing::RealKeys;
using testing::run_modal;
using testing::sound_trace;
using testing::StandInParent;
using testing::TempDir;
using Kind = StandInParent::Kind;
using Trace = std::vector<std::string>;

// Picks the dialog that make() builds: save gives a SaveProgramDialog, find a SearchTextDialog.
enum class Which { save, find };

// One pairing of a dialog with the parent it opens on. The tests loop over these pairings, so
// behaviour tied to one dialog or one parent shows up under its own name.
struct Combo {
    Which which;
    Kind kind;
};
// The save dialog is only ever opened on the main window.
constexpr Combo kCombos[] = {{Which::save, Kind::main}, {Which::find, Kind::main}, {Which::find, Kind::viewer}};

// Goes into SCOPED_TRACE so that a failure inside the nested loops tells which pairing it came
// from, for example "save on " followed by the parent's kind name.
std::string combo_name(const Combo& c) {
    return std::string(c.which == Which::save ? "save" : "find") + " on " + kind_name(c.kind);
}

// The field before the keys: its text and caret, or a selection; the
// dialog's announced selection.
struct Start {
    // The defaults let a table row leave off what it doesn't need. {} and {"", 0} are not the
    // same: the first leaves the field as the dialog opened it, with any initial text still
    // selected, while the second writes an empty text over it.
    Start(std::optional<std::string> text_ = std::nullopt, long caret_ = 0,
          std::optional<std::pair<long, long>> selection_ = std::nullopt)
        : text(std::move(text_)), caret(caret_), selection(selection_) {}
    std::optional<std::string> text;  // none: as the dialog opened
    // Used only when a text is given; run() skips it otherwise. A selection is set afterwards and
    // then decides where the caret is.
    long caret = 0;
    // From and to, counted as positions between characters: {1, 3} in "abcd" is "bc". It is set
    // directly in the control and not by a key, so the dialog has announced nothing about it.
    std::optional<std::pair<long, long>> selection;
};

// Filled by run() after the last key, while the dialog is still open. The selection is the
// control's own and announced is the dialog's record of what it has spoken about; the two may
// differ, as they do for the find dialog's initial text.
struct Outcome {
    std::string text;
    long caret = 0;
    std::pair<long, long> selection;
    FieldSelection announced;
    Trace speech, sounds;
};

// What was queued for speech; an utterance with a follow-up is taken as
// spoken at once, so its follow-up runs.
void take_speech(TtsQueue& queue, Trace& trace) {
    // Drains the queue without waiting. Entries are appended to the trace, so one trace can
    // collect the speech of several keys in order.
    while (auto m = queue.get_nowait()) {
        // This message is handled here because its callback has to run. No speech engine takes
        // from the queue in these tests, so without the call below the follow-up, such as a beep
        // after the spoken character, would never happen.
        if (auto* with = std::get_if<msg::SPEAK_PURGE_WITH_HANDLE>(&*m)) {
            trace.push_back("WITH_HANDLE " + with->text.payload);
            if (with->on_done_cb) with->on_done_cb();
            continue;
        }
        // Any other message is moved into a queue of its own so that testing::speech_trace can put
        // it into words. Going one message at a time keeps its place among the follow-up messages
        // handled above.
        TtsQueue one;
        one.put(std::move(*m));
        for (auto& line : testing::speech_trace(one)) trace.push_back(line);
    }
}

// Builds texts of an exact length for the tests on either side of the 100 character limit. The
// count must not be negative, since the cast would turn it into a huge size.
std::string x_times(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

class FieldConductTest : public ::testing::Test {
protected:
    void SetUp() override { VONTRA_REQUIRE_WX(); }

    // The initial text reaches only the find dialog; for the save dialog it is ignored, so a case
    // that relies on it must use Which::find.
    std::unique_ptr<SingleFieldDialog> make(Which which, wxWindow* parent, const std::string& initial) {
        if (which == Which::save) return std::make_unique<SaveProgramDialog>(parent, folder.path());
        return std::make_unique<SearchTextDialog>(parent, initial);
    }

    // Opens the dialog on a new parent, sets the field up, presses the keys
    // and gathers what came of them.
    Outcome run(const Combo& combo, const Start& start, const std::vector<std::string>& keys,
                const std::function<void(StandInParent&)>& prepare = {}, const std::string& initial = {}) {
        // Declared before the dialog, so it is destroyed after it. The dialog is a child of this
        // window and reads the parent's queues and flags while it lives.
        Owned<StandInParent> parent(combo.kind);
        parent->Show();
        // Runs before the dialog is built, so that flags, handlers and echo modes set here are in
        // place for the dialog's constructor as well as for the keys.
        if (prepare) prepare(*parent);
        auto dialog = make(combo.which, parent.window, initial);
        wxTextCtrl* field = dialog->field();
        Outcome out;
        run_modal(*dialog, [&] {
            // Real key presses go to whichever window has the focus, so nothing may be pressed
            // before the field has it. If the wait fails, the failure is recorded and the outcome
            // stays at its defaults, which makes the comparisons after it fail too.
            if (!pump_until([&] { return wxWindow::FindFocus() == field; })) {
                ADD_FAILURE() << "the field never had the focus";
                return;
            }
            // The prompt falls due 100 ms after construction. Going 200 ms ahead makes it arrive
            // now, where it is thrown away; otherwise it would turn up in the speech of the first
            // key or two.
            virtual_time->advance(200ms);  // the prompt
            Trace ignored;
            take_speech(*parent->tts_queue, ignored);
            // Without a text the field keeps what the dialog put there, including the selection
            // over the find dialog's initial text. With one, the value is set before the caret,
            // because SetValue moves the insertion point.
            if (start.text) {
                field->SetValue(wxString::FromUTF8(*start.text));
                field->SetInsertionPoint(start.caret);
            }
            // Comes last because setting the insertion point would drop the selection again.
            if (start.selection) field->SetSelection(start.selection->first, start.selection->second);
            RealKeys real(field);
            for (const auto& key : keys) {
                // "+ f" holds a key down, "- f" lets it go, and any other string is one full
                // press, such as "C-a" or "Left". The length is tested first, so a one-character
                // key such as "a" or "-" is never read past its end or taken for a chord step.
                const bool chord = key.size() > 2 && (key[0] == '+' || key[0] == '-') && key[1] == ' ';
                bool pressed =
                    chord ? (key[0] == '+' ? real.down(key.substr(2)) : real.up(key.substr(2))) : real.press(key);
                // EXPECT and not ASSERT: a key that could not be sent is reported, and the keys
                // after it still run, so that keys held down by a chord are let go again.
                EXPECT_TRUE(pressed) << "key " << key;
                // Lets delayed speech fall due before the traces are read. The character removed
                // by Backspace is spoken 30 ms after the key, so 50 ms is enough for it to count
                // towards this key and not the next.
                virtual_time->advance(50ms);
                // Speech has to be taken before the sounds: take_speech runs the follow-up
                // callbacks, and a follow-up may queue a beep. In the other order the beep of the
                // last key would be missed.
                take_speech(*parent->tts_queue, out.speech);
                for (auto& s : sound_trace(*parent->sound_queue)) out.sounds.push_back(s);
            }
            // Read inside the modal run, while the field still stands as the last key left it.
            out.text = field->GetValue().utf8_string();
            out.caret = field->GetInsertionPoint();
            field->GetSelection(&out.selection.first, &out.selection.second);
            out.announced = dialog->announced;
        });
        // The parent is gone once run() returns, so what the tests look at afterwards is copied
        // into the fixture here.
        last_parent_echoed = parent->echoed;
        last_parent_toggles = parent->toggles;
        // In order: no chord keys are being gathered, no Braille key is held down, and the chord
        // has been marked as processed.
        last_chord_state = {parent->braille_chord_keys.empty(), parent->active_braille_keys.empty(),
                            parent->braille_chord_processed};
        return out;
    }

    // The members below depend on their order. The clock must exist before the scope that takes
    // it, and the clipboard before the scope that puts it in place; they are taken down in
    // reverse, so each scope ends before what it uses.
    std::shared_ptr<ManualClock> virtual_time = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime delayed{virtual_time};
    FakeClipboard clipboard;
    ScopedTextClipboard scoped_clipboard{clipboard};
    TempDir folder;
    // These three hold the latest run only. A test that calls run() twice must look at them before
    // the second call.
    std::vector<std::string> last_parent_echoed;
    std::vector<std::string> last_parent_toggles;
    std::tuple<bool, bool, bool> last_chord_state;
};

// The field's keys where both dialogs and both parents agree.
struct KeyCase {
    // Shown by SCOPED_TRACE, so it should tell what is expected and not just which key is pressed.
    const char* name;
    Start start;
    std::vector<std::string> keys;
    std::string text;
    long caret;  // -1: not looked at
    Trace speech;
    Trace sounds;
    // Compared in every case. A row that leaves it out therefore claims that no announced
    // selection remains after the last key.
    FieldSelection announced{};
    // What the clipboard holds before the keys; none means it is empty.
    std::optional<std::string> clipboard_before{};
    // None means the clipboard is not looked at afterwards, which is not the same as expecting it
    // to be empty.
    std::optional<std::string> clipboard_after{};
};

// Builds the table on each call, because many rows need the long texts as strings. To follow one
// row: in "abcd" with the caret at 2, Shift+Home selects 0 to 2 and says "ab selected."; Shift+End
// then turns about the anchor at 2 and selects 2 to 4. Only "cd selected." is spoken for that, and
// {2, 4} is the announced selection left at the end.
std::vector<KeyCase> key_cases() {
    // The two sides of the limit: 100 characters are spoken in full, while 101 are replaced by
    // their count. One row shows the exception: 101 characters that stop being selected are still
    // spoken in full.
    const std::string c100 = x_times(100), c101 = x_times(101);
    // The two commonest sound traces: a key that was handled, and a key that was handled at an
    // edge, where the beep follows the click.
    const Trace click{"CLICK 2"}, click_beep{"CLICK 2", "BEEP"};
    // The traces run over all keys of a row. In "alpha beta gamma" the words start at 0, 6 and 11
    // and the text ends at 16, so four times Ctrl+Right goes 0, 6, 11, 16, 16. The third press
    // reaches the end and only clicks; the fourth can't move and adds the beep. INTERRUPT comes
    // from pressing Ctrl, so it stands ahead of whatever the key itself says.
    return {
        {"Tab does nothing", {"abc", 1}, {"Tab"}, "abc", 1, {}, {}},
        {"Left at the start: the first character, then the beep",
         {"abc", 0},
         {"Left"},
         "abc",
         0,
         {"WITH_HANDLE ah"},
         click_beep},
        {"Left moves and speaks the character after the caret", {"abc", 2}, {"Left"}, "abc", 1, {"PURGE b"}, click},
        {"Right onto the end is silent, then the beep",
         {"abc", 2},
         {"Right", "Right"},
         "abc",
         3,
         {},
         {"CLICK 2", "CLICK 2", "BEEP"}},
        {"Right speaks the next character", {"abc", 0}, {"Right"}, "abc", 1, {"PURGE b"}, click},
        {"End in an empty field beeps", {"", 0}, {"End"}, "", 0, {}, click_beep},
        {"End at the end beeps", {"abc", 3}, {"End"}, "abc", 3, {}, click_beep},
        {"End always beeps", {"abc", 0}, {"End"}, "abc", 3, {}, click_beep},
        {"Home in an empty field beeps", {"", 0}, {"Home"}, "", 0, {}, click_beep},
        {"Home speaks the first character", {"abc", 2}, {"Home"}, "abc", 0, {"PURGE ah"}, click},
        {"Ctrl+Home is Home", {"abc", 2}, {"C-Home"}, "abc", 0, {"INTERRUPT", "PURGE ah"}, click},
        {"Up in an empty field", {"", 0}, {"Up"}, "", 0, {"PURGE Blank"}, click},
        {"Down says the whole text", {"game", 1}, {"Down"}, "game", 1, {"PURGE game"}, click},
        {"Shift+Up is Up", {"game", 1}, {"S-Up"}, "game", 1, {"PURGE game"}, click},
        {"Select all of 100 characters says them",
         {c100, 0},
         {"C-a"},
         c100,
         -1,
         {"INTERRUPT", "PURGE Selected " + c100},
         {},
         {0, 100}},
        {"Select all of 101 characters says the count",
         {c101, 0},
         {"C-a"},
         c101,
         -1,
         {"INTERRUPT", "PURGE Selected 101 characters."},
         {},
         {0, 101}},
        {"Select all in an empty field beeps; Left then drops it with the tone",
         {"", 0},
         {"C-a", "Left"},
         "",
         0,
         {"INTERRUPT"},
         {"BEEP", "CLICK 2", "SOUND 200 50 5", "BEEP"}},
        {"Copy without a selection does nothing", {"abc", 1}, {"C-c"}, "abc", 1, {"INTERRUPT"}, {}, {}, "kept", "kept"},
        {"Cut without a selection does nothing", {"abc", 1}, {"C-x"}, "abc", 1, {"INTERRUPT"}, {}, {}, "kept", "kept"},
        {"Copy",
         {"abcd", 0, std::pair{1L, 3L}},
         {"C-c"},
         "abcd",
         -1,
         {"INTERRUPT", "PURGE Copied, bc"},
         {},
         {},
         "kept",
         "bc"},
        {"Cut", {"abcd", 0, std::pair{1L, 3L}}, {"C-x"}, "ad", 1, {"INTERRUPT", "PURGE Cut, bc"}, {}, {}, "kept", "bc"},
        {"Cut of 101 characters says the count",
         {c101, 0, std::pair{0L, 101L}},
         {"C-x"},
         "",
         0,
         {"INTERRUPT", "PURGE Cut 101 characters."},
         {},
         {},
         {},
         c101},
        {"Paste of two lines writes one",
         {"", 0},
         {"C-v"},
         "a b",
         3,
         {"INTERRUPT", "PURGE Pasted, a b"},
         {},
         {},
         "a\r\nb"},
        {"Paste: every line break a blank",
         {"", 0},
         {"C-v"},
         "a b c d",
         7,
         {"INTERRUPT", "PURGE Pasted, a b c d"},
         {},
         {},
         "a\r\nb\rc\nd"},
        {"Paste over a selection replaces it",
         {"abcd", 0, std::pair{1L, 3L}},
         {"C-v"},
         "aXd",
         2,
         {"INTERRUPT", "PURGE Pasted, X"},
         {},
         {},
         "X"},
        {"Paste of 101 characters says the count",
         {"", 0},
         {"C-v"},
         c101,
         101,
         {"INTERRUPT", "PURGE Pasted, 101 characters."},
         {},
         {},
         c101},
        {"Paste of an empty clipboard does nothing", {"abc", 1}, {"C-v"}, "abc", 1, {"INTERRUPT"}, {}, {}, {}},
        {"Backspace at the start beeps", {"abc", 0}, {"Back"}, "abc", 0, {}, click_beep},
        {"Delete at the end beeps", {"abc", 3}, {"Del"}, "abc", 3, {}, click_beep},
        {"Backspace says the removed character 30 ms later", {"abd", 3}, {"Back"}, "ab", 2, {"PURGE d"}, click},
        {"Delete says the removed character", {"abc", 0}, {"Del"}, "bc", 0, {"PURGE ah"}, click},
        {"Ctrl+Backspace removes the one character it says",
         {"ab cd", 5},
         {"C-Back"},
         "ab c",
         4,
         {"INTERRUPT", "PURGE d"},
         click},
        {"Ctrl+Delete removes the one character it says",
         {"ab cd", 3},
         {"C-Del"},
         "ab d",
         3,
         {"INTERRUPT", "PURGE c"},
         click},
        {"Shift+Delete removes the one character it says", {"abc", 0}, {"S-Del"}, "bc", 0, {"PURGE ah"}, click},
        {"Shift+Backspace is Backspace", {"abc", 3}, {"S-Back"}, "ab", 2, {"PURGE c"}, click},
        {"Backspace over a selection", {"abcd", 0, std::pair{1L, 3L}}, {"Back"}, "ad", 1, {"PURGE Deleted bc"}, click},
        {"Delete over 101 characters says the count",
         {c101, 0, std::pair{0L, 101L}},
         {"Del"},
         "",
         0,
         {"PURGE Deleted 101 characters."},
         click},
        {"Ctrl+Shift+A goes on to the field", {"abc", 0, std::pair{0L, 3L}}, {"C-S-a"}, "abc", -1, {"INTERRUPT"}, {}},
        {"Ctrl alone cuts the speech", {"abc", 1}, {"Ctrl"}, "abc", 1, {"INTERRUPT"}, {}},
        {"Shift+Right and Shift+Left speak what changes",
         {"abd", 0},
         {"S-Right", "S-Right", "S-Left", "S-Left"},
         "abd",
         0,
         {"PURGE ah selected.", "PURGE b selected.", "PURGE b not selected.", "PURGE ah not selected."},
         {"CLICK 2", "CLICK 2", "CLICK 2", "CLICK 2"}},
        {"Shift+Left at the start beeps", {"abc", 0}, {"S-Left"}, "abc", 0, {}, click_beep},
        {"Shift+Right at the end beeps", {"abc", 3}, {"S-Right"}, "abc", 3, {}, click_beep},
        {"Shift+Home, then Shift+End across the anchor",
         {"abcd", 2},
         {"S-Home", "S-End"},
         "abcd",
         4,
         {"PURGE ab selected.", "PURGE cd selected."},
         {"CLICK 2", "CLICK 2"},
         {2, 4}},
        {"Shift+Home and Shift+End beep at their edge",
         {"abc", 0},
         {"S-Home", "End", "S-End"},
         "abc",
         3,
         {},
         {"CLICK 2", "BEEP", "CLICK 2", "BEEP", "CLICK 2", "BEEP"}},
        {"Shift+End, then Shift+Home across the anchor",
         {"abcd", 2},
         {"S-End", "S-Home"},
         "abcd",
         0,
         {"PURGE cd selected.", "PURGE ab selected."},
         {"CLICK 2", "CLICK 2"},
         {0, 2}},
        {"Ctrl+Right from word start to word start",
         {"alpha beta gamma", 0},
         {"C-Right", "C-Right", "C-Right", "C-Right"},
         "alpha beta gamma",
         16,
         {"INTERRUPT", "PURGE beta", "INTERRUPT", "PURGE gamma", "INTERRUPT", "INTERRUPT"},
         {"CLICK 2", "CLICK 2", "CLICK 2", "CLICK 2", "BEEP"}},
        {"Ctrl+Left back word by word",
         {"alpha beta gamma", 16},
         {"C-Left", "C-Left", "C-Left", "C-Left"},
         "alpha beta gamma",
         0,
         {"INTERRUPT", "PURGE gamma", "INTERRUPT", "PURGE beta", "INTERRUPT", "PURGE alpha", "INTERRUPT"},
         {"CLICK 2", "CLICK 2", "CLICK 2", "CLICK 2", "BEEP"}},
        {"Ctrl+Left inside a word goes to its start",
         {"alpha beta gamma", 8},
         {"C-Left"},
         "alpha beta gamma",
         6,
         {"INTERRUPT", "PURGE beta"},
         click},
        {"Ctrl+Right over a blank and a tab",
         {"ab \tcd", 0},
         {"C-Right"},
         "ab \tcd",
         4,
         {"INTERRUPT", "PURGE cd"},
         click},
        {"A plain move drops an announced selection with the tone",
         {"abc", 0},
         {"S-Right", "Right"},
         "abc",
         2,
         {"PURGE ah selected.", "PURGE c"},
         {"CLICK 2", "CLICK 2", "SOUND 200 50 5"}},
        {"Ctrl+Shift+Right over 101 characters says the count, back over them says them all",
         {c101 + " y", 0},
         {"C-S-Right", "C-S-Left"},
         c101 + " y",
         0,
         {"INTERRUPT", "PURGE 101 characters selected.", "INTERRUPT", "PURGE " + c101 + " not selected."},
         {"CLICK 2", "CLICK 2"}},
        {"Ctrl+Shift+Right over 100 characters says them",
         {c100 + " y", 0},
         {"C-S-Right"},
         c100 + " y",
         100,
         {"INTERRUPT", "PURGE " + c100 + " selected."},
         click,
         {0, 100}},
    };
}

// Runs the whole table against all three pairings. A row belongs here only if the dialogs and
// parents agree on it; differences have tests of their own further down.
TEST_F(FieldConductTest, EveryKeyIsHeardAlikeInBothDialogsOnBothParents) {
    for (const Combo& combo : kCombos) {
        for (const KeyCase& c : key_cases()) {
            SCOPED_TRACE(std::string(c.name) + " (" + combo_name(combo) + ")");
            // Set anew for each row, as the fixture and its clipboard live through the whole loop.
            // Otherwise the text cut or copied by one row would be pasted by a later one.
            clipboard.held = c.clipboard_before;
            const Outcome out = run(combo, c.start, c.keys);
            EXPECT_EQ(out.text, c.text);
            // Rows with -1 leave the caret open, mostly where a selection remains and its position
            // is not what the row is about.
            if (c.caret >= 0) {
                EXPECT_EQ(out.caret, c.caret);
            }
            EXPECT_EQ(out.speech, c.speech);
            EXPECT_EQ(out.sounds, c.sounds);
            // The ends are compared one by one, so a failure shows which end is wrong.
            EXPECT_EQ(out.announced.sel_from, c.announced.sel_from);
            EXPECT_EQ(out.announced.sel_to, c.announced.sel_to);
            if (c.clipboard_after) {
                EXPECT_EQ(clipboard.held, c.clipboard_after);
            }
        }
    }
}

// In the first case the caret goes from 3 to 1 with "bc" selected. Shift+Right then beeps in the
// save dialog, while the find dialog gives "b" back and says so. In the second the caret already
// stands at 0 with "ab" selected, and a further Shift+Left only clicks in the save dialog but adds
// a beep in the find dialog.
TEST_F(FieldConductTest, TheDialogsDifferOnlyInWhenShiftMovesMayGoAhead) {
    struct Case {
        const char* name;
        Start start;
        std::vector<std::string> keys;
        // Expected results stand side by side for the two dialogs. The parent makes no difference
        // here, so the find column serves both the main window and the viewer.
        Trace save_speech, find_speech;
        Trace save_sounds, find_sounds;
    } cases[] = {
        {"a selection up to the end, the caret at its start: Shift+Right",
         {"abc", 3},
         {"S-Left", "S-Left", "S-Right"},
         {"PURGE c selected.", "PURGE b selected."},
         {"PURGE c selected.", "PURGE b selected.", "PURGE b not selected."},
         {"CLICK 2", "CLICK 2", "CLICK 2", "BEEP"},
         {"CLICK 2", "CLICK 2", "CLICK 2"}},
        {"a selection, the caret at the start: Shift+Left",
         {"abc", 2},
         {"S-Left", "S-Left", "S-Left"},
         {"PURGE b selected.", "PURGE ah selected."},
         {"PURGE b selected.", "PURGE ah selected."},
         {"CLICK 2", "CLICK 2", "CLICK 2"},
         {"CLICK 2", "CLICK 2", "CLICK 2", "BEEP"}},
    };
    for (const Combo& combo : kCombos) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " (" + combo_name(combo) + ")");
            const bool save = combo.which == Which::save;
            const Outcome out = run(combo, c.start, c.keys);
            EXPECT_EQ(out.speech, save ? c.save_speech : c.find_speech);
            EXPECT_EQ(out.sounds, save ? c.save_sounds : c.find_sounds);
        }
    }
}

// The find dialog opens with its initial text selected in the control but with no announced
// selection. The rows show what follows: Left gives no tone for a dropped selection, whereas
// Shift+Left treats the four characters still selected as new, says "hell selected." and records
// {0, 4}.
TEST_F(FieldConductTest, TheFindDialogsInitialSelectionIsNotYetAnnounced) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string text;
        Trace speech, sounds;
        FieldSelection announced;
    } cases[] = {
        {"Left moves without the tone", {"Left"}, "hello", {"PURGE o"}, {"CLICK 2"}, {}},
        {"Backspace deletes it all", {"Back"}, "", {"PURGE Deleted hello"}, {"CLICK 2"}, {}},
        {"Shift+Left announces the rest as a new selection",
         {"S-Left"},
         "hello",
         {"PURGE hell selected."},
         {"CLICK 2"},
         {0, 4}},
        {"Shift+End first records it", {"S-End"}, "hello", {}, {"CLICK 2", "BEEP"}, {0, 5}},
        {"Shift+Home speaks only what it changes", {"S-Home"}, "hello", {"PURGE hello unselected."}, {"CLICK 2"}, {}},
        {"a typed character replaces it", {"w"}, "w", {}, {}, {}},
    };
    // Only the find dialog takes an initial text, so the parent is all that varies.
    for (Kind kind : {Kind::main, Kind::viewer}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + kind_name(kind));
            // The empty Start matters: any text given there would overwrite "hello" and lose the
            // selection the dialog made itself.
            const Outcome out = run({Which::find, kind}, {}, c.keys, {}, "hello");
            EXPECT_EQ(out.text, c.text);
            Trace speech = out.speech;
            // On the main window the typed letter goes to the parent's echo list and not to the
            // speech queue. Removing it here lets one expected trace serve both parents.
            std::erase(speech, "PURGE w");  // the viewer's echo
            EXPECT_EQ(speech, c.speech);
            EXPECT_EQ(out.sounds, c.sounds);
            EXPECT_EQ(out.announced.sel_from, c.announced.sel_from);
            EXPECT_EQ(out.announced.sel_to, c.announced.sel_to);
        }
    }
}

// The main window is handed the character and records it, with nothing queued for speech by the
// dialog. On the viewer the dialog queues the character itself, with a blank spoken as "space".
TEST_F(FieldConductTest, TypedCharactersAreEchoedByTheParent) {
    for (const Combo& combo : kCombos) {
        SCOPED_TRACE(combo_name(combo));
        const Outcome out = run(combo, {"", 0}, {"a", "b", "Space"});
        EXPECT_EQ(out.text, "ab ");
        if (combo.kind == Kind::main) {
            // The last entry ends in two blanks: one from the "echo " label and one that is the
            // typed character.
            EXPECT_EQ(last_parent_echoed, (std::vector<std::string>{"echo a", "echo b", "echo  "}));
            EXPECT_EQ(out.speech, Trace{});
        } else {
            EXPECT_EQ(out.speech, (Trace{"PURGE ah", "PURGE b", "PURGE space"}));
        }
        // Over an announced selection: it is dropped without the tone.
        const Outcome over = run(combo, {"abc", 0}, {"S-Right", "x"});
        // Shift+Right selects "a" and x takes its place. The one click belongs to Shift+Right, so
        // typing added neither a click nor the tone that a plain move would give.
        EXPECT_EQ(over.text, "xbc");
        EXPECT_EQ(over.sounds, Trace{"CLICK 2"});
        EXPECT_EQ(over.announced.sel_from, -1);
    }
    // A main window without the echo helper: the character is spoken.
    const Outcome plain =
        run({Which::save, Kind::main}, {"", 0}, {"a"}, [](StandInParent& p) { p.has_echo_helpers = false; });
    EXPECT_EQ(plain.speech, Trace{"PURGE ah"});
}

// Shift makes no difference to the two toggles. In the viewer the same keys must stay without
// effect: no text, no sound and no toggle, just the interrupt that Ctrl brings.
TEST_F(FieldConductTest, CtrlBAndCtrlEGoToTheParentsTogglesWhereItHasThem) {
    for (const Combo& combo : kCombos) {
        SCOPED_TRACE(combo_name(combo));
        const Outcome out = run(combo, {"abc", 1}, {"C-b", "C-e", "C-S-b", "C-S-e"});
        EXPECT_EQ(out.text, "abc");
        EXPECT_EQ(out.sounds, Trace{});
        EXPECT_EQ(out.speech, (Trace{"INTERRUPT", "INTERRUPT", "INTERRUPT", "INTERRUPT"}));
        const std::vector<std::string> toggled = combo.kind == Kind::main
                                                     ? std::vector<std::string>{"keyboard", "echo", "keyboard", "echo"}
                                                     : std::vector<std::string>{};
        EXPECT_EQ(last_parent_toggles, toggled);
    }
}

// Copy and Cut must beep in place of their usual message when the clipboard refuses the text.
TEST_F(FieldConductTest, WhatCannotReachTheClipboardIsNeitherCopiedNorCut) {
    // Stays set for the whole test, so all three operations meet a clipboard that fails.
    clipboard.failing = true;
    for (const Combo& combo : kCombos) {
        SCOPED_TRACE(combo_name(combo));
        const Start selected{"abcd", 0, std::pair{1L, 3L}};
        const Outcome copy = run(combo, selected, {"C-c"});
        EXPECT_EQ(copy.speech, Trace{"INTERRUPT"});
        EXPECT_EQ(copy.sounds, Trace{"BEEP"});
        const Outcome cut = run(combo, selected, {"C-x"});
        // Cut may remove the text only once the clipboard has it. Deleting first would lose "bc"
        // here, so both the text and the selection must be unchanged.
        EXPECT_EQ(cut.text, "abcd");
        EXPECT_EQ(cut.selection, (std::pair{1L, 3L}));
        EXPECT_EQ(cut.speech, Trace{"INTERRUPT"});
        EXPECT_EQ(cut.sounds, Trace{"BEEP"});
        const Outcome paste = run(combo, {"abc", 1}, {"C-v"});
        EXPECT_EQ(paste.text, "abc");
        EXPECT_EQ(paste.speech, Trace{"INTERRUPT"});
        // Unlike Copy and Cut, Paste fails without a beep, just as it does when the clipboard is
        // empty.
        EXPECT_EQ(paste.sounds, Trace{});
    }
}

// Braille chords: the Czech table (F D S J K L are dots 1 to 6; 1 a, 12 b,
// 3456 the number sign, 1 then types "1").
class FieldBrailleTest : public FieldConductTest {
protected:
    // Returns a function to pass to run() as its prepare step. It switches Braille on in the
    // parent, using the Czech table of the program folder unless another table is given.
    std::function<void(StandInParent&)> braille(const std::string& echo = "voice",
                                                const std::filesystem::path& table = {}) {
        // The echo mode and the table path are captured by value, because the function is called
        // after the arguments given to braille() are gone.
        return [this, echo, table](StandInParent& p) {
            // The handler gets the parent's own sound queue, so its clicks land in the same trace
            // as the sounds of the dialog.
            p.braille_handler = std::make_unique<BrailleInputHandler>(
                table.empty() ? std::filesystem::path(VONTRA_PROGRAM_DIR) / "braille_cs.json" : table, p.sound_queue);
            p.braille_on = true;
            p.key_echo_mode = echo;
        };
    }
    // Holds all keys down before the first is let go, which is what makes them one chord: {"s",
    // "l"} becomes "+ s", "+ l", "- s", "- l". All of them are released again, so nothing stays
    // pressed for the next step.
    static std::vector<std::string> chord(std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (const char* k : keys) out.push_back(std::string("+ ") + k);
        for (const char* k : keys) out.push_back(std::string("- ") + k);
        return out;
    }
    // Strings chords and single keys together into one key list for run().
    static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // The Braille tests use the main window, with either dialog.
    const Combo save_main{Which::save, Kind::main};
    const Combo find_main{Which::find, Kind::main};
};

// F and D are dots 1 and 2, which the table writes as "b". The single "PURGE b" shows that the
// chord counts once and not once for each key released.
TEST_F(FieldBrailleTest, AChordIsWrittenOnceWhenItsLastKeyIsReleased) {
    for (const Combo& combo : {save_main, find_main}) {
        SCOPED_TRACE(combo_name(combo));
        // Released in either order.
        for (const auto& keys : {std::vector<std::string>{"+ f", "+ d", "- f", "- d"},
                                 std::vector<std::string>{"+ f", "+ d", "- d", "- f"}}) {
            const Outcome out = run(combo, {"", 0}, keys, braille());
            EXPECT_EQ(out.text, "b");
            EXPECT_EQ(out.speech, Trace{"PURGE b"});
            EXPECT_EQ(out.sounds, Trace{});
            // Both key sets must be empty after the last release. A key left over would become
            // part of the next chord.
            EXPECT_EQ(last_chord_state, std::make_tuple(true, true, true));
            EXPECT_EQ(last_parent_echoed, std::vector<std::string>{});  // nothing typed as a character
        }
    }
}

// The number sign changes what the next chord means: dot 1 types "1" after it and "a" otherwise.
// Each reset row presses another key in between and expects "a" again.
TEST_F(FieldBrailleTest, OtherKeysAreRefusedOrResetThePrefix) {
    // Dots 3, 4, 5 and 6. The chord writes nothing by itself; the "CLICK 0" in the rows below is
    // its only trace.
    const std::vector<std::string> number_sign = chord({"s", "j", "k", "l"});
    struct Case {
        const char* name;
        Start start;
        std::vector<std::string> keys;
        std::string text;
        Trace speech, sounds;
        // In these rows only Space reaches the parent's echo, since it is typed as an ordinary
        // character. What a chord writes is spoken by the dialog instead.
        std::vector<std::string> echoed;
    } cases[] = {
        {"a letter that is no Braille key is refused",
         {"", 0},
         {"q"},
         "",
         {"PURGE Invalid key in Braille keyboard mode."},
         {},
         {}},
        {"the number sign then dot 1 types 1",
         {"", 0},
         join({number_sign, chord({"f"})}),
         "1",
         {"PURGE one"},
         {"CLICK 0"},
         {}},
        {"Space types a blank and returns to letters",
         {"", 0},
         join({number_sign, {"Space"}, chord({"f"})}),
         " a",
         {"PURGE ah"},
         {"CLICK 0"},
         {"echo  "}},
        {"Left returns to letters, then moves as ever",
         {"ab", 2},
         join({number_sign, {"Left"}, chord({"f"})}),
         "aab",
         {"PURGE b", "PURGE ah"},
         {"CLICK 0", "CLICK 2"},
         {}},
        {"Backspace returns to letters",
         {"ab", 2},
         join({number_sign, {"Back"}, chord({"f"})}),
         "aa",
         {"PURGE b", "PURGE ah"},
         {"CLICK 0", "CLICK 2"},
         {}},
    };
    for (const Combo& combo : {save_main, find_main}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " (" + combo_name(combo) + ")");
            // For the Left row: the caret goes from 2 to 1 in "ab", saying "b", and the chord then
            // writes "a" at 1, which gives "aab".
            const Outcome out = run(combo, c.start, c.keys, braille());
            EXPECT_EQ(out.text, c.text);
            EXPECT_EQ(out.speech, c.speech);
            EXPECT_EQ(out.sounds, c.sounds);
            EXPECT_EQ(last_parent_echoed, c.echoed);
        }
    }
}

TEST_F(FieldBrailleTest, TheEchoFollowsTheParentsMode) {
    // A table with a chord for the blank (dots 3 and 6), for the word echo.
    const std::filesystem::path table = folder.path() / "braille_test.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The table leads from key code to letter to dot, and the sorted dots to a character: S and L
    // are dots 3 and 6, and "36" is the blank.
    std::ofstream(table) << R"({"key_to_dot_map": {"F": "1", "D": "2", "S": "3", "J": "4", "K": "5", "L": "6"},
        "wx_key_map": {"70": "F", "68": "D", "83": "S", "74": "J", "75": "K", "76": "L"},
        "modes": {"LOWERCASE": {"1": "a", "12": "b", "36": " "}}, "prefixes": {}})";
    const auto blank = chord({"s", "l"});
    struct Case {
        const char* name;
        std::string echo;
        // False takes the echo helpers away from the parent, which leaves the dialog to click by
        // itself in "sound" mode.
        bool helpers;
        // In the word rows the blank is written at the caret and ends the word before it: "ab x"
        // with the caret at 4 says "x". In "ab " the caret already follows a blank, so there is no
        // word to say, though the class sound still comes.
        Start start;
        std::vector<std::string> keys;
        Trace speech, sounds;
        std::vector<std::string> echoed;
    } cases[] = {
        {"sound: the class sound", "sound", true, {"", 0}, chord({"f"}), {}, {}, {"sound a"}},
        {"sound without the helper: a click", "sound", false, {"", 0}, chord({"f"}), {}, {"CLICK 0"}, {}},
        {"words: the word back to the blank before it",
         "slova",
         true,
         {"ab x", 4},
         blank,
         {"PURGE x"},
         {},
         {"sound  "}},
        {"words: the whole text when it has no blank",
         "slova",
         true,
         {"abc", 3},
         blank,
         {"PURGE abc"},
         {},
         {"sound  "}},
        {"words: a blank after a blank says nothing", "slova", true, {"ab ", 3}, blank, {}, {}, {"sound  "}},
        {"another mode: no echo", "none", true, {"", 0}, chord({"f"}), {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Does the usual Braille setup first and then sets the helper flag for this row.
        const Outcome out = run(save_main, c.start, c.keys, [&](StandInParent& p) {
            braille(c.echo, table)(p);
            p.has_echo_helpers = c.helpers;
        });
        EXPECT_EQ(out.speech, c.speech);
        EXPECT_EQ(out.sounds, c.sounds);
        EXPECT_EQ(last_parent_echoed, c.echoed);
    }
}

TEST_F(FieldBrailleTest, WithoutATableOrOnTheViewerKeysTypeAsEver) {
    // Braille on, but the table did not load: letters type and are echoed.
    const Outcome no_table = run(save_main, {"", 0}, {"f", "q"}, [](StandInParent& p) { p.braille_on = true; });
    EXPECT_EQ(no_table.text, "fq");
    EXPECT_EQ(no_table.speech, Trace{});
    EXPECT_EQ(last_parent_echoed, (std::vector<std::string>{"echo f", "echo q"}));
    // The text viewer has no Braille: each character is spoken.
    const Outcome viewer = run({Which::find, Kind::viewer}, {"", 0}, {"f", "d", "Left"});
    EXPECT_EQ(viewer.text, "fd");
    // The third entry comes from Left: the caret goes from 2 to 1 and the character after it is
    // "d".
    EXPECT_EQ(viewer.speech, (Trace{"PURGE f", "PURGE d", "PURGE d"}));
}

}  // namespace
}  // namespace vontra
