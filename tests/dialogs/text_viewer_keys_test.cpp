// The text viewer's keys: what each key cuts, moves, announces and whether
// the text control sees it; copy; find; and the keys during reading.
#include <wx/uiaction.h>

#include <cctype>

#include "dialogs/search_text_dialog.h"
#include "field_dialogs.h"
#include "support/modal_script.h"
#include "text_viewer_fixture.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// The key down of `key` with `modifiers`, sent to `target` as the toolkit
// sends it; true when it went on to the control (was not consumed).
bool key_down(wxWindow* target, int key, int modifiers = 0) {
    // ProcessEvent runs the handlers at once, without the X server. The native control never gets
    // the key, so the caret moves only if the viewer itself moves it.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.SetControlDown(modifiers & wxMOD_CONTROL);
    down.SetShiftDown(modifiers & wxMOD_SHIFT);
    down.SetAltDown(modifiers & wxMOD_ALT);
    down.SetEventObject(target);
    // ProcessEvent is true when a handler took the event and did not skip it, hence the negation.
    return !target->GetEventHandler()->ProcessEvent(down);
}

// The find dialog shown modally now, if any.
SearchTextDialog* open_find_dialog() {
    // The modal test leaves out a dialog that has already been ended but not yet deleted. The null
    // result for "none" lets callers poll this as a condition.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<SearchTextDialog*>(window); dialog && dialog->IsModal()) return dialog;
    return nullptr;
}

// Nothing drains own_queue here, so every message stays in it until the test takes it off. Tests
// can therefore tell what a key queued at once from what came after the announcement delay.
class ViewerKeysTest : public QueuedViewerTest {
protected:
    // Lets what a key posted and armed run: posted calls, then the
    // announcements that wait for the control.
    void after_the_key() {
        // The posted calls have to run before the clock moves: a delayed call armed after the
        // advance would still have its whole delay ahead of it. The second pump delivers whatever
        // the due calls posted.
        pump_for(10ms);
        clock->advance(TextViewerDialog::ANNOUNCE_DELAY);
        pump_for(5ms);
    }
    long caret(TextViewerDialog* viewer, long column, long line) { return viewer->text_ctrl->XYToPosition(column, line); }
    // Runs the find dialog that `open` opens: confirmed with `text`, or
    // cancelled when none; checks that it offered `offered`.
    void find_with(const std::function<void()>& open, std::optional<std::string> text,
                   const std::string& offered = "") {
        // The script must be in place before `open` runs, because `open` returns only when the
        // modal dialog has ended. The steps run inside that modal loop and have to end the dialog
        // on both ways through.
        RunWhenReady steps([] { return open_find_dialog() != nullptr; },
                           [&] {
                               SearchTextDialog* dialog = open_find_dialog();
                               EXPECT_EQ(dialog->txt_search->GetValue().utf8_string(), offered);
                               if (!text) {
                                   dialog->EndModal(wxID_CANCEL);
                                   return;
                               }
                               dialog->txt_search->SetValue(wxString::FromUTF8(*text));
                               // The handler is called directly, so this path does not depend on
                               // the focus or on a real button press.
                               wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                               dialog->on_ok(ok);
                           });
        open();
        // Without this, a dialog that never appeared would skip the checks inside the steps
        // unnoticed.
        EXPECT_TRUE(steps.ran());
    }
};

// The trace of the sound for a line end. It is expected where Ctrl+Right stops at the end of a
// line, and where Home or End finds no character to speak on an empty line.
const std::string kNewline = "SOUND 123 155 185 150 2";

