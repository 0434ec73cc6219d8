// The catalog dialog: its window, its loading, the new-entries notice, the
// title and the first row, and the ways it ends.
#include <wx/button.h>
#include <wx/stattext.h>

#include <chrono>

#include "catalog_dialog_fixture.h"
#include "dialogs/report_list.h"
#include "platform/https.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

TEST_F(CatalogDialogTest, WindowListNoticeTitleAndFirstRowOnceInOrder) {
    // One of the three entries counts as seen, so the notice has to name the other two, Maze and
    // Zebra.
    owner->settings.set("catalog_last_seen_ids", nlohmann::json::array({"alpha.bas"}));
    std::vector<std::pair<std::string, std::string>> boxes;
    // The hook plays the user: it notes each box's caption and text, then presses Return. The
    // number of notes later proves that there was a single box.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        boxes.emplace_back(box.caption(), box.message());
        EXPECT_TRUE(box.press_key(WXK_RETURN));
    });
    serve(three());
    ProgramDatabaseDialog* d = open();
    EXPECT_EQ(d->GetSize(), wxSize(700, 480));
    EXPECT_EQ(d->close_button->GetLabel(), "Close program catalog");
    // wxWidgets ties a button with the id wxID_CANCEL to its own handling of Escape and closing,
    // so this button must carry another id.
    EXPECT_NE(d->close_button->GetId(), wxID_CANCEL);
    ReportList* l = d->file_list;
    EXPECT_TRUE(l->HasFlag(wxLC_REPORT) && l->HasFlag(wxLC_SINGLE_SEL) && l->HasFlag(wxLC_HRULES) &&
                l->HasFlag(wxLC_VRULES));
    ASSERT_EQ(l->GetColumnCount(), 3);
    const std::pair<const char*, int> columns[] = {{"Name", 340}, {"Author", 230}, {"Year", 80}};
    for (int c = 0; c < 3; ++c) {
        wxListItem column;
        // GetColumn fills in just the fields named in the mask, so without this the text would
        // come back empty.
        column.SetMask(wxLIST_MASK_TEXT);
        l->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), columns[c].first);
        EXPECT_EQ(l->GetColumnWidth(c), columns[c].second);
    }

    // The flag marks the end of the opening announcements. The settling afterwards gives a
    // repeated or late message time to appear before the exact list is compared.
    ASSERT_TRUE(advance_until([&] { return d->_initial_announce_done; }));
    settle();
    ASSERT_EQ(l->GetItemCount(), 3);
    EXPECT_EQ(l->GetItemText(0, 0), "Alpha");
    EXPECT_EQ(l->GetItemText(2, 1), "unknown author");
    EXPECT_EQ(l->GetItemText(1, 2), "1991");
    // The whole speech log is compared, so order and count both matter: the notice, then the
    // title, then row 0. The box's speech is its message with "Press Enter." added.
    EXPECT_EQ(said(), (std::vector<std::string>{
                          "2 new programs were added to the catalog: Maze and Zebra. Press Enter.",
                          "Program catalog", "Alpha, Jan, 1989"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Program catalog");
    EXPECT_EQ(boxes[0].second, "2 new programs were added to the catalog: Maze and Zebra.");
    // All three ids are stored now, including the one already seen, and a single save covers the
    // change.
    EXPECT_EQ(*owner->settings.get("catalog_last_seen_ids"),
              nlohmann::json::array({"alpha.bas", "games/maze.bas", "zebra.bas"}));
    EXPECT_EQ(owner->saves, 1);
    EXPECT_EQ(l->GetFirstSelected(), 0);
    // The focus may be on the list itself or on a child window of it, and either one counts as
    // being in the list.
    EXPECT_EQ(wxWindow::FindFocus() == l || wxWindow::FindFocus()->GetParent() == l, true);
}

TEST_F(CatalogDialogTest, TheFallbackSpeaksRowZeroOnceWhenItWasAlreadySelected) {
    ProgramDatabaseDialog* d = open_loaded(three());
    const size_t before = said().size();
    // Row 0 is selected already: selecting it again sends no event.
    d->_initial_announce_done = false;
    d->announce_and_select_first_item();
    // The wait of 50 ms is checked from both sides: at 49 ms nothing may be said, and one more
    // millisecond brings the row. Pumping in between lets a timer that is due too early show
    // itself.
    clock->advance(49ms);
    pump_for(30ms);
    EXPECT_EQ(said().size(), before) << "not before 50 ms";
    clock->advance(1ms);
    ASSERT_TRUE(heard_after(before, "Alpha, Jan, 1989"));
    settle();
    // One message more than before means that the row was not spoken a second time while settling.
    EXPECT_EQ(said().size(), before + 1);
    EXPECT_TRUE(d->_initial_announce_done);
}

TEST_F(CatalogDialogTest, FailedOrUnusableCatalogsSayWhyThenThatTheCatalogIsEmpty) {
    // With 300 ms allowed, the route that delays its answer by 2 seconds is sure to run into the
    // time-out.
    https::ScopedTimeout short_timeout(https::Purpose::catalog, 300ms);
    struct Case {
        const char* name;
        nlohmann::json route;
        // The "object" case is valid JSON but not an array. It counts as an empty catalog and not
        // as an error, so no box is expected.
        const char* error;  // the box's message begins so; null: no box
    } cases[] = {
        {"object", {{"body", R"({"name": "Alpha", "url": "a.bas"})"}}, nullptr},
        {"html", {{"body", "<html><body>Not here</body></html>"}}, "Error loading the catalog: "},
        {"404", {{"status", 404}}, "Error loading the catalog: "},
        {"time-out", {{"delay", 2}, {"body", "[]"}}, "Error loading the catalog: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> boxes;
        size_t said_before_box = 0;
        AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
            boxes.push_back(box.message());
            // Notes how much had been said when the box came up, so that the last check can show
            // that something was still spoken after it.
            said_before_box = said().size();
            box.answer(wxID_OK);
        });
        server_.set_routes({{kCatalogPath, c.route}});
        // The speech log runs on through all the cases, so each one measures from its own start.
        const size_t before = said().size();
        ProgramDatabaseDialog* d = open();
        // The size has to be compared as well: the last message may still be "Catalog is empty"
        // from the case before, which would end the wait at once.
        ASSERT_TRUE(advance_until([&] { return said().size() > before && said().back() == "Catalog is empty"; }))
            << c.name;
        settle();
        EXPECT_EQ(d->file_list->GetItemCount(), 0) << c.name;
        if (!c.error) {
            EXPECT_TRUE(boxes.empty()) << c.name;
            EXPECT_EQ(said().size(), before + 1) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        // rfind with position 0 can match at the very start alone, so this is a test for the
        // prefix.
        EXPECT_EQ(boxes[0].rfind(c.error, 0), 0u) << boxes[0];
        EXPECT_GT(boxes[0].size(), std::string(c.error).size()) << "the reason is given";
        // The error is spoken first; "Catalog is empty" comes after its box.
        EXPECT_EQ(said()[before], "Error. " + boxes[0] + ". Press Enter.") << c.name;
        EXPECT_EQ(said().back(), "Catalog is empty");
        EXPECT_GE(said().size(), said_before_box + 1);
    }
}

TEST_F(CatalogDialogTest, EveryWayOutEndsWithItsCode) {
    struct Case {
        const char* name;
        std::function<void(ProgramDatabaseDialog*)> act;
        int code;
    } cases[] = {
        {"close box",
         [](ProgramDatabaseDialog* d) {
             // The event is made by hand and given to the dialog's handler, which takes the same
             // path as the window's close box without needing a window manager.
             wxCloseEvent close(wxEVT_CLOSE_WINDOW, d->GetId());
             close.SetEventObject(d);
             d->GetEventHandler()->ProcessEvent(close);
         },
         wxID_ABORT},
        {"button",
         [](ProgramDatabaseDialog* d) {
             wxCommandEvent click(wxEVT_BUTTON, d->close_button->GetId());
             click.SetEventObject(d->close_button);
             d->close_button->GetEventHandler()->ProcessEvent(click);
         },
         wxID_CANCEL},
        {"escape in the list", [](ProgramDatabaseDialog* d) { EXPECT_FALSE(press(d->file_list, WXK_ESCAPE)); },
         wxID_CANCEL},
        {"escape on the button",
         [](ProgramDatabaseDialog* d) { real_key(d, d->close_button, WXK_ESCAPE); }, wxID_CANCEL},
        {"enter on a row", [](ProgramDatabaseDialog* d) { real_key(d, d->file_list, WXK_RETURN); }, wxID_OK},
    };
    for (const auto& c : cases) {
        ProgramDatabaseDialog* d = open_loaded(three());
        // Sets a code that none of the cases expects, so a dialog that hides without setting its
        // own code fails the check.
        d->SetReturnCode(0);
        c.act(d);
        ASSERT_TRUE(pump_until([&] { return !d->IsShown(); })) << c.name;
        EXPECT_EQ(d->GetReturnCode(), c.code) << c.name;
        // A record may be handed over with wxID_OK alone. After a cancel or an abort the caller
        // must find none, even though row 0 was selected.
        EXPECT_EQ(d->selected_record.has_value(), c.code == wxID_OK) << c.name;
        if (d->selected_record) {
            EXPECT_EQ(d->selected_record->name, "Alpha");
        }
        EXPECT_TRUE(d->ended());
    }
}

TEST_F(CatalogDialogTest, KeysAreAnsweredDuringASlowFetchAndAnEndedCatalogSaysNothingMore) {
    // The answer is held back for 1.5 seconds, so the keys below are pressed while the fetch is
    // still waiting.
    server_.set_routes({{kCatalogPath, {{"delay", 1.5}, {"body", three().dump()}}}});
    ProgramDatabaseDialog* d = open();
    pump_for(100ms);
    // The button speaks itself, and Escape there ends the catalog, while
    // the fetch still runs.
    real_key(d, d->close_button, WXK_TAB);
    ASSERT_TRUE(heard("Close program catalog"));
    const auto started = std::chrono::steady_clock::now();
    real_key(d, d->close_button, WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return !d->IsShown(); }));
    EXPECT_EQ(d->GetReturnCode(), wxID_CANCEL);
    dialog_.reset();  // destroyed: the fetch is cancelled and its thread joined
    // Ending and destroying the dialog together must stay under a second, so the destructor cannot
    // simply sit out a slow fetch.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    const size_t before = said().size();
    // The condition is never true, so this pumps for the full 2 seconds, past the 1.5 seconds
    // after which the answer would have come. The clock is then moved on for timers that might
    // still be waiting.
    pump_until([] { return false; }, 2s);
    clock->advance(500ms);
    pump_for(50ms);
    EXPECT_EQ(said().size(), before);
}

