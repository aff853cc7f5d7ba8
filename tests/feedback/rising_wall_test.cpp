/*
 * Runs the lava wall in a small built scene and checks its height, trigger, sound and stall clock
 * against hand-worked numbers. Build wires the scene for one game mode and fills the fixture's
 * pointers, so a test calls it first. State and Score then raise the brick controller's static
 * events, Real lets time pass, and the assertions read the sprite, collider, audio source and
 * wall. The wave, collider and sound are expected to follow the sprite's height.
 */
#include <gtest/gtest.h>

#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/feedback_materials.h"
#include "feedback/rising_wall.h"
#include "feedback_fixture.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/walls.h"

namespace kolvant {
namespace {

// Records what touches it, as the brick would hear the bottom wall.
struct Toucher : Behaviour {
    int entered = 0;
    void OnTriggerEnter2D(Collider2D& other) override {
        // The comparison adds 1 for an object that carries Walls and 0 for anything else, so
        // contacts with other colliders leave the count alone.
        entered += other.GetComponent<Walls>() != nullptr;
    }
};

class RisingWallTest : public testing::FeedbackTest {
protected:
    void Build(GameMode mode) {
        Engine::BuildScope scope;
        gameplay = &GameObject::Create("Gameplay").AddComponent<Gameplay>();
        gameplay->gameMode = mode;

        GameObject& waveObject = GameObject::Create("Wave");
        wave = &waveObject.AddComponent<SpriteRenderer>();
        auto material = Material::Default(LavaShader())->Clone();
        material->SetFloat("_Glow", 3.0f);
        wave->SetSharedMaterial(material);

        // Laid on its side: the sprite's x is the wall's height.
        GameObject& wallObject = GameObject::Create("BottomWall");
        // Centre -13 and height 2 put the resting foot at -14 and the top at -12, the figures the
        // tests below count from.
        wallObject.transform().SetPosition({0, -13, 0});
        wallObject.transform().SetEulerAngles({0, 0, 90});
        sprite = &wallObject.AddComponent<SpriteRenderer>();
        sprite->drawMode = SpriteDrawMode::Sliced;
        sprite->size = {2, 20};
        collider = &wallObject.AddComponent<BoxCollider2D>();
        collider->SetIsTrigger(true);
        collider->SetSize(sprite->size);
        wallObject.AddComponent<Walls>().type = WallType::Bottom;
        sound = &wallObject.AddComponent<AudioSource>();
        sound->clip = testing::SilentClip("Lava", 2);
        sound->loop = true;
        // Kept silent at the start, so isPlaying() in the tests tells what the wall did with the
        // sound.
        sound->playOnAwake = false;
        wall = &wallObject.AddComponent<RisingWall>();
        wall->lavaWave = &waveObject.transform();
        wall->lavaAudioSource = sound;
        wall->offsetY = 0.5f;
    }
    void State(GameState s) { BrickController::GameStatus.Invoke(s); }
    void Score(int s) { BrickController::ScoreEvent.Invoke(s); }
    float Height() const { return sprite->size.x; }
    /// Top of the drawn lava: the wall is drawn about its centre.
    float Top() const { return sprite->transform().position().y + Height() * 0.5f; }

