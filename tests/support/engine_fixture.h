// A fresh headless engine per test: seeded, a fixed wall clock, an in-memory preferences
// store, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"

namespace kolvant::testing {

class EngineTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.01f;

    void SetUp() override {
        EngineOptions options;
        options.seeded = true;
        options.seed = 1234;
        options.wallClockStart = 1'700'000'000.0;
        engine = std::make_unique<Engine>(options);
        // Tests never touch the player's real store.
        PrefsStore::InstallInMemory(*engine);
    }
    void TearDown() override { engine.reset(); }

    void Frames(int n, float dt = kFrame) { engine->StepFrames(n, dt); }

    LogCapture log;
    std::unique_ptr<Engine> engine;
};

}  // namespace kolvant::testing