// Each row gets a viewer of its own and one key. The queues are read twice, right after the key
// and again after the announcement delay, so a row also fixes when something is said.
TEST_F(ViewerKeysTest, EachKeyCutsMovesAndAnnouncesByItsRow) {
    // Lines: "One two" (0-7), "" (8), "xyz" (9-12).
    const std::string text = "One two\n\nxyz";
    // The map shows where replacement applies: the single letter "w" is announced as "double u",
    // while "two" and "One two" are queued as they are.
    const PronunciationMap map{{"w", "double u"}};
    // Running into either end of the text gives two clicks. The first and last line give one
    // "CLICK 1" for Up and Down instead.
    const std::vector<std::string> edge_lr{"CLICK 2", "CLICK 2"};
    // `closes` means that the key was consumed and the viewer is then deleted.
    enum Outcome { passed, consumed, closes };
    const struct {
        const char* what;
        int key;
        int modifiers;
        // As the sent key does not move the control's caret, a row for a passed key starts where
        // the control would have left it. "Left" has the caret at 5, on the "w", and that letter
        // is what is announced.
        long from, to;  // the selection before (equal: the caret)
        Outcome outcome;
        std::vector<std::string> speech;  // queued at the key
        std::vector<std::string> sounds;
        std::vector<std::string> later;  // spoken once the control has moved
        std::vector<std::string> later_sounds = {};
        long caret_after = -1;  // -1: where it was
        // Shift and Alt alone leave the event clear. Starting to read sets it and clears it again,
        // so that row is false too.
        bool cuts = true;       // sets the interrupt event
    } rows[] = {
        {"Ctrl alone", WXK_CONTROL, wxMOD_CONTROL, 2, 2, passed, {}, {}, {"INTERRUPT"}},
        {"Shift alone", WXK_SHIFT, wxMOD_SHIFT, 2, 2, consumed, {}, {}, {}, {}, -1, false},
        {"Alt alone", WXK_ALT, wxMOD_ALT, 2, 2, consumed, {}, {}, {}, {}, -1, false},
        {"Left at the start", WXK_LEFT, 0, 0, 0, consumed, {"INTERRUPT"}, edge_lr, {}, {}, 0},
        {"Left", WXK_LEFT, 0, 5, 5, passed, {"INTERRUPT"}, {}, {"PURGE double u"}},
        {"Ctrl+Left", WXK_LEFT, wxMOD_CONTROL, 4, 4, passed, {"INTERRUPT"}, {}, {"PURGE two"}},
        {"Right at the end", WXK_RIGHT, 0, 12, 12, consumed, {"INTERRUPT"}, edge_lr, {}, {}, 12},
        {"Right", WXK_RIGHT, 0, 0, 0, passed, {"INTERRUPT"}, {}, {"PURGE O"}},
        {"Ctrl+Right to the next word", WXK_RIGHT, wxMOD_CONTROL, 0, 0, consumed, {"INTERRUPT"}, {}, {"PURGE two"},
         {}, 4},
        {"Ctrl+Right to the line end", WXK_RIGHT, wxMOD_CONTROL, 4, 4, consumed, {"INTERRUPT"}, {}, {}, {kNewline},
         7},
        {"Ctrl+Right over a line end", WXK_RIGHT, wxMOD_CONTROL, 8, 8, consumed, {"INTERRUPT"}, {}, {"PURGE xyz"},
         {}, 9},
        {"Ctrl+Right from the last word", WXK_RIGHT, wxMOD_CONTROL, 10, 10, consumed, {"INTERRUPT"}, {}, {},
         edge_lr, 12},
        {"Up on the first line", WXK_UP, 0, 2, 2, consumed, {"INTERRUPT"}, {"CLICK 1"}, {}, {}, 2},
        {"Page Up on the first line", WXK_PAGEUP, 0, 2, 2, consumed, {"INTERRUPT"}, {"CLICK 1"}, {}},
        {"Ctrl+Up on the first line", WXK_UP, wxMOD_CONTROL, 2, 2, consumed, {"INTERRUPT"}, {"CLICK 1"}, {}},
        {"Up", WXK_UP, 0, 10, 10, passed, {"INTERRUPT"}, {}, {"PURGE xyz"}},
        {"Down on the last line", WXK_DOWN, 0, 10, 10, consumed, {"INTERRUPT"}, {"CLICK 1"}, {}, {}, 10},
        {"Page Down on the last line", WXK_PAGEDOWN, 0, 10, 10, consumed, {"INTERRUPT"}, {"CLICK 1"}, {}},
        {"Down", WXK_DOWN, 0, 0, 0, passed, {"INTERRUPT"}, {}, {"PURGE One two"}},
        {"Down with a selection", WXK_DOWN, 0, 0, 3, passed, {"INTERRUPT"}, {"SOUND 200 50 5"}, {"PURGE One two"}},
        {"Up with a selection, on the first line", WXK_UP, 0, 0, 3, consumed, {"INTERRUPT"},
         {"SOUND 200 50 5", "CLICK 1"}, {}},
        {"Shift+Right", WXK_RIGHT, wxMOD_SHIFT, 0, 1, passed, {"INTERRUPT"}, {}, {"PURGE O selected."}},
        {"Shift+Home", WXK_HOME, wxMOD_SHIFT, 0, 3, passed, {"INTERRUPT"}, {}, {"PURGE One selected."}},
        {"Ctrl+Shift+End", WXK_END, wxMOD_CONTROL | wxMOD_SHIFT, 9, 12, passed, {"INTERRUPT"}, {},
         {"PURGE xyz selected."}},
        {"Home", WXK_HOME, 0, 9, 9, passed, {"INTERRUPT"}, {}, {"PURGE x"}},
        {"Ctrl+Home", WXK_HOME, wxMOD_CONTROL, 10, 10, passed, {"INTERRUPT"}, {}, {"PURGE xyz"}},
        {"End", WXK_END, 0, 7, 7, passed, {"INTERRUPT"}, {}, {"PURGE o"}},
        {"Ctrl+End", WXK_END, wxMOD_CONTROL, 0, 0, passed, {"INTERRUPT"}, {}, {"PURGE One two"}},
        {"Escape", WXK_ESCAPE, 0, 2, 2, closes, {"INTERRUPT"}, {}, {}},
        // The reading clears the event it cut with, lest it cut the first line.
        {"Space starts reading at the caret's line", WXK_SPACE, 0, 10, 10, consumed,
         {"INTERRUPT", "WITH_HANDLE xyz"}, {}, {}, {}, 10, false},
        {"Shift+Space", WXK_SPACE, wxMOD_SHIFT, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"Ctrl+Space", WXK_SPACE, wxMOD_CONTROL, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"Ctrl+A", 'A', wxMOD_CONTROL, 2, 2, passed, {"INTERRUPT"}, {}, {}},
        {"Ctrl+C without a selection", 'C', wxMOD_CONTROL, 2, 2, passed, {"INTERRUPT"}, {}, {}},
        {"Ctrl+C", 'C', wxMOD_CONTROL, 0, 3, consumed, {"INTERRUPT", "PURGE Copied, One"}, {}, {}},
        {"Ctrl+Shift+C", 'C', wxMOD_CONTROL | wxMOD_SHIFT, 0, 3, consumed, {"INTERRUPT"}, {}, {}},
        {"Ctrl+F with Shift", 'F', wxMOD_CONTROL | wxMOD_SHIFT, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"F3 before any search", WXK_F3, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"Shift+F3 before any search", WXK_F3, wxMOD_SHIFT, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"F1", WXK_F1, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"F4", WXK_F4, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"F24", WXK_F24, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"Alt+F4", WXK_F4, wxMOD_ALT, 2, 2, closes, {"INTERRUPT"}, {}, {}},
        {"a letter", 'X', 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}, {}, 2},
        {"Tab", WXK_TAB, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
        {"Enter", WXK_RETURN, 0, 2, 2, consumed, {"INTERRUPT"}, {}, {}},
    };
    // The clipboard is declared before its scope object and so outlives it; copies made by the
    // keys land in this fake one.
    FakeClipboard clipboard;
    ScopedTextClipboard use(clipboard);
    for (const auto& r : rows) {
        // A fresh viewer for each row keeps a search text, a selection baseline or a running
        // reading from reaching the next row. The "F3 before any search" rows depend on that.
        TextViewerDialog* viewer = shown_with(text, &map);
        // The weak reference turns null when the window is deleted, which is how the closing rows
        // are checked without touching a dead pointer.
        wxWeakRef<TextViewerDialog> alive(viewer);
        viewer->text_ctrl->SetSelection(r.from, r.to);
        if (r.from == r.to) viewer->text_ctrl->SetInsertionPoint(r.from);
        // With no earlier selection to compare with, the whole selection counts as new: 0 to 3 is
        // announced as "One selected."
        viewer->last_selection_from = viewer->last_selection_to = -1;
        // The event is shared by all rows, and most of them leave it set. Clearing it makes the
        // check below speak for this key only.
        tts_interrupt_event->clear();
        const bool went_on = key_down(viewer->text_ctrl, r.key, r.modifiers);
        EXPECT_EQ(went_on, r.outcome == passed) << r.what;
        EXPECT_EQ(tts_interrupt_event->is_set(), r.cuts) << r.what;
        // Reading a trace also empties the queue, so the second reading below holds only what came
        // after the key.
        EXPECT_EQ(speech_trace(*own_queue), r.speech) << r.what;
        EXPECT_EQ(sound_trace(*sound_queue), r.sounds) << r.what;
        if (r.outcome == closes) {
            EXPECT_TRUE(pump_until([&] {
                // Destroy on a top-level window only marks it, and the deletion happens in idle
                // time. The idle pass lets that happen inside the wait.
                wxTheApp->ProcessIdle();
                return !alive;
            })) << r.what;
            // The viewer has been deleted by now, so nothing below may use it.
            continue;
        }
        // Rows with -1 make no caret check.
        if (r.caret_after >= 0) {
            EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), r.caret_after) << r.what;
        }
        if (r.from != r.to && (r.key == WXK_UP || r.key == WXK_DOWN)) {
            EXPECT_EQ(viewer->last_selection_from, -1) << r.what << ": the baseline is reset";
        }
        after_the_key();
        EXPECT_EQ(speech_trace(*own_queue), r.later) << r.what;
        EXPECT_EQ(sound_trace(*sound_queue), r.later_sounds) << r.what;
        // Removes this row's viewer before the next one is made. The fixture's weak reference
        // becomes null once it is deleted, so TearDown passes over it.
        viewer->Destroy();
    }
}

