// The same service tests on each back end: embedded, and the game's server on loopback.
#pragma once

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/identity_tokens.h"
#include "server/server_process.h"
#include "services_fixture.h"

namespace kolvant::testing {

/// The device's provider key: its seed written in `dir` for `settings`, its public key (for the
/// server's setting) returned; empty when there is no randomness.
inline std::string TrustProviderKey(const std::filesystem::path& dir, ServiceSettings& settings) {
    if (sodium_init() < 0) return {};
    unsigned char seed[32];
    randombytes_buf(seed, sizeof seed);
    const std::string seedText = ToBase64(seed, sizeof seed);
    const auto keyFile = dir / "provider.key";
    std::ofstream(keyFile) << seedText << "\n";
    settings.providerKeyFile = keyFile.string();
    return IdentityTokens::FromSeed(seedText)->PublicKey();
}

/// Starts a server of the test's own in `dir`, trusting the device's provider, and points
/// `settings` at it; null when it does not start (the test has then failed).
inline std::unique_ptr<ServerProcess> ServeOnLoopback(const std::filesystem::path& dir,
                                                      ServiceSettings& settings) {
    std::filesystem::create_directories(dir);
    // The device's provider signs with a key the server is told to trust, as in production.
    const std::string publicKey = TrustProviderKey(dir, settings);
    if (publicKey.empty()) {
        ADD_FAILURE() << "no randomness for the provider's key";
        return nullptr;
    }
    auto server = std::make_unique<ServerProcess>(dir);
    if (!server->Start(
            0, {"--provider-key", publicKey, "--provider-audience", settings.webClientId})) {
        ADD_FAILURE() << "the server did not start: " << server->Log();
        return nullptr;
    }
    settings.backend = "http";
    settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
    return server;
}

/// A ServicesTest fixture `Base` on the back end its parameter names.
template <class Base>
class OnBackend : public Base, public ::testing::WithParamInterface<std::string> {
protected:
    void ChooseBackend() override {
        if (GetParam() != "http") return;
        server = ServeOnLoopback(this->dir, this->settings);
        ASSERT_TRUE(server);
        // Stepped headless, the game waits for each answer: frames count as on the embedded one.
        this->headless = true;
    }
    void TearDown() override {
        Base::TearDown();
        server.reset();
    }
    bool OnServer() const { return server != nullptr; }

    std::unique_ptr<ServerProcess> server;
};

class BackendTest : public OnBackend<ServicesTest> {};

#define KOLVANT_ON_BOTH_BACKENDS(Suite)                         \
    INSTANTIATE_TEST_SUITE_P(                                   \
        Backends, Suite, ::testing::Values("embedded", "http"), \
        [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })

}  // namespace kolvant::testing
