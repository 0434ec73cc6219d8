// The catalog's list as its user meets it: the spoken rows, the keys,
// choosing a program and reading its instructions.
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "catalog_dialog_fixture.h"
#include "dialogs/text_viewer_dialog.h"
#include "support/modal_script.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// Returns the viewer only while it runs modally, and null otherwise, so it serves both as the
// ready condition for scripted steps and as proof that no viewer opened.
TextViewerDialog* open_viewer() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* v = dynamic_cast<TextViewerDialog*>(w); v && v->IsModal()) return v;
    return nullptr;
}

TEST_F(CatalogDialogTest, ListKeysAndWhatTheyQueue) {
    ProgramDatabaseDialog* d = open_loaded(three());
    // These are in display order, not in the order three() lists them, so the index equals the
    // list row used in the cases.
    const std::string rows[] = {"Alpha, Jan, 1989", "Maze, Eva, 1991. Press F2 for instructions",
                                "Zebra, unknown author, "};
    struct Case {
        const char* name;
        int key;
        long row;       // selected before
        bool goes_on;   // passed on to the list
        bool tone;      // the boundary tone
        bool respeak;   // the row again, 150 ms later
        bool cut_now;   // tts_interrupt_event set
        bool cut_later; // an INTERRUPT 10 ms later
        int code;       // the end code, 0: still open
    } cases[] = {
        {"up on row 0", WXK_UP, 0, false, true, true, false, false, 0},
        {"down on the last row", WXK_DOWN, 2, false, true, true, false, false, 0},
        {"up inside", WXK_UP, 1, true, false, false, true, false, 0},
        {"down on row 0", WXK_DOWN, 0, true, false, false, true, false, 0},
        {"ctrl", WXK_CONTROL, 1, true, false, false, true, true, 0},
        {"f2 without instructions", WXK_F2, 0, false, false, false, false, false, 0},
        {"a letter", 'Z', 1, true, false, false, true, false, 0},
        {"page down", WXK_PAGEDOWN, 0, true, false, false, true, false, 0},
        {"escape", WXK_ESCAPE, 1, false, false, false, false, false, wxID_CANCEL},
    };
    // One dialog serves all the cases, so Escape, which ends it, has to come last.
    for (const auto& c : cases) {
        d->file_list->Select(c.row);
        // Selecting a row may itself speak. Settling drains that speech and moves the test clock
        // 200 ms, past the 150 ms delay, so nothing left from the previous case is counted in this
        // one.
        settle();
        // The result is dropped on purpose: reading the tones empties the record, so the next read
        // holds only those of the key press.
        sounds();
        tts_interrupt_event->clear();
        const size_t said_before = said().size();
        const size_t cuts_before = cuts();
        EXPECT_EQ(press(d->file_list, c.key), c.goes_on) << c.name;
        EXPECT_EQ(tts_interrupt_event->is_set(), c.cut_now) << c.name;
        const auto tones = sounds();
        EXPECT_EQ(tones.size(), c.tone ? 1u : 0u) << c.name;
        if (c.tone) {
            EXPECT_TRUE(is_boundary_tone(tones[0])) << c.name;
        }
        // The clock steps straddle both delays: 9 ms is just before the cut and 1 ms more reaches
        // 10; 139 ms more makes 149, and the last 1 ms reaches 150. The pumping between them lets
        // a timer that is due too early show itself.
        clock->advance(9ms);
        pump_for(30ms);
        EXPECT_EQ(cuts(), cuts_before) << c.name << ": nothing before 10 ms";
        clock->advance(1ms);
        if (c.cut_later) {
            EXPECT_TRUE(pump_until([&] { return cuts() > cuts_before; })) << c.name;
        }
        clock->advance(139ms);
        pump_for(30ms);
        EXPECT_EQ(said().size(), said_before) << c.name << ": nothing before 150 ms";
        clock->advance(1ms);
        if (c.respeak) {
            EXPECT_TRUE(heard_after(said_before, rows[c.row])) << c.name;
        } else {
            // Keys passed on to the list stay silent here; speech for a row reached by a typed
            // letter is checked with real_key in a test of its own.
            pump_for(50ms);
            EXPECT_EQ(said().size(), said_before) << c.name;
        }
        EXPECT_EQ(d->ended() ? d->GetReturnCode() : 0, c.code) << c.name;
        // A key that is neither passed on nor answered with a tone, F2 or Escape here, must leave
        // the selection where it was.
        if (!c.goes_on && !c.tone) {
            EXPECT_EQ(d->file_list->GetFirstSelected(), c.row) << c.name;
        }
    }
}

TEST_F(CatalogDialogTest, InAnEmptyCatalogDownSoundsTheEdgeSilentlyAndUpOnlyCuts) {
    serve(nlohmann::json::array());
    ProgramDatabaseDialog* d = open();
    // An empty catalog has no first row to speak, so the wait is for its message instead of the
    // announcement flag.
    ASSERT_TRUE(advance_until([&] { return !said().empty() && said().back() == "Catalog is empty"; }));
    settle();
    const size_t before = said().size();
    sounds();
    tts_interrupt_event->clear();
    EXPECT_FALSE(press(d->file_list, WXK_DOWN));
    EXPECT_EQ(sounds().size(), 1u);
    EXPECT_TRUE(press(d->file_list, WXK_UP));
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(tts_interrupt_event->is_set());
    // 300 ms is twice the delay after which a boundary row is repeated, so silence now means that
    // no repeat was queued.
    clock->advance(300ms);
    pump_for(50ms);
    EXPECT_EQ(said().size(), before);
}

