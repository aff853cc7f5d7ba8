#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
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
    // Everything a replay must reproduce: the brick, the score, the camera and every row.
    uint64_t StateHash() const {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const void* data, size_t n) {
            const auto* p = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        };
        const Vector3 brick = area.brick->GetBrickPosition();
        mix(&brick, sizeof brick);
        mix(&area.brick->CurrentScore, sizeof(int));
        const Vector3 cam = area.camera->transform().position();
        mix(&cam, sizeof cam);
        for (const auto& row : area.gameplay->pooledPlatforms) {
            const Vector3 p = row->transform().position();
            mix(&p, sizeof p);
            const Vector3 gap = row->GapPlatform->transform().position();
            mix(&gap, sizeof gap);
        }
        return h;
    }
    PlayArea area;
};

TEST_F(AutoplayTest, BotPlaysNormalRuns) {
    AutoplayBot& bot = Play(GameMode::Normal);
    auto h = BrickController::GameStatus.Add([this](GameState st) {
        if (st != GameState::GameOver) return;
        auto p = area.brick->GetBrickPosition();
        std::printf("death at %.2f %.2f cam %.2f score %d lava %d\n", p.x, p.y, area.camera->transform().position().y, area.brick->CurrentScore, area.brick->lavaDeath);
        for (const auto& row : area.gameplay->pooledPlatforms) if (row->gameObject().activeSelf()) std::printf("  row %.1f gap %.2f s %.3f L %.2f R %.2f\n", row->transform().position().y, row->GapPlatform->transform().position().x, row->LeftWall->transform().localScale().x, row->LeftWall->transform().position().x, row->RightWall->transform().position().x);
    });
    Frames(3000);
    BrickController::GameStatus.Remove(h);
    std::printf("normal: runs %d deaths %d score now %d\n", bot.runs, bot.deaths, area.brick->CurrentScore);
    for (int s : bot.scores) std::printf(" %d", s);
    std::printf("\n");
}

TEST_F(AutoplayTest, BotPlaysColorRuns) {
    AutoplayBot& bot = Play(GameMode::Color);
    Frames(3000);
    std::printf("color: runs %d deaths %d score now %d\n", bot.runs, bot.deaths, area.brick->CurrentScore);
    for (int s : bot.scores) std::printf(" %d", s);
    std::printf("\n");
}

}  // namespace
}  // namespace kolvant
