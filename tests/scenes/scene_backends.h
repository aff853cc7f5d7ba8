// The game's scenes on each back end: the embedded one, and a kolvant-server of the test's own
// on loopback (the game's requests then go over HTTP, as with --server).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "scene_game.h"
#include "services/backends_fixture.h"

namespace kolvant::testing {

class SceneBackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-scene-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
        if (GetParam() == "http") {
            server = ServeOnLoopback(dir / "server", settings);
            ASSERT_TRUE(server);
        }
    }
    void TearDown() override {
        engine.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }

    /// The game as the app installs it, on this test's back end; with `dataDir`, a device
    /// that keeps its files there.
    std::unique_ptr<Engine> MakeGame(uint32_t seed, const SceneOptions& scenes = {},
                                     bool offline = false, const std::string& dataDir = {}) {
        return MakeGameEngine(seed, scenes, &settings, offline, kSceneWidth, kSceneHeight, dataDir);
    }

    std::filesystem::path dir;
    ServiceSettings settings;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<Engine> engine;
};

}  // namespace kolvant::testing
