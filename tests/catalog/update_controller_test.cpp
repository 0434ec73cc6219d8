// What follows the notice after an update: the flag is stored (and saved)
// and the start action of the settings is taken on the GUI thread.
#include "catalog/update_controller.h"

#include <gtest/gtest.h>

#include "support/fake_settings.h"

namespace vontra {
namespace {

TEST(UpdateController, AfterThePostUpdateNoticeTheFlagIsSavedAndTheStartActionTaken) {
    struct Case {
        const char* startupaction;  // none: not stored
        const char* taken;
    };
    const Case cases[] = {
        {"menu", "menu"},
        {"catalog", "catalog"},
        {"conversational", "interactive"},
        {nullptr, "interactive"},
        {"something else", "interactive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startupaction ? c.startupaction : "(none)");
        testing::FakeSettings settings(SettingsAccess::Json{{"first_run_after_update", true}});
        if (c.startupaction) settings.set("startupaction", c.startupaction);
        std::vector<std::string> log;
        std::vector<std::function<void()>> posted;
        UpdateController::Dependencies d;
        d.settings = &settings;
        d.save_settings = [&] {
            log.push_back(settings.get_bool("first_run_after_update", true) ? "saved with the flag" : "saved");
        };
        d.post_to_gui = [&](std::function<void()> work) { posted.push_back(std::move(work)); };
        d.show_app_menu = [&] { log.push_back("menu"); };
        d.open_program_database = [&] { log.push_back("catalog"); };
        d.reset_to_conversational_mode = [&] { log.push_back("interactive"); };
        UpdateController updates(std::move(d));

        updates._show_post_update_dialog();
        EXPECT_EQ(log, std::vector<std::string>{"saved"});
        // The start action waits for the GUI thread.
        ASSERT_EQ(posted.size(), 1u);
        posted[0]();
        EXPECT_EQ(log, (std::vector<std::string>{"saved", c.taken}));
    }
}

}  // namespace
}  // namespace vontra
