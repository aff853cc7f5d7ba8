// The same service tests on each back end: embedded, and the game's server on loopback.
#pragma once

#include <memory>
#include <string>

#include "server/server_process.h"
#include "services_fixture.h"

namespace kolvant::testing {

class BackendTest : public ServicesTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (GetParam() != "http") return;
        server = std::make_unique<ServerProcess>(dir);
        ASSERT_TRUE(server->Start()) << server->Log();
        settings.backend = "http";
        settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        // Stepped headless, the game waits for each answer: frames count as on the embedded one.
        headless = true;
        Restart();
    }
    void TearDown() override {
        engine.reset();
        server.reset();
        ServicesTest::TearDown();
    }

    std::unique_ptr<ServerProcess> server;
};

#define KOLVANT_ON_BOTH_BACKENDS(Suite)                         \
    INSTANTIATE_TEST_SUITE_P(                                   \
        Backends, Suite, ::testing::Values("embedded", "http"), \
        [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })

}  // namespace kolvant::testing