    Gameplay* gameplay = nullptr;
    SpriteRenderer* wave = nullptr;
    SpriteRenderer* sprite = nullptr;
    BoxCollider2D* collider = nullptr;
    AudioSource* sound = nullptr;
    RisingWall* wall = nullptr;
};

// The expected limit is 5 - 3 * score / 500 seconds, held at 2 from score 500 on: 250 gives 5 -
// 1.5 = 3.5 and 499 gives 5 - 2.994 = 2.006.
TEST_F(RisingWallTest, StallLimitShrinksWithTheScore) {
    Build(GameMode::Color);
    struct Case {
        int score;
        float limit;
    } cases[] = {{0, 5}, {100, 4.4f}, {250, 3.5f}, {499, 2.006f}, {500, 2}, {5000, 2}};
    for (const Case& c : cases) EXPECT_NEAR(wall->StallTimeFor(c.score), c.limit, 1e-5f) << c.score;
    EXPECT_FLOAT_EQ(wall->originalWallHeight, 2);
    EXPECT_FLOAT_EQ(wall->highGlow, 3);
}

TEST_F(RisingWallTest, NormalModeIsInert) {
    Build(GameMode::Normal);
    State(GameState::Idle);
    EXPECT_FALSE(wave->gameObject().activeSelf());
    for (int s = 1; s <= 3; ++s) Score(s);
    State(GameState::GameResume);
    // Longer than the 5 s a Color run waits at most, so a wall that could rise would have done so.
    Real(8.0f);
    EXPECT_FALSE(wall->canRise);
    EXPECT_FLOAT_EQ(Height(), 2);
    EXPECT_FALSE(sound->isPlaying());
}

TEST_F(RisingWallTest, ColorRunRisesAfterTheStallLimitAndSinksOnScore) {
    Build(GameMode::Color);
    State(GameState::Idle);
    EXPECT_TRUE(wave->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wave->GetFloat(Shader::PropertyToID("_Glow")), 3);  // High quality by default
    Real(6.0f);
    EXPECT_FLOAT_EQ(Height(), 2);  // rests until the first point

    Score(1);
    Real(4.9f);
    EXPECT_FLOAT_EQ(Height(), 2);
    // 7 s have passed since the score and its limit is 4.994 s, so the wall rises for about 2 s at
    // 1.5 units a second, from 2 to about 5.
    Real(2.1f);  // about 2 s past the 5 s limit
    EXPECT_NEAR(Height(), 2 + 1.5f * 2, 0.05f);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(collider->size(), sprite->size);  // the trigger follows what is drawn
    EXPECT_NEAR(Top() - Height(), -14, 1e-4f);  // the foot stays put: only the top rises
    EXPECT_NEAR(wave->transform().position().y, Top() + 0.5f, 1e-4f);
    EXPECT_NEAR(sound->pitch, 1 + (Height() - 2) / 10 * 0.5f, 1e-4f);

    // 7.5 more units take the height to about 12.5, which is 10.5 above rest.
    Real(5.0f);  // past 10 units above rest the pitch stays at its top
    EXPECT_GT(Height(), 12);
    EXPECT_FLOAT_EQ(sound->pitch, 1.5f);

    Score(2);  // the clock restarts with a shorter limit and the wall sinks at 10 a second
    EXPECT_NEAR(wall->currentStallTime, 5 - 3.0f / 500 * 2, 1e-5f);
    const float before = Height();
    Real(0.5f);
    EXPECT_NEAR(Height(), before - 5, 0.05f);
    // About 5.5 units are left above rest and a second of sinking covers 10, so this step reaches
    // the clamp.
    Real(1.0f);
    EXPECT_FLOAT_EQ(Height(), 2);  // never below rest
    EXPECT_FLOAT_EQ(sound->pitch, 1.0f);
    EXPECT_FALSE(sound->isPlaying());  // paused at rest
}

TEST_F(RisingWallTest, PauseHoldsTheWallAndResumeLetsItRise) {
    Build(GameMode::Color);
    State(GameState::Idle);
    Score(1);
    Real(6.0f);
    State(GameState::GamePaused);
    const float held = Height();
    Real(3.0f);
    EXPECT_FLOAT_EQ(Height(), held);
    EXPECT_FALSE(sound->isPlaying());
    State(GameState::GameResume);
    EXPECT_TRUE(sound->isPlaying());
    // The stall had already run out before the pause. A clock restarted by the resume would keep
    // the wall still for this second.
    Real(1.0f);
    EXPECT_NEAR(Height(), held + 1.5f, 0.05f);
}

TEST_F(RisingWallTest, GameOverResetsTheClockAndResetLavaReturnsToRest) {
    Build(GameMode::Color);
    State(GameState::Idle);
    Score(1);
    Score(300);
    Real(4.0f);  // past the 3.2 s limit of score 300
    State(GameState::GameOver);
    EXPECT_FLOAT_EQ(wall->currentStallTime, 5);
    EXPECT_EQ(wall->lastScore, 0);
    EXPECT_FLOAT_EQ(wall->timeSinceLastScoreChange, 0);
    EXPECT_FALSE(sound->isPlaying());
    // Game over clears the clock but leaves the height, here about 2 + 0.8 * 1.5 = 3.2; the wall
    // goes down when ResetLava is called.
    const float kept = Height();
    EXPECT_GT(kept, 2);
    Real(1.0f);
    EXPECT_FLOAT_EQ(Height(), kept);

    wall->ResetLava();
    EXPECT_FLOAT_EQ(Height(), 2);
    EXPECT_NEAR(sprite->transform().position().y, -13, 1e-5f);
    EXPECT_EQ(collider->size(), Vector2(2, 20));
    EXPECT_FALSE(wave->gameObject().activeSelf());
}

TEST_F(RisingWallTest, RisenLavaReachesTheBrick) {
    Build(GameMode::Color);
    GameObject& brick = GameObject::Create("Brick");
    brick.transform().SetPosition({0, -10, 0});  // above the resting lava's top at -12
    auto& body = brick.AddComponent<Rigidbody2D>();
    body.SetGravityScale(0);
    brick.AddComponent<BoxCollider2D>().SetSize({0.9f, 0.9f});
    Toucher& toucher = brick.AddComponent<Toucher>();
    State(GameState::Idle);
    Score(1);
    // The brick's foot is at -10 - 0.45 = -10.45. Half a second past the limit the top is near
    // -11.24; it crosses the foot about 1.03 s past the limit, inside the next wait.
    Real(5.5f);
    EXPECT_EQ(toucher.entered, 0);
    Real(2.0f);  // 2 s past the limit the top has risen 3, from -12 to -9: over the brick's foot
    EXPECT_EQ(toucher.entered, 1);
}

TEST_F(RisingWallTest, MissingSoundIsTolerated) {
    Build(GameMode::Color);
    wall->lavaAudioSource.reset();
    State(GameState::Idle);
    Score(1);
    State(GameState::GameResume);
    // Long enough for the wall to rise, so the rise too is run without a sound source.
    Real(7.0f);
    State(GameState::GamePaused);
    State(GameState::GameOver);
    wall->ResetLava();
    EXPECT_FLOAT_EQ(Height(), 2);
    EXPECT_NEAR(sprite->transform().position().y, -13, 1e-5f);
}

}  // namespace
}  // namespace kolvant