TEST_F(ViewerKeysTest, HomeAndEndSpeakTheFirstAndLastCharacterOfTheLine) {
    // Lines: "abc" (0-3), "" (4), "xy" (5-7).
    const PronunciationMap map{{"a", "ah"}, {"c", "see"}};
    TextViewerDialog* viewer = shown_with("abc\n\nxy", &map);
    // This viewer has an empty line at position 0, where the line's start and end and the text's
    // start are one place. Both viewers share own_queue, and making the second one empties it.
    TextViewerDialog* starts_empty = shown_with("\nab", &map);
    using Check = void (TextViewerDialog::*)();
    // The checks are called directly, without a key and without the delay, so no INTERRUPT
    // precedes the speech.
    const Check home = &TextViewerDialog::_check_home, end = &TextViewerDialog::_check_end;
    const struct {
        const char* what;
        TextViewerDialog* viewer;
        // Home speaks the character after the caret and End the one before it. In "abc", Home at 0
        // finds "a", said as "ah", and End at 3 finds "c", said as "see". At 7, the end of the
        // text, Home finds nothing and gives the line-end sound, while End gives the two clicks of
        // the text's edge.
        long caret;  // where the control put it
        Check check;
        std::vector<std::string> speech;
        std::vector<std::string> sounds;
    } cases[] = {
        {"Home on a letter, mapped", viewer, 0, home, {"PURGE ah"}, {}},
        {"Home on a letter", viewer, 5, home, {"PURGE x"}, {}},
        {"Home on an empty line", viewer, 4, home, {}, {kNewline}},
        {"Home on an empty first line", starts_empty, 0, home, {}, {kNewline}},
        {"Home at the end of the text", viewer, 7, home, {}, {kNewline}},
        {"End of three letters", viewer, 3, end, {"PURGE see"}, {}},
        {"End on an empty line", viewer, 4, end, {}, {kNewline}},
        {"End on the last line", viewer, 7, end, {}, {"CLICK 2", "CLICK 2"}},
        {"End on an empty first line", starts_empty, 0, end, {}, {kNewline}},
    };
    for (const auto& c : cases) {
        c.viewer->text_ctrl->SetInsertionPoint(c.caret);
        (c.viewer->*c.check)();
        EXPECT_EQ(speech_trace(*own_queue), c.speech) << c.what;
        EXPECT_EQ(sound_trace(*sound_queue), c.sounds) << c.what;
    }
}

