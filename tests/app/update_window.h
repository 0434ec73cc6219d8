// Window tests of the update checks and the offer: the built program
// folder with the test CA and a server.json that names a local HTTPS
// server, a private temporary folder, the fake key state, and an update
// controller over the window whose follow-ups are recorded.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalog/installer_handover.h"
#include "catalog/update_controller.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "platform/key_state.h"
#include "platform/server_address.h"
#include "support/local_server_test.h"
#include "support/window_fixture.h"

namespace vontra::testing {

inline constexpr const char* kInstallerPath = "/vontra/interpreter/vbisetup.exe";

class UpdateWindowTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        prepare_network_tests();
        for (const auto& entry : std::filesystem::directory_iterator(VONTRA_PROGRAM_DIR)) {
            const auto name = entry.path().filename();
            if (name != "cacert.pem" && name != "server.json")
                std::filesystem::create_symlink(entry.path(), program_.path() / name);
        }
        use_program_folder_of(program_, server_);
        keep_env("TMPDIR", temp_.path().string());
        keep_env("VONTRA_INSTALLER_RECORD", record_.string());
        lang::set_language("en");
    }
    void TearDown() override {
        lang::set_language("cs");
        WindowTest::TearDown();
        forget_program_folder();
    }
    std::string installer_url() const { return server::interpreter_url("vbisetup.exe"); }
    // Serves `body` as the installer, with its checksum unless `checksum` is given.
    void serve_installer(const std::string& body, std::optional<std::string> checksum = std::nullopt) {
        if (!checksum) {
            temp_.write("probe", body);
            checksum = sha256_of_file(temp_.path() / "probe").value_or("");
            std::filesystem::remove(temp_.path() / "probe");
        }
        server_.set_routes({{kInstallerPath, {{"body", body}}},
                            {std::string(kInstallerPath) + ".sha256", {{"body", *checksum + "  vbisetup.exe\n"}}}});
    }
    // Lets the window's greeting be said.
    void greeted() {
        ASSERT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back().ends_with("Ready"); }));
    }
    // An offer controller over the window, with the follow-ups recorded.
    UpdateController::Dependencies recorded() {
        UpdateController::Dependencies d;
        d.settings = &frame->settings;
        d.save_settings = [] {};
        d.post_to_gui = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        d.reset_to_conversational_mode = [this] { log.push_back("interactive"); };
        d.window = frame;
        d.tts_queue = frame->tts_queue;
        d.tts_interrupt_event = frame->tts_interrupt_event;
        d.begin_critical = [this] { log.push_back("begin critical"); };
        d.end_critical = [this] { log.push_back("end critical"); };
        d.show_error_dialog = [this](const std::string& message, const std::string& title) {
            log.push_back(title + ": " + message);
        };
        d.close_window = [this] { log.push_back("close"); };
        d.keys = keys;
        return d;
    }
    void run_posted() {
        for (auto& work : std::exchange(posted, {})) work();
    }
    std::string record() const { return read_whole_file(record_); }

    TempDir program_, temp_, record_dir_;
    TestHttpsServer server_;
    std::filesystem::path record_ = record_dir_.path() / "installer.txt";
    std::shared_ptr<FakeKeyState> keys = std::make_shared<FakeKeyState>();
    std::vector<std::string> log;
    std::vector<std::function<void()>> posted;
};

}  // namespace vontra::testing
