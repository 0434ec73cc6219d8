// A test fixture whose program folder trusts the test CA and whose
// server.json names a local HTTPS server started for the test: every
// address of the program (server::interpreter_url, ...) reaches that server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "lang/paths.h"
#include "platform/https.h"
#include "platform/server_address.h"
#include "support/https_server.h"
#include "support/temp_dir.h"

namespace vontra::testing {

// Network tests in any fixture: once per process before the first request
// (no proxy), then a program folder pointed at a server for as long as the
// test needs it.
inline void prepare_network_tests() {
    static const bool done = [] {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        return true;
    }();
    (void)done;
}
// Makes `program` the program folder, trusting the test CA and naming
// `server`, with the built program's HTTPS helper.
inline void use_program_folder_of(const TempDir& program, const TestHttpsServer& server) {
    const auto helper = program.path() / "vontra-https";
    if (!std::filesystem::exists(std::filesystem::symlink_status(helper)))
        std::filesystem::create_symlink(std::filesystem::path(VONTRA_PROGRAM_DIR) / "vontra-https", helper);
    program.write("cacert.pem", read_whole_file(TestCertificates::get().ca));
    program.write("server.json", nlohmann::json{{"base_url", server.url()}}.dump());
    set_app_dir(program.path());
    server::load_base_url();
}
// Makes `program` the built program folder (its files linked), but with the
// test CA and a server.json that names `server`: a whole window then talks
// to the local server.
inline void use_built_program_folder_of(const TempDir& program, const TestHttpsServer& server) {
    for (const auto& entry : std::filesystem::directory_iterator(VONTRA_PROGRAM_DIR)) {
        const auto name = entry.path().filename();
        if (name != "cacert.pem" && name != "server.json") {
            std::filesystem::create_symlink(entry.path(), program.path() / name);
        }
    }
    use_program_folder_of(program, server);
}
// Back to the program's own folder.
inline void forget_program_folder() {
    set_app_dir({});
    server::load_base_url();
}

class LocalServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { prepare_network_tests(); }

    void SetUp() override { use_program_folder_of(program_, server_); }
    void TearDown() override { forget_program_folder(); }

    TempDir program_;
    TestHttpsServer server_;
};

}  // namespace vontra::testing