TEST_F(ViewerKeysTest, CopySaysTheTextOrItsLengthAndWhenTheClipboardFails) {
    std::string text;
    // 150 characters leave room for a selection on each side of the limit between speaking the
    // text and speaking its length.
    for (int i = 0; i < 150; ++i) text += static_cast<char>('a' + i % 26);
    TextViewerDialog* viewer = shown_with(text);
    FakeClipboard clipboard;
    ScopedTextClipboard use(clipboard);
    const struct {
        // The selection runs from 0 to this. 100 characters are still spoken in full; 101 are
        // given as a count. With 0 nothing is selected, so the key goes on to the control and the
        // clipboard is left alone.
        long length;
        // A failing clipboard still consumes the key, and the failure is spoken in place of the
        // copied text.
        bool fails;
        bool went_on;
        std::vector<std::string> speech;
        std::optional<std::string> held;
    } cases[] = {
        {0, false, true, {"INTERRUPT"}, std::nullopt},
        {100, false, false, {"INTERRUPT", "PURGE Copied, " + text.substr(0, 100)}, text.substr(0, 100)},
        {101, false, false, {"INTERRUPT", "PURGE Copied, 101 characters."}, text.substr(0, 101)},
        {5, true, false, {"INTERRUPT", "PURGE Clipboard not available."}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The viewer and the clipboard serve all rows, so what the row before copied has to be
        // removed or the rows that expect nothing would find it.
        clipboard.held.reset();
        clipboard.failing = c.fails;
        viewer->text_ctrl->SetSelection(0, c.length);
        EXPECT_EQ(key_down(viewer->text_ctrl, 'C', wxMOD_CONTROL), c.went_on) << c.length;
        EXPECT_EQ(speech_trace(*own_queue), c.speech) << c.length;
        EXPECT_EQ(clipboard.held, c.held) << c.length;
    }
}

TEST_F(ViewerKeysTest, FindGoesForwardAndBackwardFromTheCaretAndWraps) {
    // Lines: "Alpha beta", "gamma BETA beta", "", "end beta", "İİ abc".
    TextViewerDialog* viewer =
        shown_with("Alpha beta\ngamma BETA beta\n\nend beta\n\xC4\xB0\xC4\xB0 abc");
    enum Key { next, prev };
    // All rows use one viewer; each sets its own caret and search text, so their order does not
    // matter.
    const struct {
        const char* what;
        std::string search;
        long column, line;  // the caret before
        Key key;
        // Columns count in the text as shown. Each "İ" becomes two code points in lower case, so a
        // column taken from the lowered line would be 5 for "abc", while the caret belongs at 3.
        long found_column, found_line;  // -1: not found
    } cases[] = {
        {"next, past an occurrence at the caret", "beta", 6, 0, next, 6, 1},
        {"next, in the same line", "beta", 6, 1, next, 11, 1},
        {"next, over an empty line", "beta", 11, 1, next, 4, 3},
        {"next wraps to the first line", "beta", 4, 3, next, 6, 0},
        {"previous skips one the caret is inside", "beta", 8, 1, prev, 6, 0},
        {"previous takes one that ends at the caret", "beta", 10, 1, prev, 6, 1},
        {"previous takes the last in a line", "beta", 0, 3, prev, 11, 1},
        {"previous wraps to the last line", "beta", 0, 0, prev, 4, 3},
        {"capitals find small letters", "ALPHA", 3, 0, next, 0, 0},
        {"small letters find capitals", "gamma beta", 0, 0, next, 0, 1},
        {"a single occurrence, next", "gamma", 0, 1, next, 0, 1},
        {"a single occurrence, previous", "gamma", 0, 1, prev, 0, 1},
        {"the column after a letter whose lower case is longer", "abc", 0, 0, next, 3, 4},
        {"not found", "Zeta", 2, 1, next, -1, -1},
    };
    // These must stay the same as the viewer's text above, since a hit is expected to announce its
    // whole line from here.
    const std::vector<std::string> lines{"Alpha beta", "gamma BETA beta", "", "end beta", "\xC4\xB0\xC4\xB0 abc"};
    for (const auto& c : cases) {
        const long before = caret(viewer, c.column, c.line);
        viewer->text_ctrl->SetInsertionPoint(before);
        // Setting the text directly stands in for an earlier confirmed search, so F3 works without
        // the find dialog.
        viewer->_search_text = c.search;
        key_down(viewer->text_ctrl, WXK_F3, c.key == prev ? wxMOD_SHIFT : 0);
        // The speech from before and after the delay is joined in order, because this test checks
        // what is said and not when.
        std::vector<std::string> speech = speech_trace(*own_queue);
        after_the_key();
        for (auto& s : speech_trace(*own_queue)) speech.push_back(s);
        if (c.found_line < 0) {
            EXPECT_EQ(speech, (std::vector<std::string>{"INTERRUPT", "PURGE text 'Zeta' not found"})) << c.what;
            // A failed search leaves the caret where it was.
            EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), before) << c.what;
            continue;
        }
        EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), caret(viewer, c.found_column, c.found_line)) << c.what;
        EXPECT_EQ(speech, (std::vector<std::string>{"INTERRUPT", "PURGE " + lines[c.found_line]})) << c.what;
        long from = 0, to = 0;
        viewer->text_ctrl->GetSelection(&from, &to);
        // A hit only places the caret. A selection left behind would change what the next arrow
        // key does and says.
        EXPECT_EQ(from, to) << c.what << ": nothing is selected";
        // Not even a wrapped search makes a sound.
        EXPECT_TRUE(sound_trace(*sound_queue).empty()) << c.what;
    }
}

