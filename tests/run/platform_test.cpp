/*
 * Checks the pieces of a row: switching colour walls, orbs, struck pieces, the slide-in, movers
 * and the walls that travel with the camera. Each test gets a real play area plus a fake shield
 * and a sound recorder, and builds single pieces by hand unless it needs whole rows. A piece waits
 * outside the view and slides in, and its doneAnimation flag then releases its mover. Time is
 * counted in frames of 0.01 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collision_2d.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "run/walls.h"
#include "support/engine_fixture.h"
#include "support/fake_shield.h"
#include "support/recording_sound.h"

namespace kolvant {
namespace {

using testing::FakeShield;
using testing::RecordingSound;

struct TestPlatform : Platform {
    using Platform::OnCollisionEnter2D;
};

const Color kRed(1, 0, 0, 1);
const Color kBlue(0, 0, 1, 1);

class PlatformTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::BuildScope scope;
        GameObject& services = GameObject::Create("Services");
        shield = &services.AddComponent<FakeShield>();
        sounds = &services.AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sounds);
        area = BuildPlayArea();
    }
    // The colour goes on both the sprite and Color_1, and the alert is a child object, so it
    // follows the piece.
    TestPlatform& Piece(PlatformType type, Color color = kRed) {
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Piece");
        auto& sprite = o.AddComponent<SpriteRenderer>();
        sprite.color = color;
        auto& piece = o.AddComponent<TestPlatform>();
        piece.platformType = type;
        piece.spriteRenderer = &sprite;
        piece.Color_1 = color;
        GameObject& alert = GameObject::Create("Alert", &o.transform());
        piece.colorAlert = &alert;
        return piece;
    }
    // A colour wall that switches every `interval` seconds.
    TestPlatform& SwitchingWall(float interval) {
        TestPlatform& wall = Piece(PlatformType::Color);
        wall.gameObject().SetActive(false);
        // A high score with a maximum chance of 1 makes the switch certain. Equal minimum and
        // maximum intervals then fix its length whatever the score.
        area.gameplay->CurrentScore = 1000;
        area.gameplay->colorChangeMaxProbability = 1.0f;
        area.gameplay->maxColorSwitchInterval = area.gameplay->minColorSwitchInterval = interval;
        wall.UpdateColorWall(kRed, kBlue, Vector2(30, 1.2f));
        wall.gameObject().SetActive(true);
        return wall;
    }
    // The mover reads doneAnimation from the piece set here and stands still until it is true.
    Movement& Mover(Platform& piece) {
        Engine::BuildScope scope;
        auto& mover = piece.gameObject().AddComponent<Movement>();
        mover.platform = &piece;
        return mover;
    }
    float OutlineAlpha(const Platform& p) {
        return p.spriteRenderer->GetFloat(Shader::PropertyToID("_OutlineAlpha"));
    }

    PlayArea area;
    FakeShield* shield = nullptr;
    RecordingSound* sounds = nullptr;
};

// With an interval of 100 frames the alert is due from frame 70. The checks fall at frame 60, off;
// 75, on; 105, blue with the alert off; and 205, red again.
TEST_F(PlatformTest, AColourWallAlternatesWithItsAlertInTheLastThirtyPercent) {
    TestPlatform& wall = SwitchingWall(1.0f);
    EXPECT_FALSE(wall.colorAlert->activeSelf());
    Frames(60);
    EXPECT_FALSE(wall.colorAlert->activeSelf());
    Frames(15);
    EXPECT_TRUE(wall.colorAlert->activeSelf());
    Frames(30);  // the first interval is over: blue, and the alert off again
    EXPECT_EQ(wall.spriteRenderer->color, kBlue);
    EXPECT_FALSE(wall.colorAlert->activeSelf());
    Frames(100);
    EXPECT_EQ(wall.spriteRenderer->color, kRed);
}

// The chance of switching is 1, so only the equal colours can keep the timer from starting. The
// size is applied all the same.
TEST_F(PlatformTest, AColourWallWithEqualColoursNeverSwitches) {
    TestPlatform& wall = Piece(PlatformType::Color);
    area.gameplay->CurrentScore = 1000;
    area.gameplay->colorChangeMaxProbability = 1.0f;
    wall.UpdateColorWall(kRed, kRed, Vector2(30, 1.2f));
    EXPECT_EQ(wall.cancellationTokenSource, nullptr);
    EXPECT_EQ(wall.spriteRenderer->size, Vector2(30, 1.2f));
}

TEST_F(PlatformTest, TakingAnOrbFreezesTheWallAndGreysTheOtherOrb) {
    TestPlatform& wall = SwitchingWall(1.0f);
    // One switch has happened by now. A timer still running would reach its fourth by the end of
    // the 300 frames below and show red, so blue at the end proves the wall was stopped.
    Frames(110);  // now blue
    TestPlatform& taken = Piece(PlatformType::Orb, kRed);
    TestPlatform& other = Piece(PlatformType::Orb, kBlue);
    // Both orbs point to each other and to the same wall, so whichever is taken can grey its
    // partner and stop the wall.
    taken.UpdateOrbType(PlatformType::Orb, &other, &wall);
    other.UpdateOrbType(PlatformType::Orb, &taken, &wall);
    EXPECT_EQ(taken.ReturnOrbColor(false), kRed);
    EXPECT_FALSE(taken.gameObject().activeSelf());
    EXPECT_EQ(other.platformType, PlatformType::Damage);
    EXPECT_EQ(other.spriteRenderer->color, Color(0.5f, 0.5f, 0.5f, 1));
    Frames(300);
    EXPECT_EQ(wall.spriteRenderer->color, kBlue);  // not the orb's colour: the brick will die there
    EXPECT_FALSE(wall.colorAlert->activeSelf());
}

// A hit counts only while the shield is active, and only once: the second call adds no sound. Once
// begun, the fade no longer depends on the shield.
TEST_F(PlatformTest, AStruckPieceFadesOnceEvenAfterTheShieldEnds) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    Movement& mover = Mover(piece);
    piece.movement = &mover;
    mover.Move = true;
    piece.gameObject().SetActive(false);
    piece.gameObject().SetActive(true);  // enabled: full alpha and outline
    EXPECT_FLOAT_EQ(OutlineAlpha(piece), 1.0f);

    Collision2D hit;
    hit.gameObject = &area.brick->gameObject();
    hit.AddContact({Vector2(0, -0.5f), Vector2(0, 1)});
    piece.OnCollisionEnter2D(hit);  // no shield: nothing happens
    EXPECT_FALSE(piece.collided);
    shield->active = true;
    piece.OnCollisionEnter2D(hit);
    piece.OnCollisionEnter2D(hit);
    EXPECT_TRUE(piece.collided);
    EXPECT_FALSE(mover.Move);
    EXPECT_EQ(sounds->Count("Thud"), 1u);

    // The shield ends and the piece is told to be a trigger again, and neither may interrupt the
    // fade.
    shield->active = false;
    piece.UpdateTriggerState(true);
    Frames(75);  // half way through the fade
    EXPECT_GT(piece.spriteRenderer->color.a, 0.05f);
    EXPECT_LT(piece.spriteRenderer->color.a, 0.9f);
    EXPECT_NEAR(OutlineAlpha(piece), piece.spriteRenderer->color.a, 0.01f);
    // That makes 155 frames, just past the 150 the fade takes, and the piece then switches itself
    // off.
    Frames(80);
    EXPECT_FALSE(piece.gameObject().activeSelf());
}

// The slide ignores the time scale while the mover obeys it. Both are tested on one piece, first
// at scale 0 and then at scale 1.
TEST_F(PlatformTest, SlideInRunsInRealTimeAndMoversWaitForIt) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    Movement& mover = Mover(piece);
    mover.Move = true;
    mover.minMovePos = -5;
    mover.maxMovePos = 5;
    mover.minMoveSpeed = 2;
    piece.transform().SetPosition(Vector3(8, 0, 0));
    piece.AnimatePosition(1.0f);
    Time::SetTimeScale(0.0f);  // slow motion never stretches the slide
    Frames(20);
    // The particles stop shortly before the slide is over: between frames 20 and 22, with the
    // slide done by frame 32.
    EXPECT_FALSE(piece.stopParticles);
    EXPECT_FALSE(piece.doneAnimation);
    Frames(2);
    EXPECT_TRUE(piece.stopParticles);
    Frames(10);
    EXPECT_TRUE(piece.doneAnimation);
    EXPECT_FLOAT_EQ(piece.transform().localPosition().x, 1.0f);
    EXPECT_EQ(sounds->played.back().second, "Wall");
    Frames(10);
    EXPECT_FLOAT_EQ(piece.transform().position().x, 1.0f);  // no game time passes
    Time::SetTimeScale(1.0f);
    Frames(10);
    // Ten frames are 0.1 s, and at 2 units per second the piece moves 0.2 from where the slide
    // left it.
    EXPECT_NEAR(piece.transform().position().x, 1.2f, 1e-4f);
}

TEST_F(PlatformTest, SlideStopsWhenThePieceComponentGoesBeforeItsObject) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    // Taken before the component is destroyed, because the object and its transform live on and
    // are still read afterwards.
    Transform& t = piece.transform();
    t.SetPosition(Vector3(8, 0, 0));
    piece.AnimatePosition(1.0f);
    Frames(5);
    Object::Destroy(piece);
    Frames(1);  // gone at the end of this frame
    const float x = t.localPosition().x;
    // 0.4 s is longer than the whole slide, so any part of it still running would have moved the
    // object.
    Frames(40);  // the slide's callbacks would reach the destroyed component
    EXPECT_EQ(t.localPosition().x, x);
}

TEST_F(PlatformTest, SidePiecesAndOrbsWaitOutsideTheScreen) {
    TestPlatform& right = Piece(PlatformType::Damage);
    right.directionType = Direction::RightObject;
    right.UpdateWallScale(1.1f, 20, 24);
    const float half = area.gameplay->GetScreenWidthPos(0);
    // The piece reaches 20 * 1.1 = 22 to each side of its centre, so this puts its inner edge half
    // a unit outside the view. At its target of 24 the same edge stands at 2, where the gap
    // begins.
    EXPECT_NEAR(right.transform().position().x, 1.1f * 20 + half + 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(right.transform().localScale().x, 1.1f);
    EXPECT_FLOAT_EQ(right.targetXPosition, 24.0f);

    TestPlatform& orb = Piece(PlatformType::Orb);
    for (Direction side : {Direction::LeftObject, Direction::RightObject}) {
        orb.directionType = side;
        orb.UpdateOrbPosition();
        const float sign = side == Direction::RightObject ? 1.0f : -1.0f;
        EXPECT_NEAR(orb.transform().position().x, sign * (half + 0.7f), 1e-4f);
        EXPECT_FLOAT_EQ(orb.transform().localPosition().y,
                        side == Direction::RightObject ? -11.0f : -4.0f);
        EXPECT_LE(std::fabs(orb.targetXPosition), 2.0f);
        // Half the view less 0.7 keeps an orb's whole swing inside the screen, by the same 0.7 it
        // waits outside it.
        const auto [lo, hi] = orb.GetOrbRange();
        EXPECT_LE(lo, hi);
        EXPECT_GE(lo, -(half - 0.7f));
        EXPECT_LE(hi, half - 0.7f);
    }
}

// Move starts as true, so finding it false shows that a failed chance is written too. A failed
// chance leaves the bounds alone.
TEST_F(PlatformTest, AMoverFollowsItsChanceAndItsSpeedCurve) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    Movement& mover = Mover(piece);
    mover.Move = true;
    area.gameplay->CurrentScore = 0;  // no chance at all
    mover.SetPlatformMovementData(-1, 1);
    EXPECT_FALSE(mover.Move);
    EXPECT_FLOAT_EQ(mover.minMovePos, 0.0f);  // nothing else changed

    // The gap's chance reaches its maximum at a score of 100, so a maximum of 1 makes each move
    // below certain. The speeds follow 1 + 2 * (score - 100) / 900, which is 2 at 550.
    area.gameplay->movingGapMaxProbability = 1.0f;
    for (auto [score, speed] : {std::pair{100, 1.0f}, {550, 2.0f}, {1000, 3.0f}}) {
        area.gameplay->CurrentScore = score;
        mover.SetPlatformMovementData(-1, 1);
        EXPECT_TRUE(mover.Move);
        EXPECT_NEAR(mover.minMoveSpeed, speed, 1e-4f) << score;
    }
}

// Paused, and while the countdown runs, the run holds its movers with the brick.
TEST_F(PlatformTest, AMoverHoldsWhileTheRunIsPausedOrCountsDown) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    Movement& mover = Mover(piece);
    mover.Move = true;
    mover.minMovePos = -5;
    mover.maxMovePos = 5;
    mover.minMoveSpeed = 1;
    // The slide counts as done, so the brick's state is the only thing that can hold the mover.
    piece.doneAnimation = true;
    for (GameState held : {GameState::GamePaused, GameState::GameTimer}) {
        // The state is written directly, without the side effects of UpdateBrickState.
        area.brick->_gameState = held;
        const float x = piece.transform().position().x;
        Frames(10);
        EXPECT_EQ(piece.transform().position().x, x) << static_cast<int>(held);
    }
    area.brick->_gameState = GameState::GameResume;
    const float x = piece.transform().position().x;
    Frames(10);
    EXPECT_NE(piece.transform().position().x, x);
}

TEST_F(PlatformTest, MoverStepsPingPongAndCorrectBadValues) {
    TestPlatform& piece = Piece(PlatformType::Damage);
    Movement& mover = Mover(piece);
    mover.Move = true;
    mover.minMovePos = -1;
    mover.maxMovePos = 1;
    mover.minMoveSpeed = 1;
    Frames(5);  // the piece has not slid in yet
    EXPECT_FLOAT_EQ(piece.transform().position().x, 0.0f);

    piece.doneAnimation = true;
    // With both bounds at 0.5 the piece jumps there in one frame. Each frame then reaches a bound
    // and flips the direction.
    mover.minMovePos = mover.maxMovePos = 0.5f;  // equal bounds: it stays, turning every frame
    Frames(1);
    EXPECT_FLOAT_EQ(piece.transform().position().x, 0.5f);
    const int dir = mover.direction;
    Frames(1);
    EXPECT_EQ(mover.direction, -dir);

    mover.minMovePos = -1;
    mover.maxMovePos = 1;
    mover.minMoveSpeed = 0;
    Frames(10);
    // Ten frames log a single message, because the corrected speed is stored and the next frame
    // finds it valid.
    EXPECT_EQ(log.Count("Invalid minMoveSpeed: 0. Resetting to 1."), 1u);
    EXPECT_FLOAT_EQ(mover.minMoveSpeed, 1.0f);
    EXPECT_NE(piece.transform().position().x, 0.5f);

    // Comparisons with NaN are false, so an ordinary check for swapped bounds would let it pass.
    // The mover has to notice it, skip the frame and leave the position alone.
    mover.maxMovePos = std::numeric_limits<float>::quiet_NaN();
    const float x = piece.transform().position().x;
    Frames(1);
    EXPECT_EQ(piece.transform().position().x, x);
    EXPECT_EQ(log.Count("Invalid movement bounds! minMovePos: -1, maxMovePos: nan"), 1u);
}

// The view is 24 high, and its width follows from the camera's aspect. The side walls are 1 wide
// and sit half a unit further out, which puts their inner faces exactly on the edges of the view.
TEST_F(PlatformTest, WallsArePlacedFromTheCameraSize) {
    const float h = 24.0f;
    const float w = h * area.camera->aspect();
    struct Case {
        WallType type;
        Vector2 position, size;
    } cases[] = {
        {WallType::Top, {0, h / 2}, {w, 1}},
        {WallType::Left, {-w / 2 - 0.5f, 0}, {1, h}},
        {WallType::Right, {w / 2 + 0.5f, 0}, {1, h}},
        {WallType::Bottom, {0, -h / 2 - 1}, {1, w + 5}},
        {WallType::LavaEdge, {0, -h / 2 - 1}, {w + 5, 2}},
        {WallType::Disable, {0, -h / 2 - 2.5f}, {w, 1}},
        {WallType::Animate, {0, 11}, {0.5f, w + 5}},
    };
    ASSERT_EQ(area.walls.size(), 7u);
    for (const Case& c : cases) {
        // The wall list is indexed by the type's number, and the check below guards that order.
        const Walls& wall = *area.walls[static_cast<size_t>(c.type)];
        ASSERT_EQ(wall.type, c.type);
        EXPECT_NEAR(wall.transform().position().x, c.position.x, 1e-4f) << static_cast<int>(c.type);
        EXPECT_NEAR(wall.transform().position().y, c.position.y, 1e-4f) << static_cast<int>(c.type);
        // Walls without a sprite have only their position checked.
        if (wall.spriteRenderer) {
            EXPECT_NEAR(wall.spriteRenderer->size.x, c.size.x, 1e-4f);
            EXPECT_NEAR(wall.spriteRenderer->size.y, c.size.y, 1e-4f);
        }
    }
}

TEST_F(PlatformTest, RowsSlideInAtTheAnimationLineAndRecycleAtTheDisableLine) {
    area.gameplay->SetGameplayMode(0);
    PlatformManager& first = *area.gameplay->pooledPlatforms[0];
    EXPECT_FALSE(first.LeftWall->doneAnimation);
    // Lift the view until the line 11 above it meets the first row (y 27), then until the line
    // 14.5 below it does.
    area.rig->transform().SetPosition(Vector3(0, 16, -10));
    // The line is now at 16 + 11 = 27, the height of the first row, and 0.4 s is enough for the
    // slide to finish.
    Frames(40);
    EXPECT_TRUE(first.LeftWall->doneAnimation);
    // A left piece comes to rest at -24 whatever its scale, because the width of the gap comes
    // from the scale.
    EXPECT_NEAR(first.LeftWall->transform().localPosition().x, -24.0f, 1e-3f);
    area.rig->transform().SetPosition(Vector3(0, 41.5f, -10));
    // The line below is now at 41.5 - 14.5 = 27 and takes the first row away.
    Frames(3);
    EXPECT_FALSE(first.gameObject().activeSelf());
    // Recycling a row also lays a new one at 67, which moves the next height on by ten.
    EXPECT_FLOAT_EQ(area.gameplay->nextSpawnDistance, 77.0f);
}

TEST_F(PlatformTest, AColourWallStruckAwayComesBackWhenItsRowIsLaidAgain) {
    area.gameplay->SetGameplayMode(1);
    PlatformManager& first = *area.gameplay->pooledPlatforms[0];
    ASSERT_TRUE(first.ColorWall->gameObject().activeInHierarchy());
    // Where a struck piece's fade ends.
    first.ColorWall->gameObject().SetActive(false);
    area.gameplay->SetGameplayMode(1);  // the next run lays the row again
    // The wall's own switch and the row's must both be on, so laying the row again has to turn the
    // wall on and not just its parent.
    EXPECT_TRUE(first.ColorWall->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace kolvant
