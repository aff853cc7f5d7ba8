#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

class PlayAreaTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        area = BuildPlayArea();
    }
    int ActiveRows() const {
        int n = 0;
        for (const auto& row : area.gameplay->pooledPlatforms) n += row->gameObject().activeSelf();
        return n;
    }
    PlayArea area;
};

TEST_F(PlayAreaTest, ARunLaysFourRowsAndTheFirstTapClimbs) {
    area.gameplay->SetGameplayMode(0);
    EXPECT_EQ(ActiveRows(), 4);
    EXPECT_FLOAT_EQ(area.gameplay->nextSpawnDistance, 67.0f);
    EXPECT_EQ(area.brick->_gameState, GameState::Idle);
    area.brick->HandleInput(Vector2(static_cast<float>(Screen::width() - 1), 100));
    EXPECT_EQ(area.brick->_gameState, GameState::GameStart);
    Frames(20);
    EXPECT_GT(area.brick->GetBrickPosition().y, -2.4f);
    EXPECT_GT(area.brick->GetBrickPosition().x, 0.0f);
}

TEST_F(PlayAreaTest, ABrickThatStopsTappingFallsOutOfViewAndDies) {
    area.gameplay->SetGameplayMode(0);
    area.brick->HandleInput(Vector2(static_cast<float>(Screen::width() - 1), 100));
    int frames = 0, falling = -1;
    while (!area.brick->CheckIfGameOver() && frames < 500) {
        Frames(1);
        ++frames;
        if (falling < 0 && area.brick->_rigidbody2D->velocity().y < 0) falling = frames;
    }
    ASSERT_TRUE(area.brick->CheckIfGameOver());
    EXPECT_LT(frames - falling, 80);  // about half a second after it starts to fall
    EXPECT_GT(area.camera->transform().position().y, 0.0f);  // it followed the climb
}

// A paused run and its countdown hold the view: the brick resumes where the player left it on
// screen, not lowered onto the bottom wall by a camera that went on easing.
TEST_F(PlayAreaTest, APausedRunHoldsTheViewUntilPlayResumes) {
    area.gameplay->SetGameplayMode(0);
    area.brick->HandleInput(Vector2(static_cast<float>(Screen::width() - 1), 100));
    Frames(15);
    area.brick->CheckGameOver(GameState::GamePaused);
    Transform& view = area.camera->transform();
    const float pausedAt = view.position().y;
    Frames(300);
    EXPECT_FLOAT_EQ(view.position().y, pausedAt);
    area.brick->CheckGameOver(GameState::GameTimer);
    Frames(300);
    EXPECT_FLOAT_EQ(view.position().y, pausedAt);
    area.brick->CheckGameOver(GameState::GameResume);
    Frames(10);
    EXPECT_GT(view.position().y, pausedAt) << "the view follows again once play resumes";
    EXPECT_FALSE(area.brick->CheckIfGameOver());
}

// Drawn, the brick and the view glide every frame of a climb at 144 frames a second, the view
// never far from where gameplay has it; a new run puts both back at once, never as a slide.
TEST_F(PlayAreaTest, TheDrawnViewGlidesAfterTheBrickAndANewRunShowsAtOnce) {
    constexpr float kFrame144 = 1.0f / 144;
    area.gameplay->SetGameplayMode(0);
    Frames(10, kFrame144);
    area.brick->HandleInput(Vector2(static_cast<float>(Screen::width() - 1), 100));
    Transform& brick = area.brick->transform();
    Transform& view = area.camera->transform();
    auto drawn = [&] {
        Engine::DrawScope drawing(*engine);
        return std::pair(brick.position(), view.position());
    };
    Frames(4, kFrame144);
    auto last = drawn();
    for (int i = 0; i < 60; ++i) {
        const float rig = area.rig->transform().position().y;
        Frames(1, kFrame144);
        const auto now = drawn();
        EXPECT_NE(now.first.y, last.first.y) << "frame " << i;
        if (area.rig->transform().position().y > rig) {
            EXPECT_GT(now.second.y, last.second.y) << "frame " << i;
        }
        EXPECT_NEAR(now.second.y, view.position().y, 0.5f) << "frame " << i;
        last = now;
    }
    ASSERT_GT(view.position().y, 1.0f);

    area.gameplay->SetGameplayMode(0);
    EXPECT_EQ(drawn().first, area.brick->_originalPosition);
    Frames(1, kFrame144);
    const auto reset = drawn();
    EXPECT_EQ(reset.first, area.brick->_originalPosition);
    EXPECT_NEAR(reset.second.y, 0.0f, 1e-4f) << "the view is back at the start at once";
}

}  // namespace
}  // namespace kolvant
