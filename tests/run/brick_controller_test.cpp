/*
 * Puts a BrickController through whole runs among recording components and checks velocity, score,
 * multiplier, colour, sounds and state events after each action. Build has to run before the brick
 * is used, because it creates the scene, assigns the brick's references and subscribes to two
 * static events. StartRun then takes the brick from Idle into play, and Enter hands a collider
 * straight to its trigger handler. Frames advances timed work such as the multiplier's decay and
 * the game-over sequence; a frame counts as 0.01 s, so Frames(240) is 2.4 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/walls.h"
#include "support/engine_fixture.h"
#include "support/fake_shield.h"
#include "support/recording_sound.h"

namespace kolvant {
namespace {

// Stand-ins for the components above the run, recording what the brick asks of them.
using testing::FakeShield;
using testing::RecordingSound;
// Keeps the completion callback instead of calling it, so that a test decides when the pulse ends.
// A fill of -1 lies outside the fractions the gauge is given, which tells a gauge that was never
// updated from an empty one.
struct Trail : Behaviour, MultiplierDisplay {
    std::vector<int> shown;
    std::function<void(bool)> pending;
    float fill = -1;
    void UpdateTrailLength(int m, std::function<void(bool)> done) override {
        shown.push_back(m);
        pending = std::move(done);
    }
    void UpdateMaskFill(float t) override { fill = t; }
    void FinishPulse() {
        // The callback is moved out before it runs. A second FinishPulse then does nothing, and a
        // callback that asks for another pulse can store a new one without losing it here.
        if (auto done = std::exchange(pending, nullptr)) done(true);
    }
};
struct Lava : Behaviour, LavaControl {
    int resets = 0;
    void ResetLava() override { ++resets; }
};
struct Pause : Behaviour, PauseControl {
    // Setting this blocks taps while the brick's own state stays as it was.
    bool paused = false;
    int lockerChecks = 0;
    bool IsPaused() const override { return paused; }
    void CheckLockerState() override { ++lockerChecks; }
};

// Makes the trigger handler public, so that Enter can call it without bringing two bodies
// together.
struct TestBrick : BrickController {
    using BrickController::OnTriggerEnter2D;
};

// The raw pointers refer to the scene made by the latest Build, so after a TearDown they must not
// be used until Build has run again.
class BrickTest : public testing::EngineTest {
protected:
    void Build(GameMode mode) {
        Engine::BuildScope scope;
        GameObject& services = GameObject::Create("Services");
        sounds = &services.AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sounds);
        shield = &services.AddComponent<FakeShield>();
        trail = &services.AddComponent<Trail>();
        lava = &services.AddComponent<Lava>();
        pause = &services.AddComponent<Pause>();

        GameObject& rig = GameObject::Create("VirtualCamera");
        framing = &rig.AddComponent<CameraFraming>();
        GameObject& director = GameObject::Create("Gameplay");
        gameplay = &director.AddComponent<Gameplay>();
        gameplay->virtualCamera = &rig.AddComponent<FollowCamera>();
        gameplay->gameMode = mode;
        postProcess = &GameObject::Create("PostProcess");
        gameplay->PostProcess = postProcess;

        GameObject& brickObject = GameObject::Create("Brick");
        brickObject.SetTag("Player");
        brickObject.transform().SetPosition(Vector3(0, -2.4f, 0));
        auto& body = brickObject.AddComponent<Rigidbody2D>();
        // The box stays upright, so its half width towards a side wall remains 0.45.
        body.SetFreezeRotation(true);
        brickObject.AddComponent<BoxCollider2D>().SetSize(Vector2(0.9f, 0.9f));
        auto& sprite = brickObject.AddComponent<SpriteRenderer>();
        brick = &brickObject.AddComponent<TestBrick>();
        brick->_rigidbody2D = &body;
        brick->_spriteRenderer = &sprite;
        brick->shield = shield;
        brick->TrailMultiplier = trail;
        brick->lavaWall = lava;
        brick->Settings = pause;
        tip = &GameObject::Create("Tip");
        brick->Tips = {tip};

        // Centres at -3 and 3 with a width of 1 put the inner faces at x = -2.5 and 2.5. The wall
        // test places the brick from these numbers.
        for (float x : {-3.0f, 3.0f}) {
            GameObject& wall = GameObject::Create("Wall");
            wall.transform().SetPosition(Vector3(x, 0, 0));
            wall.AddComponent<BoxCollider2D>().SetSize(Vector2(1, 60));
            wall.AddComponent<Walls>().type = x < 0 ? WallType::Left : WallType::Right;
        }
        bottom = &MakeTrigger("Bottom").AddComponent<Walls>();
        bottom->type = WallType::Bottom;

        statusHandle =
            BrickController::GameStatus.Add([this](GameState s) { statuses.push_back(s); });
        scoreHandle = BrickController::ScoreEvent.Add([this](int s) { scores.push_back(s); });
    }
    // The events are static and outlive the fixture, while both subscribed lambdas capture it, so
    // they are removed before the engine goes down. A call before Build finds both handles still
    // 0.
    void TearDown() override {
        BrickController::GameStatus.Remove(statusHandle);
        BrickController::ScoreEvent.Remove(scoreHandle);
        EngineTest::TearDown();
    }

    GameObject& MakeTrigger(const std::string& name) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(Vector3(0, -50, 0));  // out of the brick's way
        o.AddComponent<BoxCollider2D>().SetIsTrigger(true);
        return o;
    }
    // The colour is set on the sprite alone, and an orb made here passes that colour on to the
    // brick.
    Platform& MakePiece(PlatformType type, Color color = Color::White()) {
        GameObject& o = MakeTrigger("Piece");
        auto& sprite = o.AddComponent<SpriteRenderer>();
        sprite.color = color;
        Platform& piece = o.AddComponent<Platform>();
        piece.platformType = type;
        piece.spriteRenderer = &sprite;
        return piece;
    }
    // Runs the handler at once, without a physics step, so the outcome can be checked on the next
    // line. The object of c must carry a Collider2D, because the pointer is dereferenced.
    void Enter(Component& c) { brick->OnTriggerEnter2D(*c.GetComponent<Collider2D>()); }
    void Score(Platform& piece) {
        // A scored piece has been switched off, so it is switched on again and one piece can serve
        // for several scores.
        piece.gameObject().SetActive(true);
        Enter(piece);
    }
    // Going to Idle first resets the score and multiplier, which lets one test play several runs
    // in a row, even after a game over. The tap at the right edge starts the run, so the brick
    // leaves with an x velocity of 3.5.
    void StartRun() {
        brick->UpdateBrickState(GameState::Idle);
        brick->HandleInput(Vector2(static_cast<float>(Screen::width()), 10));
    }
    Rigidbody2D& Body() { return *brick->_rigidbody2D; }

    RecordingSound* sounds = nullptr;
    FakeShield* shield = nullptr;
    Trail* trail = nullptr;
    Lava* lava = nullptr;
    Pause* pause = nullptr;
    Gameplay* gameplay = nullptr;
    CameraFraming* framing = nullptr;
    GameObject* postProcess = nullptr;
    GameObject* tip = nullptr;
    TestBrick* brick = nullptr;
    Walls* bottom = nullptr;
    std::vector<GameState> statuses;
    std::vector<int> scores;
    EventHandle statusHandle = 0, scoreHandle = 0;
};

// The middle belongs to the left half: on a screen 540 wide, a tap at 270 jumps left and one at
// 271 jumps right.
TEST_F(BrickTest, FirstTapStartsTheRunAndJumpsToTheTappedHalf) {
    Build(GameMode::Normal);
    const int w = Screen::width();
    struct Case {
        float x;
        float sign;
    } cases[] = {{0, -1},
                 {static_cast<float>(w / 2), -1},
                 {static_cast<float>(w / 2 + 1), 1},
                 {static_cast<float>(w - 1), 1}};
    for (const Case& c : cases) {
        brick->UpdateBrickState(GameState::Idle);
        EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Static);
        EXPECT_TRUE(tip->activeSelf());
        // The call to Idle above may report states of its own, so the list is emptied to leave
        // just those the tap causes.
        statuses.clear();
        brick->HandleInput(Vector2(c.x, 100));
        EXPECT_EQ(brick->_gameState, GameState::GameStart) << c.x;
        EXPECT_EQ(statuses, std::vector<GameState>{GameState::GameStart});
        EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Dynamic);
        EXPECT_FLOAT_EQ(Body().gravityScale(), 5.0f);
        EXPECT_FALSE(tip->activeSelf());
        EXPECT_FLOAT_EQ(framing->screenY, 1.0f);
        // Multiplying by the sign turns -3.5 into 3.5 for the left half, so one exact comparison
        // covers both directions.
        EXPECT_EQ(Body().velocity().x * c.sign, 3.5f) << c.x;
        EXPECT_FLOAT_EQ(Body().velocity().y, 19.4f);
    }
    EXPECT_EQ(sounds->played.back(), std::make_pair(10, std::string("Jump")));
    EXPECT_EQ(shield->slowMoResets.back(), GameState::GameStart);
}

TEST_F(BrickTest, ShieldedJumpsUseTheShieldForces) {
    Build(GameMode::Normal);
    StartRun();
    shield->active = true;
    // The jump values are changed before the shielded tap, yet neither 21 nor 7 is the speed
    // expected below, which stays 3.5 across and 25 up.
    brick->SetJumpValues(21.0f, 7.0f);
    brick->HandleInput(Vector2(0, 10));
    EXPECT_FLOAT_EQ(Body().velocity().x, -3.5f);
    EXPECT_FLOAT_EQ(Body().velocity().y, 25.0f);
}

TEST_F(BrickTest, TapsDoNothingOutsideIdleStartAndResume) {
    Build(GameMode::Normal);
    for (GameState state : {GameState::GamePaused, GameState::GameTimer, GameState::GameOver}) {
        StartRun();
        brick->UpdateBrickState(state);
        // StartRun has already played a jump, so the count is taken after it and compared, not
        // checked against zero.
        const size_t jumps = sounds->Count("Jump");
        brick->HandleInput(Vector2(0, 10));
        EXPECT_EQ(sounds->Count("Jump"), jumps) << static_cast<int>(state);
        EXPECT_EQ(brick->_gameState, state);
        Frames(300);  // let a game-over sequence finish before the next case
    }
    brick->UpdateBrickState(GameState::Idle);
    // Idle would accept this tap and start a run, so the pause flag alone is what stops it.
    pause->paused = true;
    brick->HandleInput(Vector2(0, 10));
    EXPECT_EQ(brick->_gameState, GameState::Idle);
}

// CheckGameOver is the guarded way into a state and refuses from Idle, whereas UpdateBrickState
// switches directly. The body must be Static for as long as the run is held and Dynamic again on
// resume, with the post-processing object following the same rhythm.
TEST_F(BrickTest, PauseStatesHoldTheBodyAndOnlyPlayingStatesAcceptCheckGameOver) {
    Build(GameMode::Normal);
    brick->CheckGameOver(GameState::GamePaused);  // Idle: refused
    EXPECT_EQ(brick->_gameState, GameState::Idle);
    StartRun();
    brick->CheckGameOver(GameState::GamePaused);
    EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Static);
    EXPECT_FALSE(postProcess->activeSelf());
    brick->CheckGameOver(GameState::GameTimer);
    EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Static);
    brick->UpdateBrickState(GameState::GameResume);
    EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_TRUE(postProcess->activeSelf());
    EXPECT_EQ(statuses.back(), GameState::GameResume);
    EXPECT_EQ(shield->slowMoResets.back(), GameState::GameResume);
}

// Each score adds the current multiplier and then raises it by one. Five scores from multiplier 1
// add 1, 2, 3, 4 and 5, giving totals of 1, 3, 6, 10 and 15 and leaving the multiplier at 6.
TEST_F(BrickTest, ScoresAddTheMultiplierBeforeRaisingItAndClampAtFifty) {
    Build(GameMode::Normal);
    StartRun();
    Platform& piece = MakePiece(PlatformType::Score);
    for (int i = 0; i < 5; ++i) Score(piece);
    EXPECT_EQ(scores, (std::vector<int>{1, 3, 6, 10, 15}));
    EXPECT_FALSE(piece.gameObject().activeSelf());  // scores once
    EXPECT_EQ(sounds->Count("Score"), 5u);
    EXPECT_EQ(trail->shown.back(), 6);

    brick->UpdateMultiplier(60, nullptr);
    EXPECT_EQ(brick->Multiplier, 50);
    // UpdateMultiplier sets the value and does not add to it: -3 after 50 gives the lower limit 1,
    // not 47. The best multiplier keeps the highest value reached.
    brick->UpdateMultiplier(-3, nullptr);
    EXPECT_EQ(brick->Multiplier, 1);
    EXPECT_EQ(brick->bestMultiplier, 50);

    brick->UpdateMultiplier(50, nullptr);
    scores.clear();
    Score(piece);
    Score(piece);
    // The total was 15, so two scores at the upper limit give 15 + 50 = 65 and 65 + 50 = 115.
    EXPECT_EQ(scores, (std::vector<int>{65, 115}));
    EXPECT_EQ(brick->Multiplier, 50);
}

// The expected seconds fit 5 / (1 + 0.07 * (m - 2)) with a floor of 1.5. For m = 10 that is 5 /
// 1.56 = 3.205, and for m = 36 it is 1.479, which the floor lifts to 1.5.
TEST_F(BrickTest, DecayTimeShrinksWithTheMultiplier) {
    Build(GameMode::Normal);
    StartRun();
    Platform& piece = MakePiece(PlatformType::Score);
    const std::pair<int, float> cases[] = {{2, 5.0f},    {3, 4.673f},  {5, 4.132f},
                                           {10, 3.205f}, {20, 2.212f}, {30, 1.689f},
                                           {35, 1.511f}, {36, 1.5f},   {50, 1.5f}};
    for (const auto& [multiplier, seconds] : cases) {
        // Scoring raises the multiplier by one, so it is set one lower to reach the value in the
        // table.
        brick->UpdateMultiplier(multiplier - 1, nullptr);
        Score(piece);
        trail->FinishPulse();
        EXPECT_NEAR(brick->currentDecayTime, seconds, 5e-4f) << multiplier;
    }
}

// A score stops a running decay and asks the trail for a pulse, and the next decay starts when
// that pulse reports that it is done. A full decay drops the multiplier to 1 in one go, not step
// by step.
TEST_F(BrickTest, DecayStartsAfterThePulseDrainsTheGaugeAndResetsTheMultiplier) {
    Build(GameMode::Normal);
    StartRun();
    Platform& piece = MakePiece(PlatformType::Score);
    Score(piece);
    Score(piece);  // multiplier 3
    Frames(100);
    EXPECT_EQ(brick->Multiplier, 3);  // no decay until the trail's pulse ends
    trail->FinishPulse();
    Frames(240);  // 2.4 s of the 4.673 s decay
    // The gauge value counts the time used up, from 0 towards 1, so 2.4 s of 4.673 s gives about
    // 0.51.
    EXPECT_NEAR(trail->fill, 2.4f / 4.673f, 0.01f);

    Score(piece);  // stops the running decay
    // Six seconds are longer than any decay, so a timer left running by the score above would have
    // reset the multiplier.
    Frames(600);
    EXPECT_EQ(brick->Multiplier, 4);
    trail->FinishPulse();
    // At multiplier 4 the decay takes 5 / 1.14 = 4.39 s, so five seconds see it end.
    Frames(500);
    EXPECT_EQ(brick->Multiplier, 1);
    EXPECT_FLOAT_EQ(trail->fill, 1.0f);
    EXPECT_EQ(brick->bestMultiplier, 4);
    EXPECT_EQ(trail->shown.back(), 1);
}

// Each hazard is met once with the shield and once without. Each meeting gets a run of its own,
// with three seconds after it for a game-over sequence to finish.
TEST_F(BrickTest, DamageAndWrongColoursKillUnlessShielded) {
    Build(GameMode::Color);
    const Color red(1, 0, 0, 1);
    for (bool shielded : {true, false}) {
        StartRun();
        shield->active = shielded;
        Platform& damage = MakePiece(PlatformType::Damage);
        Enter(damage);
        EXPECT_EQ(brick->CheckIfGameOver(), !shielded);
        Frames(300);
        StartRun();
        shield->active = shielded;
        Platform& wall = MakePiece(PlatformType::Color, red);
        // Gives the wall a running timer, so that the null token source checked below shows the
        // hit ended it.
        wall.StartTimer(10.0f, false);
        Enter(wall);  // the brick is still white
        EXPECT_EQ(brick->CheckIfGameOver(), !shielded);
        EXPECT_EQ(wall.cancellationTokenSource, nullptr);  // stopped switching either way
        EXPECT_TRUE(wall.gameObject().activeSelf());
        Frames(300);
    }
}

TEST_F(BrickTest, OrbGivesItsColourSoTheMatchingWallLetsTheBrickThrough) {
    Build(GameMode::Color);
    StartRun();
    const Color blue(0.2f, 0.4f, 1.0f, 1.0f);
    Platform& orb = MakePiece(PlatformType::Orb, blue);
    Platform& other = MakePiece(PlatformType::Orb, Color(1, 0.5f, 0, 1));
    // Linking the two orbs lets the one taken turn its partner into a damage piece.
    orb.otherOrb = &other;
    Enter(orb);
    EXPECT_EQ(brick->colorId, blue);
    EXPECT_FALSE(orb.gameObject().activeSelf());
    EXPECT_EQ(other.platformType, PlatformType::Damage);
    EXPECT_EQ(sounds->played.back(), std::make_pair(11, std::string("Orb")));
    Frames(70);  // the flip sets the sprite's colour at its middle
    EXPECT_EQ(brick->_spriteRenderer->color, blue);

    Enter(MakePiece(PlatformType::Color, blue));
    EXPECT_FALSE(brick->CheckIfGameOver());
}

// The same wall kills in both modes, and the mode decides the sound and the lavaDeath flag.
TEST_F(BrickTest, BottomWallKillsInBothModesButIsALavaDeathOnlyInColorMode) {
    for (GameMode mode : {GameMode::Normal, GameMode::Color}) {
        // A fresh scene per mode; the fixture's own engine is replaced.
        TearDown();
        // Only the engine is set up here. The objects and subscriptions come from Build, which has
        // to follow.
        SetUp();
        Build(mode);
        StartRun();
        Enter(*bottom);
        EXPECT_TRUE(brick->CheckIfGameOver());
        EXPECT_EQ(brick->lavaDeath, mode == GameMode::Color);
        EXPECT_EQ(sounds->played.back().first, 13);
        EXPECT_EQ(sounds->played.back().second, mode == GameMode::Color ? "LavaDie" : "BreakDie");
        Enter(*bottom);  // dead already: ignored
        EXPECT_EQ(statuses.back(), GameState::GameOver);
    }
}

// Dying freezes and hides the brick at once, while the lava reset, the post-processing switch and
// the scale reset wait for two seconds. GameRestart then revives with score and best multiplier
// kept, whereas a direct switch to Idle clears both.
TEST_F(BrickTest, GameOverSequenceThenReviveKeepsTheScore) {
    Build(GameMode::Normal);
    StartRun();
    Platform& piece = MakePiece(PlatformType::Score);
    Score(piece);
    Score(piece);
    // An odd scale is set so that the return to 1 at the end of the sequence can be seen.
    brick->transform().SetLocalScale(Vector3(2, 2, 2));
    Enter(MakePiece(PlatformType::Damage));
    EXPECT_EQ(sounds->stopped, std::vector<int>{17});
    EXPECT_EQ(shield->resets, 1);
    EXPECT_EQ(Body().bodyType(), RigidbodyType2D::Static);
    EXPECT_FALSE(brick->_spriteRenderer->enabled());
    EXPECT_EQ(brick->Multiplier, 1);
    EXPECT_EQ(statuses.back(), GameState::GameOver);
    Frames(150);
    // After 1.5 s nothing delayed may have happened yet. The 60 frames below bring the total to
    // 2.1 s, just past the mark.
    EXPECT_EQ(lava->resets, 0);
    EXPECT_TRUE(postProcess->activeSelf());
    Frames(60);  // two seconds of game time have passed
    EXPECT_EQ(lava->resets, 1);
    EXPECT_FALSE(postProcess->activeSelf());
    EXPECT_EQ(brick->transform().localScale(), Vector3(1, 1, 1));

    statuses.clear();
    brick->UpdateBrickState(GameState::GameRestart);
    // Observers are told of Idle and never of GameRestart, which the brick turns into Idle itself.
    EXPECT_EQ(statuses, std::vector<GameState>{GameState::Idle});
    // Two scores at multipliers 1 and 2 made 3 points and left the multiplier at 3, the best of
    // the run.
    EXPECT_EQ(brick->CurrentScore, 3);
    EXPECT_EQ(brick->bestMultiplier, 3);
    EXPECT_EQ(brick->Multiplier, 1);
    EXPECT_EQ(brick->_gameState, GameState::Idle);
    EXPECT_TRUE(brick->_spriteRenderer->enabled());
    EXPECT_EQ(brick->GetBrickPosition(), Vector3(0, -2.4f, 0));
    EXPECT_EQ(pause->lockerChecks, 2);  // the run's reset and the revive's

    brick->UpdateBrickState(GameState::Idle);  // a new run starts from zero
    EXPECT_EQ(brick->CurrentScore, 0);
    EXPECT_EQ(brick->bestMultiplier, 1);
}

// Measures a free fall first, then the same 0.4 s against a wall, so the comparison does not
// depend on the strength of gravity.
TEST_F(BrickTest, LeaningOnASideWallWhileFallingSlowsTheFall) {
    Build(GameMode::Normal);
    StartRun();
    Body().SetVelocity(Vector2(0, 0));
    Frames(40);  // free fall from rest
    const float freeFall = Body().velocity().y;

    StartRun();
    // The brick's left side is at -2.45, a gap of 0.05 from the wall's face at -2.5. At 2 units
    // per second it closes the gap in 0.025 s.
    brick->transform().SetPosition(Vector3(-2.0f, -2.4f, 0));  // against the left wall's face
    Body().SetVelocity(Vector2(-2, 0));
    Frames(40);
    EXPECT_TRUE(brick->wallTouched);
    EXPECT_FLOAT_EQ(Body().drag(), 7.0f);
    // Both velocities are negative, so greater than half the free fall means falling at less than
    // half its speed.
    EXPECT_GT(Body().velocity().y, freeFall * 0.5f);

    Body().SetVelocity(Vector2(-1, 10));  // moving up along the wall: no drag
    Frames(2);                            // one physics step
    EXPECT_FLOAT_EQ(Body().drag(), 0.0f);
}

}  // namespace
}  // namespace kolvant
