// A test fixture whose program folder trusts the test CA and whose
// server.json names a local HTTPS server started for the test: every
// address of the program (server::interpreter_url, ...) reaches that server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "lang/paths.h"
#include "platform/https.h"
#include "platform/server_address.h"
#include "support/https_server.h"
#include "support/temp_dir.h"

namespace vontra::testing {

class LocalServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        https::global_init();
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
    }

    void SetUp() override {
        program_.write("cacert.pem", read_whole_file(TestCertificates::get().ca));
        program_.write("server.json", nlohmann::json{{"base_url", server_.url()}}.dump());
        set_app_dir(program_.path());
        server::load_base_url();
    }
    void TearDown() override {
        set_app_dir({});
        server::load_base_url();
    }

    TempDir program_;
    TestHttpsServer server_;
};

}  // namespace vontra::testing