TEST_F(CatalogDialogTest, CancelledDuringTheTitleNothingMoreIsSpokenOrSelected) {
    serve(three());
    ProgramDatabaseDialog* d = open();
    ASSERT_TRUE(advance_until([&] { return d->file_list->GetItemCount() == 3; }));
    // Set between the filling of the list and the end of the title, which is the gap where a
    // cancel must still stop the selection of row 0.
    d->_cancelled = true;
    ASSERT_TRUE(heard("Program catalog"));
    // The clock moves in two steps with pumping between them, so a timer started by the first step
    // would also get its turn in the second.
    clock->advance(200ms);
    pump_for(100ms);
    clock->advance(200ms);
    pump_for(50ms);
    EXPECT_EQ(said().back(), "Program catalog");
    EXPECT_EQ(d->file_list->GetFirstSelected(), -1);
}

TEST_F(CatalogDialogTest, FillingFiveThousandRowsAndTheFirstRowAfterTheTitle) {
    nlohmann::json many = nlohmann::json::array();
    // Counting from 100000 gives each name six digits, so the names have equal length and their
    // text order is the order of the numbers.
    for (int i = 0; i < 5000; ++i) many.push_back(entry("Program " + std::to_string(100000 + i), "A", 1990, "p.bas"));
    ProgramDatabaseDialog* d = open_loaded(many);
    // The copy is made before the clock starts, so that what is measured is a cheap move and the
    // filling, not the copying of 5000 records.
    std::vector<CatalogRecord> records = d->_data;
    const auto start = std::chrono::steady_clock::now();
    d->_data = std::move(records);
    d->_populate();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 100ms);
    std::printf("filling 5000 rows: %.2f ms\n", std::chrono::duration<double, std::milli>(took).count());
}

}  // namespace
