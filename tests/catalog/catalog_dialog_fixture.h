// The catalog dialog in real windows: the spoken dialogs' fixture with a
// local web server that serves the catalog, and a parent window that keeps
// the catalog's settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/program_database_dialog.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_dialog_fixture.h"
#include "dialogs/spoken_list.h"
#include "support/fake_settings.h"
#include "support/local_server_test.h"

namespace vontra::testing {

class CatalogParent : public SpeakingFrame, public CatalogDialogParent {
public:
    using SpeakingFrame::SpeakingFrame;
    CatalogDialogParentMembers catalog_dialog_members() override {
        return {.settings = &settings, .save_settings = [this] { ++saves; }};
    }
    FakeSettings settings;
    int saves = 0;
};

inline constexpr const char* kCatalogPath = "/vontra/interpreter/catalog.json";

class CatalogDialogTest : public SpokenDialogTest {
protected:
    static void SetUpTestSuite() { prepare_network_tests(); }
    void SetUp() override {
        SpokenDialogTest::SetUp();
        if (::testing::Test::IsSkipped()) return;
        use_program_folder_of(program_, server_);
        owner = new CatalogParent({tts_queue, tts_interrupt_event});
        owner->Show();
    }
    void TearDown() override {
        dialog_.reset();
        if (owner) owner->Destroy();
        pump_for(20ms);
        forget_program_folder();
        SpokenDialogTest::TearDown();
    }

    // Serves `catalog` (a JSON value, or a route object with "route": true).
    void serve(const nlohmann::json& body, nlohmann::json route = nlohmann::json::object()) {
        route["body"] = body.is_string() ? body.get<std::string>() : body.dump();
        server_.set_routes({{kCatalogPath, route}});
    }
    static nlohmann::json entry(const std::string& name, const std::string& author, const nlohmann::json& year,
                                const std::string& url, const std::string& instructions = "") {
        nlohmann::json e{{"name", name}, {"url", url}};
        if (!author.empty()) e["author"] = author;
        if (!year.is_null()) e["year"] = year;
        if (!instructions.empty()) e["instructions"] = instructions;
        return e;
    }
    // Alpha (Jan, 1989), Maze (with instructions), Zebra (no author, no year).
    static nlohmann::json three() {
        return nlohmann::json::array({entry("Zebra", "", nullptr, "zebra.bas"),
                                      entry("Maze", "Eva", 1991, "games/maze.bas", "games/maze.txt"),
                                      entry("Alpha", "Jan", "1989", "alpha.bas")});
    }

    // A dialog shown without a modal loop (its ends hide it and set the code).
    ProgramDatabaseDialog* open() {
        dialog_ = std::make_unique<Owned<ProgramDatabaseDialog>>(owner, "Program catalog", server_.url(kCatalogPath),
                                                                 tts_queue, tts_interrupt_event, sound_queue);
        (*dialog_)->Show();
        return dialog_->window;
    }
    // Advances the virtual time in small steps, pumping, until `done`.
    bool advance_until(const std::function<bool()>& done) {
        return pump_until([&] {
            clock->advance(5ms);
            return done();
        });
    }
    // Opens the dialog on `catalog` and waits until its first row is spoken.
    ProgramDatabaseDialog* open_loaded(const nlohmann::json& catalog) {
        serve(catalog);
        ProgramDatabaseDialog* d = open();
        EXPECT_TRUE(advance_until([&] { return d->_initial_announce_done; }));
        settle();
        return d;
    }
    void settle() {
        advance_until([&] { return tts_queue->empty() && tts_queue->join_for(0ms); });
        clock->advance(200ms);
        said_when_quiet();
    }
    // The Speak calls that only cut (an INTERRUPT reaching the worker).
    size_t cuts() const {
        size_t n = 0;
        for (const auto& call : recording->speaks())
            if (call.text.empty() && (call.flags & 2)) ++n;
        return n;
    }

    TempDir program_;
    TestHttpsServer server_;
    CatalogParent* owner = nullptr;
    std::unique_ptr<Owned<ProgramDatabaseDialog>> dialog_;
};

}  // namespace vontra::testing
