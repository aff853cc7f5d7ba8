// The run's feedback wired onto a small play area, driven through real physics contacts, and
// drawn offscreen at the two moments worth a look: slow motion and the active shield. The PNGs
// are for a person to look at; a few pixels are checked so a broken wiring fails here too.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "feedback/counting.h"
#include "feedback/critical_jump.h"
#include "feedback/rising_wall.h"
#include "feedback/run_feedback_scene.h"
#include "feedback/trail_multiplier.h"
#include "feedback/visual_feedback.h"
#include "feedback_fixture.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/palette.h"
#include "run/platform.h"
#include "run/walls.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

constexpr int kWidth = testing::kShotWidth;
constexpr int kHeight = testing::kShotHeight;

class RunFeedbackScreenshotTest : public testing::FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        Camera::SetScreenSize(kWidth, kHeight);
        UISystem::Get().SetScreenSize({kWidth, kHeight});
        Build();
    }
    void TearDown() override {
        Time::SetTimeScale(1);
        FeedbackTest::TearDown();
    }

    void Build() {
        Engine::BuildScope scope;
        GameObject& camObject = GameObject::Create("Main Camera");
        camObject.SetTag("MainCamera");
        camObject.transform().SetPosition({0, 0, -10});
        camera = &camObject.AddComponent<Camera>();
        camera->backgroundColor = Palette::backdrop;

        gameplay = &GameObject::Create("Gameplay").AddComponent<Gameplay>();
        gameplay->gameMode = GameMode::Color;

        GameObject& post = GameObject::Create("PostProcess");
        post.AddComponent<Volume>().profile = VolumeProfile::CreateDefault();

        GameObject& brickObject = GameObject::Create("Brick");
        brickObject.transform().SetPosition({0, -2.4f, 0});
        brickObject.transform().SetLocalScale({0.9f, 0.9f, 1});
        auto& brickSprite = brickObject.AddComponent<SpriteRenderer>();
        brickSprite.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.15f);
        brickSprite.sortingOrder = 10;
        brick = &brickObject.AddComponent<BrickController>();

        GameObject& rig = GameObject::Create("VirtualCamera");
        rig.transform().SetPosition({0, 0, -10});
        rig.AddComponent<CameraFraming>();
        auto& follow = rig.AddComponent<FollowCamera>();
        follow.Follow = &brickObject.transform();
        follow.outputCamera = camera;

        GameObject& wall = GameObject::Create("BottomWall");
        wall.transform().SetEulerAngles({0, 0, 90});
        auto& wallSprite = wall.AddComponent<SpriteRenderer>();
        wallSprite.drawMode = SpriteDrawMode::Sliced;
        wall.AddComponent<BoxCollider2D>().SetIsTrigger(true);
        wall.AddComponent<Walls>().type = WallType::Bottom;

        GameObject& canvasObject = GameObject::Create("HUD");
        RectTransform& hud = RectTransform::Ensure(canvasObject);
        canvasObject.AddComponent<Canvas>();

        feedback = BuildRunFeedback({brick, &wall, &rig, &post, &hud});

        // A damaging piece just beside the brick: inside the near-miss zone, clear of the brick.
        GameObject& piece = GameObject::Create("Piece");
        piece.transform().SetPosition({1.25f, -2.4f, 0});
        auto& pieceSprite = piece.AddComponent<SpriteRenderer>();
        pieceSprite.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.12f);
        pieceSprite.drawMode = SpriteDrawMode::Sliced;
        pieceSprite.size = {1.0f, 0.7f};
        pieceSprite.color = feedback_look::kColorAccent;
        pieceSprite.sortingOrder = 5;
        auto& pieceCollider = piece.AddComponent<BoxCollider2D>();
        pieceCollider.SetIsTrigger(true);
        pieceCollider.SetSize({1.0f, 0.7f});
        Platform& platform = piece.AddComponent<Platform>();
        platform.platformType = PlatformType::Damage;
        pieceObject = &piece;
        piece.SetActive(false);
    }

    void Shoot(const char* name) {
        shot_ = testing::Capture(name);
        ASSERT_TRUE(shot_.ok());
    }
    /// Brightness at a world point of the last frame.
    float Luma(Vector3 world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        const Color c = shot_.AtPixel(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
        return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f;
    }

    testing::Capture shot_;
    Camera* camera = nullptr;
    Gameplay* gameplay = nullptr;
    BrickController* brick = nullptr;
    RunFeedback feedback;
    GameObject* pieceObject = nullptr;
};

TEST_F(RunFeedbackScreenshotTest, SlowMotionAndShieldLookRight) {
    ASSERT_TRUE(feedback.shield && feedback.trail && feedback.lava && feedback.look &&
                feedback.score);
    EXPECT_EQ(brick->shield.get(), feedback.shield);
    feedback.shield->UpdateSlowMotion(0.7f);
    feedback.shield->SetSlowMoProperties(GameMode::Color);
    BrickController::GameStatus.Invoke(GameState::Idle);
    brick->_gameState = GameState::GameStart;
    BrickController::ScoreEvent.Invoke(1);
    feedback.score->JustUpdateText(128, false);
    Real(8.0f);  // a stall: the lava rises into view
    feedback.trail->UpdateTrailLength(12, nullptr);
    Real(0.4f);
    Shoot("feedback_before.png");
    const float cornerBefore = Luma({-5.5f, 10.5f, 0});
    const float lavaTop = feedback.lava->wallSprite->transform().position().y +
                          feedback.lava->wallSprite->size.x * 0.5f;
    EXPECT_GT(lavaTop, -12.0f);  // above the bottom edge of the view
    EXPECT_GT(Luma({0, lavaTop - 0.5f, 0}), 0.2f);

    // The piece comes into the near-miss zone: the contact starts slow motion.
    pieceObject->SetActive(true);
    Real(0.3f);
    ASSERT_TRUE(feedback.shield->isInSlowMo);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.4f);
    EXPECT_EQ(brick->_gameState, GameState::GameStart);  // the brick itself was not touched
    Shoot("feedback_slow_motion.png");
    EXPECT_LT(Luma({-5.5f, 10.5f, 0}), cornerBefore);  // the vignette closes in
    Real(1.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    // The tenth charge.
    pieceObject->SetActive(false);
    Frames(2);
    feedback.shield->shieldBuildUp = 9;
    pieceObject->SetActive(true);
    Real(0.6f);
    ASSERT_TRUE(feedback.shield->shieldActive);
    Real(0.6f);
    feedback.trail->UpdateMaskFill(
        0.5f);  // half the decay time left: the top half of the label is dim
    Shoot("feedback_shield.png");
    EXPECT_TRUE(feedback.shield->ShieldSprite->gameObject().activeInHierarchy());
    EXPECT_GT(Luma({0, -2.4f + 0.7f, 0}), 0.15f);
}

}  // namespace
}  // namespace kolvant
