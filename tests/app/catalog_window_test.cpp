// The program catalog over the real main window, against a local server:
// Ctrl+K, its first announcement, the application menu over it, its ways
// out, and the download of the chosen program.
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>

#include "catalog/catalog_controller.h"
#include "catalog/program_database_dialog.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/application_menu_dialog.h"
#include "lang/lang.h"
#include "support/local_server_test.h"
#include "support/modal_script.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;
using testing::RunWhenReady;

constexpr const char* kCatalog = "/vontra/interpreter/catalog.json";

nlohmann::json catalog_of(const nlohmann::json& entries) { return {{"body", entries.dump()}}; }

class CatalogWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        testing::prepare_network_tests();
        testing::use_built_program_folder_of(program_, server_);
        write_settings(R"({"language": "en", "first_run": false, "collect_analytics": true})");
        lang::set_language("en");
        server_.set_routes(
            {{kCatalog, catalog_of(nlohmann::json::array(
                            {{{"name", "Maze"}, {"author", "Eva"}, {"year", 1991}, {"url", "games/maze.bas"}},
                             {{"name", "Alpha"}, {"author", "Jan"}, {"year", 1989}, {"url", "alpha.txt"}},
                             {{"name", "Blank"}, {"url", "   "}}}))},
             {"/vontra/interpreter/programs/games/maze.bas", {{"body", "x"}}},
             {"/vontra/interpreter/analytics/track.php", {{"body", "ok"}}}});
        make_frame();
        settle();
    }
    void TearDown() override {
        if (watch_close_ && frame_ref_ == nullptr) frame = nullptr;  // closed by the test
        WindowTest::TearDown();
        testing::forget_program_folder();
        lang::set_language("cs");
    }

    ProgramDatabaseDialog* catalog() const {
        auto* d = frame ? dynamic_cast<ProgramDatabaseDialog*>(frame->_startup_modal_dlg) : nullptr;
        return d && d->IsModal() ? d : nullptr;
    }
    static ApplicationMenuDialog* menu() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* m = dynamic_cast<ApplicationMenuDialog*>(w); m && m->IsModal()) return m;
        return nullptr;
    }
    // Ctrl+K pressed for real; `steps` run once the catalog has spoken its
    // first row, and must end it. Returns once the command has returned.
    void open_catalog(const std::function<void(ProgramDatabaseDialog*)>& steps) {
        RunWhenReady run([&] { return catalog() && catalog()->_initial_announce_done; },
                         [&] { steps(catalog()); });
        frame->Raise();
        frame->input_field->SetFocus();
        pump_until([&] { return wxWindow::FindFocus() == frame->input_field; });
        wxUIActionSimulator().Char('K', wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return run.ran() && !catalog(); }, 15s));
    }
    static void key(int code, int modifiers = 0) { wxUIActionSimulator().Char(code, modifiers); }

    testing::TempDir program_;
    testing::TestHttpsServer server_;
    wxWeakRef<MyFrame> frame_ref_;
    bool watch_close_ = false;
};

TEST_F(CatalogWindowTest, CtrlKThenTheTitleTheFirstRowAndTheMenuWithAndWithoutACommand) {
    std::vector<SpeechRecording::Call> speaks;
    open_catalog([&](ProgramDatabaseDialog* d) {
        ASSERT_TRUE(heard_since(0, "Alpha, Jan, 1989"));
        speaks = recording->speaks();
        EXPECT_EQ(d->GetParent(), frame);
        // Ctrl+M, left without a command: the title and the row, no hint.
        size_t from = spoken().size();
        RunWhenReady leave([] { return menu() != nullptr; }, [&] {
            EXPECT_TRUE(pump_until([&] { return spoken().size() > from; }));
            menu()->EndModal(wxID_CANCEL);
        });
        key('M', wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return leave.ran() && !menu(); }));
        EXPECT_TRUE(heard_since(from, "Program catalog. Alpha, Jan, 1989"));
        // Ctrl+Shift+M with a command chosen: the catalog ends with cancel.
        RunWhenReady choose([] { return menu() != nullptr; }, [&] { menu()->EndModal(wxID_OK); });
        key('M', wxMOD_CONTROL | wxMOD_SHIFT);
        ASSERT_TRUE(pump_until([&] { return choose.ran(); }));
    });
    // The title, then the first row 30 ms (and a little) after its end.
    const SpeechRecording::Call* title = nullptr;
    const SpeechRecording::Call* row = nullptr;
    for (const auto& s : speaks) {
        if (s.spoken == "Program catalog") title = &s;
        if (s.spoken == "Alpha, Jan, 1989" && title && !row) row = &s;
    }
    ASSERT_TRUE(title && row);
    const double after_title_ms = (row->t - title->t) * 1000.0 - 15 /* its 15 characters at 1 ms */;
    EXPECT_GE(after_title_ms, 29.0);
    EXPECT_LT(after_title_ms, 60.0);
    std::printf("first row after the title's end: %.1f ms\n", after_title_ms);
    size_t rows = 0;
    for (const auto& s : speaks) rows += s.spoken == "Alpha, Jan, 1989";
    EXPECT_EQ(rows, 1u);
    EXPECT_TRUE(heard_since(0, "Interactive mode"));
}

