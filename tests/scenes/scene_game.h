// The game as the app installs it, on a fresh engine, for tests that go through the scenes'
// real wiring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace kolvant::testing {

// Builds a seeded engine with in-memory prefs, silent audio and the game's services, then loads
// the startup scene. Tests step it themselves, usually through ReachGameScene, until the game
// scene takes over. The same seed gives the same random start and wall clock.
inline constexpr float kSceneFrame = 0.01f;
inline constexpr int kSceneWidth = 540;
inline constexpr int kSceneHeight = 1170;

inline std::unique_ptr<Engine> MakeGameEngine(uint32_t seed, const SceneOptions& scenes = {},
                                              const ServiceSettings* settings = nullptr,
                                              bool offline = false, int width = kSceneWidth,
                                              int height = kSceneHeight,
                                              const std::string& dataDir = {}) {
    EngineOptions options;
    options.dataDir = dataDir;
    options.seeded = true;
    options.seed = seed;
    // The seed also shifts the start time: seed 21 starts at 1767225621.
    options.wallClockStart = 1'767'225'600.0 + seed;
    auto engine = std::make_unique<Engine>(options);
    engine->targetFrameRate = 100;
    PrefsStore::InstallInMemory(*engine);
    AudioSystem::Install(*engine, AudioBackendKind::Null);
    ServiceOptions so;
    so.settings = settings ? *settings : LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    // Set on the copy, so hashing stays cheap even with a caller's own settings, which are left
    // unchanged.
    so.settings.passwordHashCost = "minimum";
    so.offline = offline;
    ServiceHub::Install(*engine, so);
    Camera::SetScreenSize(width, height);
    Screen::SetSize(width, height);
    // Scenes must be registered before one can be loaded by index.
    RegisterScenes(engine->scenes(), scenes);
    engine->scenes().LoadSceneNow(kStartupSceneIndex);
    return engine;
}

/// Steps until the game scene is the active one, at most `seconds`.
inline bool ReachGameScene(Engine& engine, float seconds = 5.0f) {
    for (int i = 0; i < static_cast<int>(seconds / kSceneFrame); ++i) {
        if (engine.scenes().activeBuildIndex() == 1) return true;
        engine.Step(kSceneFrame);
    }
    // The loop looks before each step, so the last step's result is checked here.
    return engine.scenes().activeBuildIndex() == 1;
}

}  // namespace kolvant::testing