TEST_F(ViewerKeysTest, CtrlFAsksFindsAtTheCaretAndACancelSaysSo) {
    TextViewerDialog* viewer = shown_with("first line\nthe beta line\nbeta again");
    // Unlike F3, Ctrl+F accepts an occurrence that starts at the caret, so the caret is expected
    // to stay here.
    viewer->text_ctrl->SetInsertionPoint(caret(viewer, 4, 1));  // on the "b" of "beta"
    find_with([&] { EXPECT_FALSE(key_down(viewer->text_ctrl, 'F', wxMOD_CONTROL)); }, "beta");
    EXPECT_EQ(viewer->_search_text, "beta");
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), caret(viewer, 4, 1)) << "the occurrence at the caret";
    // Drops what the key and the dialog queued, so that the next trace shows the delayed
    // announcement alone.
    speech_trace(*own_queue);
    after_the_key();
    EXPECT_EQ(speech_trace(*own_queue), (std::vector<std::string>{"PURGE the beta line"}));

    // A cancel keeps the caret and the text, says "Cancelled", then the line.
    // "Cancelled" is not cut by the event that Ctrl+F set.
    find_with([&] { EXPECT_FALSE(key_down(viewer->text_ctrl, 'F', wxMOD_CONTROL)); }, std::nullopt, "beta");
    EXPECT_FALSE(tts_interrupt_event->is_set());
    EXPECT_EQ(viewer->_search_text, "beta");
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), caret(viewer, 4, 1));
    // The messages themselves are taken here, not their trace, because the test has to call the
    // callback that one of them carries.
    std::vector<SpeechMessage> messages;
    while (auto m = own_queue->get_nowait()) messages.push_back(std::move(*m));
    // The pointer leads into `messages`, which must therefore stay unchanged until the callback
    // has been called.
    auto* cancelled = messages.empty() ? nullptr : std::get_if<msg::SPEAK_PURGE_WITH_HANDLE>(&messages.back());
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->text.payload, "Cancelled");
    EXPECT_TRUE(own_queue->empty()) << "the line waits until it has been spoken";
    // Plays the speech worker's part. Finishing "Cancelled" is what queues the line, with no clock
    // advance needed.
    cancelled->on_done_cb();
    EXPECT_EQ(speech_trace(*own_queue), (std::vector<std::string>{"PURGE the beta line"}));

    // The next search starts from the same text; F3 from the occurrence.
    key_down(viewer->text_ctrl, WXK_F3);
    after_the_key();
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), caret(viewer, 0, 2));
}

