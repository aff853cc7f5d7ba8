/*
 * Lets the autoplay bot play the real play area for thousands of frames and judges the result by
 * score and by repeatability. Play builds the area and attaches a bot to its brick, and the score
 * tests then look for the best run. The replay test runs a seed twice and reduces each final state
 * to one hash, so equal hashes stand for equal runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

class AutoplayTest : public testing::EngineTest {
protected:
    AutoplayBot& Play(GameMode mode) {
        area = BuildPlayArea();
        Engine::BuildScope scope;
        auto& bot = GameObject::Create("Bot").AddComponent<AutoplayBot>();
        bot.brick = area.brick;
        bot.mode = mode;
        return bot;
    }
    // What a replay must reproduce: the brick, the score, the camera and every row.
    uint64_t StateHash() const {
        // Folds the values in one byte at a time, so their order matters as well as their bits.
        // Rows must therefore be visited in pool order each time.
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](float v) {
            uint32_t bits;
            // Copies the raw bits, so even the smallest rounding difference between two runs
            // changes the hash; no tolerance is applied.
            std::memcpy(&bits, &v, sizeof bits);
            for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
        };
        const Vector3 brick = area.brick->GetBrickPosition();
        mix(brick.x);
        mix(brick.y);
        mix(static_cast<float>(area.brick->CurrentScore));
        mix(area.camera->transform().position().y);
        for (const auto& row : area.gameplay->pooledPlatforms) {
            mix(row->transform().position().y);
            mix(row->GapPlatform->transform().position().x);
            mix(row->gameObject().activeSelf() ? 1.0f : 0.0f);
        }
        return h;
    }
    uint64_t SeededRun(uint32_t seed, GameMode mode) {
        TearDown();
        EngineTest::SetUp();
        // Seeded after the engine is up and before Play, so that building the area already draws
        // from this seed.
        Random::InitState(seed);
        Play(mode);
        Frames(3000);
        return StateHash();
    }
    PlayArea area;
};

TEST_F(AutoplayTest, BotClimbsToScoresWhereGapsMove) {
    AutoplayBot& bot = Play(GameMode::Normal);
    Frames(6000);
    std::vector<int> scores = bot.scores;
    // The list lacks the run still in progress, which may be the best one. Adding it also keeps
    // the list from being empty, where max_element would return an end iterator that must not be
    // read.
    scores.push_back(area.brick->CurrentScore);
    // Past 100 the gaps move at every chance and start to speed up.
    EXPECT_GE(*std::max_element(scores.begin(), scores.end()), 100);
}

TEST_F(AutoplayTest, BotTakesOrbsInColorMode) {
    AutoplayBot& bot = Play(GameMode::Color);
    Frames(6000);
    std::vector<int> scores = bot.scores;
    scores.push_back(area.brick->CurrentScore);
    // Each row past the first needs the orb of its wall's colour.
    EXPECT_GE(*std::max_element(scores.begin(), scores.end()), 15);
    EXPECT_GT(bot.runs, 0);
}

TEST_F(AutoplayTest, ASeededRunReplaysFrameForFrame) {
    for (GameMode mode : {GameMode::Normal, GameMode::Color}) {
        const uint64_t first = SeededRun(42, mode);
        EXPECT_EQ(SeededRun(42, mode), first);
        // Guards against a hash that ignores the state or a seed that has no effect; either would
        // make the equality above pass for nothing.
        EXPECT_NE(SeededRun(43, mode), first);
    }
}

}  // namespace
}  // namespace kolvant