TEST_F(CatalogDialogTest, RowsChosenByALetterOrTheMouseAreSpokenAtOnceWithTheStatusLine) {
    ProgramDatabaseDialog* d = open_loaded(three());
    EXPECT_EQ(d->status_label->GetLabel(), "");
    // A real key event lets the list move its own selection, so this goes through the selection
    // handling and not just the key handler.
    real_key(d, d->file_list, 'Z');
    ASSERT_TRUE(heard("Zebra, unknown author, "));
    EXPECT_EQ(d->file_list->GetFirstSelected(), 2);
    EXPECT_EQ(d->status_label->GetLabel(), "");

    wxRect rect;
    ASSERT_TRUE(d->file_list->GetItemRect(1, rect));
    wxUIActionSimulator mouse;
    // The item rectangle is in the list's client coordinates and the simulator needs screen ones.
    // Going 20 pixels in and half a row down lands inside row 1.
    mouse.MouseMove(d->file_list->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
    // The move has to be processed before the click, or the click could arrive at the old pointer
    // position.
    pump_for(30ms);
    mouse.MouseClick();
    ASSERT_TRUE(heard("Maze, Eva, 1991. Press F2 for instructions"));
    EXPECT_EQ(d->status_label->GetLabel(), "Press F2 for instructions");
}

TEST_F(CatalogDialogTest, EnterWithNoSelectedRowLeavesTheCatalogOpen) {
    ProgramDatabaseDialog* d = open_loaded(three());
    // Loading leaves row 0 selected, so it is cleared first to reach the state with no selection.
    d->file_list->Select(0, false);
    ASSERT_EQ(d->file_list->GetFirstSelected(), -1);
    real_key(d, d->file_list, WXK_RETURN);
    pump_for(100ms);
    EXPECT_TRUE(d->IsShown());
    EXPECT_FALSE(d->ended());
    EXPECT_FALSE(d->selected_record);
}

TEST_F(CatalogDialogTest, F2OnBlankInstructionsDoesNothingAndAnEmptyNameTitlesTheViewerInstructions) {
    // The relative address "help/a.txt" is fetched from below the programs folder next to the
    // catalog, which is why the second route has that longer path.
    server_.set_routes({{kCatalogPath,
                         {{"body", nlohmann::json::array({entry("", "Jan", 1990, "a.bas", "help/a.txt"),
                                                          entry("Blank", "Jan", 1990, "b.bas", "  \t ")})
                                       .dump()}}},
                        {"/vontra/interpreter/programs/help/a.txt", {{"body", "Line one.\n"}}}});
    ProgramDatabaseDialog* d = open();
    ASSERT_TRUE(advance_until([&] { return d->_initial_announce_done; }));
    settle();
    // The nameless entry sorts first, so "Blank" is row 1; the check stops the test if the rows
    // below would mean other entries.
    ASSERT_EQ(d->file_list->GetItemText(1, 0), "Blank");
    d->file_list->Select(1);
    settle();
    const size_t before = said().size();
    EXPECT_FALSE(press(d->file_list, WXK_F2));
    pump_for(50ms);
    EXPECT_FALSE(open_viewer());
    EXPECT_EQ(said().size(), before);

    d->file_list->Select(0);
    settle();
    std::string title;
    // The steps are set up before F2 because the press returns only after the modal viewer has
    // closed. The title is copied inside them, while the viewer still exists.
    RunWhenReady steps([] { return open_viewer() != nullptr; }, [&] {
        title = open_viewer()->GetTitle().utf8_string();
        open_viewer()->_close();
    });
    EXPECT_FALSE(press(d->file_list, WXK_F2));
    EXPECT_TRUE(steps.ran());
    EXPECT_EQ(title, "Instructions");
}

TEST_F(CatalogDialogTest, AfterTheInstructionsTheTitleThenTheSameRowAtLeast200MsLater) {
    server_.set_routes({{kCatalogPath, {{"body", three().dump()}}},
                        {"/vontra/interpreter/programs/games/maze.txt", {{"body", "Find the way out.\n"}}}});
    ProgramDatabaseDialog* d = open();
    ASSERT_TRUE(advance_until([&] { return d->_initial_announce_done; }));
    d->file_list->Select(1);
    settle();
    std::string title;
    RunWhenReady steps([] { return open_viewer() != nullptr; }, [&] {
        title = open_viewer()->GetTitle().utf8_string();
        // Waiting for the text keeps the viewer's own speech out of the count taken after it
        // closes.
        ASSERT_TRUE(advance_until([&] { return !said().empty() && said().back() == "Find the way out."; }));
        open_viewer()->_close();
    });
    EXPECT_FALSE(press(d->file_list, WXK_F2));
    ASSERT_TRUE(steps.ran());
    EXPECT_EQ(title, "Maze");
    const size_t before = said().size();
    ASSERT_TRUE(heard_after(before, "Program catalog"));
    // The title has ended (spoken at 1 ms a character); the row waits for
    // 50 + 150 ms of the dialog's time.
    pump_until([&] { return tts_queue->empty() && tts_queue->join_for(0ms); });
    pump_for(50ms);
    // One millisecond short of the 200: only the title may have been added to the speech so far.
    clock->advance(199ms);
    pump_for(50ms);
    EXPECT_EQ(said().size(), before + 1);
    EXPECT_TRUE(advance_until([&] { return said().size() > before + 1; }));
    EXPECT_EQ(said().back(), "Maze, Eva, 1991. Press F2 for instructions");
    // A list control can hand the focus to an inner child window, so a focused child of the list
    // counts too.
    EXPECT_TRUE(wxWindow::FindFocus() == d->file_list || wxWindow::FindFocus()->GetParent() == d->file_list);
}

}  // namespace