TEST_F(ViewerKeysTest, CancellingTheFirstSearchLeavesF3DoingNothing) {
    TextViewerDialog* viewer = shown_with("one\ntwo");
    // Cancelling before any search leaves the search text empty, and that is the state F3 is tried
    // in below.
    find_with([&] { viewer->on_find_text(); }, std::nullopt);
    speech_trace(*own_queue);
    viewer->_start_reading(0);
    // Drops the first line that the reading queued, leaving only what F3 adds.
    speech_trace(*own_queue);
    EXPECT_FALSE(key_down(viewer->text_ctrl, WXK_F3));
    // F3 is consumed and queues its INTERRUPT, but with nothing to look for it does not end the
    // reading, as Down or Ctrl does in the tests below.
    EXPECT_TRUE(viewer->_reading) << "reading goes on";
    EXPECT_EQ(speech_trace(*own_queue), (std::vector<std::string>{"INTERRUPT"}));
}

// Keys during reading, through the speech worker and the recording engine.
class ViewerReadingKeysTest : public TextViewerTest {
protected:
    // Opens (or, with `modal`, makes) the viewer reading a long first line
    // (2 s at the test's pace).
    TextViewerDialog* reading(bool modal = false) {
        const Opening opening{.content = long_line + "\nsecond\nthird", .auto_read = true};
        // A modal viewer is only made here, because run_modal shows it itself.
        return modal ? make(opening) : open(opening);
    }
    bool first_line_sounding() {
        // A line is recorded while it still sounds, so the tests can press their key in the middle
        // of the long one.
        return pump_until([&] { return !lines_spoken().empty(); });
    }
    // Waits until the engine has been told to stop an utterance that sounded.
    bool line_cut() {
        return pump_until([&] {
            for (const auto& call : recording->speaks())
                if (call.cut) return true;
            return false;
        });
    }
    // A real key press, handled by the viewer (its key up has come).
    void real(TextViewerDialog* viewer, int key, int modifiers = 0) {
        // Key ups are compared with the count from before, so that an earlier key's release cannot
        // end the wait. A modifier's own release is counted too, which is why the code has to
        // match as well.
        const int before = ups_;
        viewer->text_ctrl->Bind(wxEVT_KEY_UP, &ViewerReadingKeysTest::count_up, this);
        real_key(viewer, viewer->text_ctrl, key, modifiers);
        // Key events carry letters in upper case, so 'c' is awaited as 'C'. Codes from 128 up,
        // such as the arrows, are no characters and stay as they are.
        const int code = key < 128 ? std::toupper(key) : key;
        EXPECT_TRUE(pump_until([&] { return ups_ > before && last_up_ == code; }));
        // real() binds again at each call, so a handler left in place would count every later key
        // up twice.
        viewer->text_ctrl->Unbind(wxEVT_KEY_UP, &ViewerReadingKeysTest::count_up, this);
        // Virtual time stands still by itself; without this step the key's announcement would
        // never come due.
        clock->advance(TextViewerDialog::ANNOUNCE_DELAY);
    }
    void count_up(wxKeyEvent& event) {
        ++ups_;
        last_up_ = event.GetKeyCode();
        // Skipping lets the key up go on to the other handlers, so that counting it changes
        // nothing for the viewer.
        event.Skip();
    }