TEST_F(CatalogWindowTest, EscapeGoesBackToTheInteractiveModeAndTheCloseBoxClosesTheWindow) {
    size_t from = spoken().size();
    open_catalog([&](ProgramDatabaseDialog*) { key(WXK_ESCAPE); });
    EXPECT_TRUE(heard_since(from, "Interactive mode"));

    frame_ref_ = frame;
    watch_close_ = true;
    open_catalog([&](ProgramDatabaseDialog* d) {
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, d->GetId());
        close.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(close);
    });
    EXPECT_TRUE(pump_until([&] { return frame_ref_ == nullptr || frame_ref_->IsBeingDeleted(); }, 10s));
    pump_for(50ms);
    wxTheApp->ProcessIdle();
}

TEST_F(CatalogWindowTest, ClosedForAnUpdateTheOfferIsLeftToTheUpdateAndNothingElseFollows) {
    size_t from = 0;
    // The offer that follows is answered No, which returns to the
    // interactive mode once; the catalog adds nothing of its own.
    std::vector<std::string> offers;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        offers.push_back(box.message());
        box.answer(wxID_NO);
    });
    open_catalog([&](ProgramDatabaseDialog* d) {
        // What the start-up update check does when it finds a version.
        frame->_pending_update_args = std::make_pair(std::string("9.9"), std::string("https://h/setup.exe"));
        frame->_startup_dialog_closed_for_update = true;
        d->_cancelled = true;
        d->EndModal(wxID_CANCEL);
        from = spoken().size();
    });
    EXPECT_FALSE(frame->_startup_dialog_closed_for_update);
    EXPECT_FALSE(frame->_pending_update_args);
    EXPECT_TRUE(frame->startup_done_event->is_set());
    ASSERT_TRUE(pump_until([&] { return offers.size() == 1; }));
    EXPECT_NE(offers[0].find("9.9"), std::string::npos) << offers[0];
    pump_for(300ms);
    const auto after = spoken();
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(from), after.end(), "Interactive mode"), 1);
}

// A version found while a window runs modal over the catalog (its
// instructions, say): the catalog ends only once that window has closed,
// and the offer follows. Ended from under the inner window, the catalog's
// modal loop would never return under GTK.
TEST_F(CatalogWindowTest, AFindWhileAWindowIsOpenOverTheCatalogEndsItAfterThatWindow) {
    std::vector<std::string> offers;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        offers.push_back(box.message());
        box.answer(wxID_NO);
    });
    bool catalog_outlived_the_find = false;
    open_catalog([&](ProgramDatabaseDialog* d) {
        wxDialog inner(d, wxID_ANY, "Instructions");
        RunWhenReady run([&] { return inner.IsModal(); },
                         [&] {
                             frame->_on_startup_update_found("9.9", "https://h/setup.exe");
                             pump_for(100ms);
                             catalog_outlived_the_find = d->IsModal();
                             inner.EndModal(wxID_OK);
                         });
        inner.ShowModal();
    });
    EXPECT_TRUE(catalog_outlived_the_find);
    ASSERT_TRUE(pump_until([&] { return offers.size() == 1; }));
    EXPECT_NE(offers[0].find("9.9"), std::string::npos) << offers[0];
}

TEST_F(CatalogWindowTest, ABlankUrlIsSpokenAndFetchesNothing) {
    size_t from = spoken().size();
    open_catalog([&](ProgramDatabaseDialog* d) {
        d->file_list->Select(1);  // "Blank" (Alpha, Blank, Maze)
        pump_until([&] { return spoken().back() == "Blank, unknown author, "; });
        key(WXK_RETURN);
    });
    EXPECT_TRUE(heard_since(from, "ERROR: Record has no URL."));
    EXPECT_TRUE(heard_since(from, "Interactive mode"));
    pump_for(200ms);
    for (const auto& r : server_.requests())
        EXPECT_EQ(r["path"].get<std::string>().find("/programs/"), std::string::npos) << r["path"];
}

TEST_F(CatalogWindowTest, EnterDownloadsTheProgramSendsItsUsageEventAndOpensIt) {
    open_catalog([&](ProgramDatabaseDialog* d) {
        d->file_list->Select(2);  // Maze
        pump_until([&] { return spoken().back() == "Maze, Eva, 1991"; });
        key(WXK_RETURN);
    });
    const auto play_game = [&] {
        for (const auto& r : server_.requests())
            if (r["method"] == "POST" && r["body"].get<std::string>().find("action=play_game") != std::string::npos)
                return r["body"].get<std::string>();
        return std::string();
    };
    ASSERT_TRUE(pump_until([&] { return !play_game().empty(); }, 10s));
    EXPECT_NE(play_game().find("data=games%2Fmaze.bas"), std::string::npos) << play_game();
    // The body is no tokenised program: load_bas reads out its error.
    EXPECT_TRUE(heard_since(0, "Program loaded from catalog with 1 error(s):"));
    bool fetched = false;
    for (const auto& r : server_.requests()) fetched |= r["path"] == "/vontra/interpreter/programs/games/maze.bas";
    EXPECT_TRUE(fetched);
    // The loader has removed the file.
    const auto folder = frame->catalog_controller().downloads().folder();
    EXPECT_TRUE(pump_until([&] { return std::filesystem::is_empty(folder); }));
}

}  // namespace
}  // namespace vontra