    // At 1 ms for each character this sounds for 2000 ms, which leaves time for a key to arrive
    // before the line ends.
    const std::string long_line = std::string(2000, 'x');
    int ups_ = 0;
    int last_up_ = 0;
};

TEST_F(ViewerReadingKeysTest, EscapeCutsTheLineAndCloses) {
    TextViewerDialog* viewer = reading(true);
    // A failed ASSERT inside leaves only this lambda. run_modal then ends the loop itself with
    // wxID_ABORT, so the result check below fails too.
    const int result = run_modal(viewer, [&] {
        ASSERT_TRUE(first_line_sounding());
        key_down(viewer->text_ctrl, WXK_ESCAPE);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FALSE(viewer->_reading);
    EXPECT_TRUE(line_cut());
    // Gives a wrongly continued reading time to start "second" before the lines are counted.
    pump_for(100ms);
    EXPECT_EQ(lines_spoken().size(), 1u);
}

TEST_F(ViewerReadingKeysTest, DownSpeaksTheLineAfterTheOneBeingRead) {
    TextViewerDialog* viewer = reading();
    ASSERT_TRUE(first_line_sounding());
    real(viewer, WXK_DOWN);
    EXPECT_FALSE(viewer->_reading);
    EXPECT_TRUE(heard("second"));
    pump_for(50ms);
    // The exact list shows that the reading did not go on to "third" after the key's own
    // announcement.
    EXPECT_EQ(said(), (std::vector<std::string>{long_line, "second"}));
}

TEST_F(ViewerReadingKeysTest, CtrlAloneStopsReadingAndTheKeyGoesOn) {
    TextViewerDialog* viewer = reading();
    ASSERT_TRUE(first_line_sounding());
    EXPECT_TRUE(key_down(viewer->text_ctrl, WXK_CONTROL, wxMOD_CONTROL));
    EXPECT_FALSE(viewer->_reading);
    // In the table of keys, Ctrl alone queues its INTERRUPT only after the delay, so the clock has
    // to move before the cut is looked for.
    clock->advance(TextViewerDialog::ANNOUNCE_DELAY);
    EXPECT_TRUE(line_cut());
    pump_for(50ms);
    EXPECT_EQ(lines_spoken().size(), 1u);
}

TEST_F(ViewerReadingKeysTest, SpaceStopsAndResumesAtTheStartOfTheLineBeingRead) {
    TextViewerDialog* viewer = open({.content = "first\n" + long_line + "\nthird", .auto_read = true});
    // Two lines recorded means that "first" is done and the long line is sounding, so Space falls
    // in the middle of it.
    ASSERT_TRUE(pump_until([&] { return lines_spoken().size() == 2; }));
    EXPECT_FALSE(key_down(viewer->text_ctrl, WXK_SPACE));
    EXPECT_FALSE(viewer->_reading);
    pump_for(50ms);
    EXPECT_EQ(lines_spoken().size(), 2u) << "nothing after the cut";
    EXPECT_FALSE(key_down(viewer->text_ctrl, WXK_SPACE));
    EXPECT_TRUE(viewer->_reading);
    ASSERT_TRUE(heard("third"));
    const auto spoken = lines_spoken();
    // The four are "first", the long line that was cut, the long line again, and "third".
    ASSERT_EQ(spoken.size(), 4u);
    EXPECT_EQ(spoken[2].text, long_line) << "the cut line again, from its start";
}

// The user's way through a fetched text, with real keys.
TEST_F(ViewerReadingKeysTest, AUserReadsSelectsCopiesFindsReadsAndCloses) {
    // The routes must be set before the viewer is made with its address. The relative "guide.txt"
    // resolves to this path, and the body's CRLF line ends let the test pass through the newline
    // replacement too.
    server_.set_routes({{"/vontra/interpreter/programs/guide.txt",
                         {{"body", "Welcome to the game\r\nUse the arrows to move\r\nPress Space to fire\r\n"
                                   "The arrows also aim\r\n" +
                                       long_line + "\r\nGood luck"}}}});
    FakeClipboard clipboard;
    ScopedTextClipboard use(clipboard);
    TextViewerDialog* viewer = make({.url = "guide.txt"});
    const int result = run_modal(viewer, [&] {
        ASSERT_TRUE(heard("Welcome to the game"));
        real(viewer, WXK_DOWN);
        EXPECT_TRUE(heard("Use the arrows to move"));
        // Right moves from column 0 to 1 of "Use the arrows to move" and speaks the "s" there.
        // Ctrl+Right then goes to "the" at column 4, where the selection below starts.
        real(viewer, WXK_RIGHT);
        EXPECT_TRUE(heard("s"));
        real(viewer, WXK_RIGHT, wxMOD_CONTROL);
        EXPECT_TRUE(heard("the"));
        real(viewer, WXK_END, wxMOD_SHIFT);
        EXPECT_TRUE(heard("the arrows to move selected."));
        real(viewer, 'c', wxMOD_CONTROL);
        EXPECT_TRUE(heard("Copied, the arrows to move"));
        EXPECT_EQ(clipboard.held, "the arrows to move");

        // Ctrl+F, "arrows" typed and Enter: the next one from the caret.
        RunWhenReady typing([] { return open_find_dialog() != nullptr; },
                            [&] {
                                SearchTextDialog* dialog = open_find_dialog();
                                clock->advance(kFieldDialogPromptDelay);
                                EXPECT_TRUE(heard("Find text. Enter search text and press Enter."));
                                dialog->Raise();
                                dialog->txt_search->SetFocus();
                                // Simulated typing goes to whichever window has the focus, so it
                                // must not begin before the field has it.
                                ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == dialog->txt_search; }));
                                wxUIActionSimulator().Text("arrows");
                                // The characters arrive through the X server one after another;
                                // pressing Enter before they are all in would search for a part of
                                // the word.
                                ASSERT_TRUE(pump_until([&] { return dialog->txt_search->GetValue() == "arrows"; }));
                                wxUIActionSimulator().Char(WXK_RETURN);
                            });
        // real() is not used here, because the key opens a modal dialog that can take the focus
        // before the key up reaches the text control.
        real_key(viewer, viewer->text_ctrl, 'f', wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return typing.ran() && !open_find_dialog(); }));
        clock->advance(TextViewerDialog::ANNOUNCE_DELAY);
        // The search starts at the end of the copied selection, past the "arrows" of that line, so
        // the next one is two lines down.
        EXPECT_TRUE(heard("The arrows also aim"));
        real(viewer, WXK_F3, wxMOD_SHIFT);
        EXPECT_TRUE(heard("Use the arrows to move"));
        real(viewer, WXK_F3);
        EXPECT_TRUE(heard("The arrows also aim"));

        // Reading from the caret's line, stopped within the long line.
        real(viewer, ' ');
        // Reading starts with the caret's line, "The arrows also aim", and goes on by itself into
        // the long line.
        EXPECT_TRUE(heard(long_line));
        real(viewer, ' ');
        EXPECT_FALSE(viewer->_reading);
        pump_for(50ms);
        EXPECT_EQ(said().back(), long_line) << "nothing after the stop";

        // The viewer closes on this key, so there is no waiting for its key up as in real().
        real_key(viewer, viewer->text_ctrl, WXK_ESCAPE);
    });
    // wxID_CANCEL shows that Escape ended the loop; run_modal would have given wxID_ABORT.
    EXPECT_EQ(result, wxID_CANCEL);
}

}  // namespace
