/*
 * Drives the shield through near misses and follows what each one sets off: time eases down,
 * holds, eases back, and a charge lands on the gauge. Most tests hand a piece straight to the
 * trigger handler and step through real time, reading the global time scale, the gauge's material
 * values and the recorded sounds. The order matters: starting a run empties the charge, so a test
 * that wants a part-filled shield sets it afterwards. The last fixture instead lets physics move a
 * brick past a piece.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/critical_jump.h"
#include "feedback/feedback_materials.h"
#include "feedback/run_feedback_scene.h"
#include "feedback/visual_feedback.h"
#include "feedback_fixture.h"
#include "run/brick_controller.h"
#include "run/platform.h"

namespace kolvant {
namespace {

// Makes the trigger handler public, so a near miss can be reported without any physics.
struct TestShield : CriticalJump {
    using CriticalJump::OnTriggerEnter2D;
};

// Answers with whatever level the test has set last, so one object can serve several quality
// cases.
struct FixedQuality : Behaviour, QualitySource {
    QualityLevel level = QualityLevel::High;
    QualityLevel GetCurrentQuality() const override { return level; }
};

class CriticalJumpTest : public testing::FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        // Lasts to the end of SetUp, so the shield, its bubble child and the links between them
        // are in place before the components set themselves up.
        Engine::BuildScope scope;
        GameObject& post = GameObject::Create("PostProcess");
        volume = &post.AddComponent<Volume>();
        volume->profile = VolumeProfile::CreateDefault();
        look = &post.AddComponent<VisualFeedback>();
        look->postProcessingVolume = volume;

        GameObject& brickObject = GameObject::Create("Brick");
        brick = &brickObject.AddComponent<BrickController>();
        GameObject& shieldObject = GameObject::Create("Shield", &brickObject.transform());
        gauge = &shieldObject.AddComponent<SpriteRenderer>();
        GameObject& bubbleObject = GameObject::Create("Bubble", &shieldObject.transform());
        bubble = &bubbleObject.AddComponent<SpriteRenderer>();
        // The bubble starts hidden, so finding it must work for inactive children too.
        bubbleObject.SetActive(false);
        shield = &shieldObject.AddComponent<TestShield>();
        shield->look = look;
        shield->normalMode = Color(0, 0.5f, 1);
        shield->colorMode = Color(1, 0.5f, 0);
        brick->shield = shield;

        damage = &Piece(PlatformType::Damage);
        score = &Piece(PlatformType::Score);
        // Both renderers need a material with this shader, because Gauge() and Fade() read its
        // properties back.
        gauge->SetSharedMaterial(Material::Default(GaugeShader()));
        bubble->SetSharedMaterial(Material::Default(GaugeShader()));
    }
    // What the run director does as the last step of starting a run.
    void StartRun() { shield->SetSlowMoProperties(GameMode::Normal); }
    void TearDown() override {
        // The time scale is global and some tests end in slow motion, so it is put back for the
        // next one.
        Time::SetTimeScale(1);
        FeedbackTest::TearDown();
    }

    // Far below the brick, so physics does not report the piece by itself; only NearMiss() hands
    // it to the shield.
    BoxCollider2D& Piece(PlatformType type) {
        GameObject& o = GameObject::Create("Piece");
        o.transform().SetPosition({0, -50, 0});
        auto& collider = o.AddComponent<BoxCollider2D>();
        collider.SetIsTrigger(true);
        o.AddComponent<Platform>().platformType = type;
        return collider;
    }
    void NearMiss(BoxCollider2D* piece = nullptr) {
        shield->OnTriggerEnter2D(piece ? *piece : *damage);
    }
    // A clip angle: 360 is an empty gauge, and each of the ten charges takes 36 off it.
    float Gauge() const { return gauge->GetFloat(Shader::PropertyToID("_RadialClip2")); }
    float Fade() const { return bubble->GetFloat(Shader::PropertyToID("_FadeAmount")); }
    size_t Plays(const char* clip) const { return audio->CountPlays(clip); }
    // Capped at 1000 frames, so a sequence that fails to end shows up in a later check instead of
    // hanging the run.
    void RunUntilCalm() {
        for (int i = 0; i < 1000 && shield->isInSlowMo; ++i) Frames(1);
    }

    Volume* volume = nullptr;
    VisualFeedback* look = nullptr;
    BrickController* brick = nullptr;
    SpriteRenderer* gauge = nullptr;
    SpriteRenderer* bubble = nullptr;
    TestShield* shield = nullptr;
    BoxCollider2D* damage = nullptr;
    BoxCollider2D* score = nullptr;
};

TEST_F(CriticalJumpTest, CreationTakesTheConstantsAndFindsItsParts) {
    EXPECT_EQ(shield->BrickController.get(), brick);
    EXPECT_EQ(shield->spriteRenderer.get(), gauge);
    EXPECT_EQ(shield->ShieldSprite.get(), bubble);  // the hidden child, not the gauge
    EXPECT_FLOAT_EQ(shield->SlowMoValue, 0.7f);
    EXPECT_FLOAT_EQ(shield->maxShieldBuildUp, 10);
    EXPECT_FLOAT_EQ(shield->shieldActiveTime, 7);
    EXPECT_FLOAT_EQ(shield->slowTimeScale, 0.4f);
    EXPECT_FLOAT_EQ(shield->shieldSlowWait.seconds, 0.15f);
    EXPECT_FLOAT_EQ(shield->tickInterval, 0.1f);

    // The setting is held between 0.4 and 2 seconds, and the wait used by the hold has to follow
    // it. An input of 0 still stores 0.4.
    for (auto [in, out] : {std::pair{0.0f, 0.4f}, {0.45f, 0.45f}, {3.0f, 2.0f}}) {
        shield->UpdateSlowMotion(in);
        EXPECT_FLOAT_EQ(shield->SlowMoValue, out);
        EXPECT_FLOAT_EQ(shield->slowMoWait.seconds, out);
    }
}

// Steps through one whole sequence with the hold set to 0.7 s; the times below add up from the
// near miss.
TEST_F(CriticalJumpTest, NearMissEasesTimeHoldsInRealTimeAndEasesBack) {
    StartRun();
    shield->UpdateSlowMotion(0.7f);
    NearMiss();
    EXPECT_TRUE(shield->isInSlowMo);
    EXPECT_EQ(Plays("SlowIn"), 1u);

    Real(0.12f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.4f);
    // The physics step shrinks with time, 0.02 × 0.4 = 0.008, so slowed motion is stepped as
    // finely as normal motion.
    EXPECT_NEAR(Time::fixedDeltaTime(), 0.008f, 1e-6f);
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 1);
    Real(0.1f);
    EXPECT_GT(look->vignette->intensity, 0.0f);  // the screen look is coming in

    // 0.77 s after the near miss. On game time at 0.4 the hold would take 1.75 s, so the end of it
    // 0.1 s later shows that it runs on real time.
    Real(0.55f);  // still inside the 0.7 s hold
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.4f);
    EXPECT_EQ(Plays("SlowOut"), 0u);
    Real(0.1f);
    EXPECT_EQ(Plays("SlowOut"), 1u);
    EXPECT_GT(Time::timeScale(), 0.4f);
    // 360 - 36 = 324.
    EXPECT_NEAR(Gauge(), 324.0f, 1e-3f);  // one charge of ten

    Real(0.55f);
    EXPECT_FALSE(shield->isInSlowMo);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(CriticalJumpTest, SlowMotionSwitchedOffStillCharges) {
    StartRun();
    // The stored hold is still 0.4 s after this, so being off has to be kept apart from the
    // length.
    shield->UpdateSlowMotion(0);  // the panel's "off"
    NearMiss();
    EXPECT_FALSE(shield->isInSlowMo);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 1);
    Real(0.2f);  // half of the 0.4 s fill
    // From 360 to 324 in 0.4 s, so 342 at the half. The wide tolerance allows for a frame more or
    // less.
    EXPECT_NEAR(Gauge(), 342.0f, 1.0f);
    Real(0.3f);
    EXPECT_FLOAT_EQ(Gauge(), 324.0f);
    EXPECT_EQ(Plays("SlowIn") + Plays("SlowOut"), 0u);
    EXPECT_EQ(look->vignette->intensity, 0.0f);
}

TEST_F(CriticalJumpTest, OnlyDamagingPiecesCount) {
    NearMiss(score);
    EXPECT_FALSE(shield->isInSlowMo);
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 0);
    // Even a damaging piece is ignored once the run is over.
    brick->_gameState = GameState::GameOver;
    NearMiss();
    EXPECT_FALSE(shield->isInSlowMo);
}

TEST_F(CriticalJumpTest, TenthChargeActivatesAtOnceAndHoldsBriefly) {
    StartRun();
    // Set after StartRun(), which empties the charge.
    shield->shieldBuildUp = 9;
    NearMiss();
    Real(0.14f);  // the ease in is over: the charge lands
    EXPECT_TRUE(shield->shieldActive);
    // The full charge is spent at the moment the shield comes up, so the next one counts from
    // zero.
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 0);
    EXPECT_TRUE(bubble->gameObject().activeSelf());
    EXPECT_EQ(Plays("Shield"), 1u);
    EXPECT_FLOAT_EQ(manager->currentPitch, manager->highestPitch);
    EXPECT_FLOAT_EQ(shield->duration, 7.0f);

    // 0.34 s in, time is already rising; with the normal hold it would still be at 0.4.
    Real(0.2f);  // 0.15 s hold, not 0.7 s
    EXPECT_GT(Time::timeScale(), 0.4f);
    RunUntilCalm();
    // An activation ends without the closing sound that a plain near miss plays.
    EXPECT_EQ(Plays("SlowOut"), 0u);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    // The countdown runs on game time: 7 s at normal speed end the shield.
    Real(6.0f);
    EXPECT_TRUE(shield->shieldActive);
    Real(1.2f);
    EXPECT_FALSE(shield->shieldActive);
    EXPECT_FALSE(bubble->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Gauge(), 360.0f);
}

TEST_F(CriticalJumpTest, ShieldedNearMissesSlowOneTimeInFiveWithoutCharge) {
    // Brings the shield up the normal way, through the tenth charge.
    shield->shieldBuildUp = 9;
    NearMiss();
    RunUntilCalm();
    ASSERT_TRUE(shield->shieldActive);
    // The activation has already played this sound once, so the later check compares against this
    // count instead of zero.
    const size_t slowIns = Plays("SlowIn");

    int slowed = 0;
    const int tries = 400;
    for (int i = 0; i < tries; ++i) {
        // Restarts the countdown before each try; the slowed tries use up game time, and a shield
        // that ran out would turn the next near miss into a charging one.
        shield->StartTimer(7, false);  // keep the shield up
        NearMiss();
        if (shield->isInSlowMo) {
            ++slowed;
            Real(0.05f);
            EXPECT_LT(Time::timeScale(), 1.0f);
            RunUntilCalm();
        }
    }
    // 80 are expected out of 400. The spread of such a count is about 8, so a margin of 25 is some
    // three times that.
    EXPECT_NEAR(slowed, tries / 5, 25);
    EXPECT_EQ(Plays("SlowIn"), slowIns);
    EXPECT_EQ(Plays("SlowOut"), 0u);
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 0);
}

TEST_F(CriticalJumpTest, NearMissDuringSlowMotionStillDrawsWhenShielded) {
    // Sets the state by hand: shield up and slow motion running, with no sequence behind it.
    shield->shieldActive = true;
    shield->isInSlowMo = true;
    // A copy of the generator's state. Moving it on by one draw and then comparing the next
    // numbers proves that the near miss drew exactly once.
    RandomGenerator expected = Random::generator();
    NearMiss();
    expected.ValueInclusive();
    EXPECT_EQ(Random::generator().NextUInt(), expected.NextUInt());
    // The draw is made but its result starts nothing, since slow motion is already on.
    EXPECT_FALSE(shield->slowMoSequence.IsRunning());

    RandomGenerator untouched = Random::generator();
    NearMiss(score);  // the piece test comes first: no draw
    EXPECT_EQ(Random::generator().NextUInt(), untouched.NextUInt());
}

TEST_F(CriticalJumpTest, GameOverDuringSlowMotionEndsWithNormalTimeAndEmptyGauge) {
    shield->shieldBuildUp = 4;
    NearMiss();
    // Halfway through the ease in, so time is somewhere between 1 and 0.4 when the game ends.
    Real(0.05f);
    brick->_gameState = GameState::GameOver;
    Real(0.05f);
    const float frozen = Time::timeScale();
    EXPECT_LT(frozen, 1.0f);
    EXPECT_GT(frozen, 0.4f);
    Real(0.2f);
    // The sequence stops where it is and does not restore time; ResetShield() has to do that.
    EXPECT_FLOAT_EQ(Time::timeScale(), frozen);  // left until the reset

    shield->ResetShield();  // from the brick's game-over sequence
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FALSE(shield->isInSlowMo);
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 0);
    EXPECT_FLOAT_EQ(Gauge(), 360.0f);
    // A further second shows that nothing left over from the sequence writes to time, gauge or
    // screen look after the reset.
    Real(1.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Gauge(), 360.0f);
    EXPECT_FLOAT_EQ(look->vignette->intensity, 0.0f);
}

TEST_F(CriticalJumpTest, PauseRestoresTimeButTheSequenceRunsOn) {
    // This first near miss brings up the shield, only to get its countdown running for the second
    // one.
    shield->shieldBuildUp = 9;
    NearMiss();
    RunUntilCalm();
    shield->shieldBuildUp = 0;
    shield->shieldActive = false;  // a plain near miss, with the countdown still running
    NearMiss();
    Real(0.3f);
    ASSERT_FLOAT_EQ(Time::timeScale(), 0.4f);

    // Time returns to normal at once and slow motion counts as over, though the sequence has not
    // reached its end.
    shield->ResetSlowMo(GameState::GamePaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(shield->isInSlowMo);
    EXPECT_TRUE(shield->isPaused);
    Real(1.0f);
    // One in total: the activation before it ended without this sound, so this is the paused near
    // miss playing out.
    EXPECT_EQ(Plays("SlowOut"), 1u);  // the rest of the sequence still played
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    shield->ResetSlowMo(GameState::GameResume);
    EXPECT_FALSE(shield->isPaused);
}

// Paused while time eases down or back up, the sequence runs on but leaves the time alone: the
// pause and the resume keep their normal time, and a later near miss slows it as before.
TEST_F(CriticalJumpTest, APauseWhileTimeEasesKeepsNormalTime) {
    StartRun();
    shield->UpdateSlowMotion(0.7f);
    // The ease in is over by 0.12 s and the hold by 0.87 s, so 0.05 falls in the first ease and
    // 0.95 in the second.
    for (float into : {0.05f, 0.95f}) {  // easing down; easing back up
        NearMiss();
        Real(into);
        ASSERT_LT(Time::timeScale(), 1.0f) << into;
        shield->ResetSlowMo(GameState::GamePaused);
        // Checked frame by frame, because one late write by the running ease would be enough to
        // leave the game slowed during the pause or after it.
        for (int i = 0; i < 150; ++i) {
            Frames(1);
            ASSERT_FLOAT_EQ(Time::timeScale(), 1.0f) << into << " frame " << i;
            ASSERT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f) << into << " frame " << i;
        }
        shield->ResetSlowMo(GameState::GameResume);
        EXPECT_FALSE(shield->isInSlowMo) << into;
    }
    // The first pause came before its charge had landed, so this also shows that the sequence went
    // on to deliver it.
    EXPECT_FLOAT_EQ(shield->shieldBuildUp, 2) << "each near miss still charged";
    NearMiss();
    Real(0.12f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.4f);
    RunUntilCalm();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(CriticalJumpTest, CountdownDrainsTheGaugeAndFadesTheBubbleOverItsLastPart) {
    struct Case {
        // The angle is 360 × progress, held at 360 beyond the end. The fade covers the part after
        // 0.7: at 0.85 it is (0.85 - 0.7) / 0.3 = 0.5.
        float progress, angle, fade;
    } cases[] = {{0, 0, 0},          {0.5f, 180, 0}, {0.69f, 248.4f, 0}, {0.7f, 252, 0},
                 {0.85f, 306, 0.5f}, {1, 360, 1},    {1.3f, 360, 1}};
    for (const Case& c : cases) {
        shield->OnProgressUpdate.Invoke(c.progress);
        EXPECT_NEAR(Gauge(), c.angle, 1e-3f) << c.progress;
        EXPECT_NEAR(Fade(), c.fade, 1e-5f) << c.progress;
    }
    // With the fade starting at 1 its part has no length, and the same formula would divide zero
    // by zero; the bubble must stay unfaded instead.
    shield->shieldfadeVisualFactor = 1.0f;
    shield->UpdateShield(1.0f);
    EXPECT_EQ(Fade(), 0.0f);
}

TEST_F(CriticalJumpTest, RunStartColoursTheGaugeForModeAndQuality) {
    GameObject& settings = GameObject::Create("Quality");
    FixedQuality& quality = settings.AddComponent<FixedQuality>();
    // Makes the test's object the source the shield asks. The pointer is global, so it is cleared
    // at the end, before the object goes away.
    QualitySource::SetCurrent(&quality);
    const int glow = Shader::PropertyToID("_OutlineGlow");
    const int outline = Shader::PropertyToID("_OutlineColor");
    const int main = Shader::PropertyToID("_Color");
    struct Case {
        GameMode mode;
        QualityLevel level;
        // The stronger glow is for high quality only, 4 in normal mode and 2 in colour mode; the
        // two lower levels tested here get 1.
        float glow;
    } cases[] = {{GameMode::Normal, QualityLevel::High, 4},
                 {GameMode::Normal, QualityLevel::Medium, 1},
                 {GameMode::Color, QualityLevel::High, 2},
                 {GameMode::Color, QualityLevel::Low, 1}};
    for (const Case& c : cases) {
        quality.level = c.level;
        // Set again in each round, so the zero and the empty gauge below must come from the run
        // start.
        shield->shieldBuildUp = 3;
        shield->SetSlowMoProperties(c.mode);
        const Color expected = c.mode == GameMode::Normal ? shield->normalMode : shield->colorMode;
        EXPECT_EQ(gauge->GetColor(outline), expected);
        EXPECT_EQ(gauge->GetColor(main), expected);
        EXPECT_FLOAT_EQ(gauge->GetFloat(glow), c.glow);
        EXPECT_FLOAT_EQ(shield->shieldBuildUp, 0);
        EXPECT_FLOAT_EQ(Gauge(), 360);
    }
    QualitySource::SetCurrent(nullptr);
}

}  // namespace
}  // namespace kolvant

namespace kolvant {
namespace {

// The scene's shield on a moving brick: its zone must travel with the brick and report near
// misses without the brick taking them for hits.
class ShieldZoneTest : public testing::FeedbackTest {};

// The shield's zone is wider than the brick, so a piece beside the path can touch the zone and
// miss the brick. This runs the real trigger path that the other tests bypass.
TEST_F(ShieldZoneTest, ZoneTravelsWithTheBrickAndOnlyItHearsTheNearMiss) {
    BrickController* brick = nullptr;
    Rigidbody2D* body = nullptr;
    RunFeedback feedback;
    {
        Engine::BuildScope scope;
        GameObject& brickObject = GameObject::Create("Brick");
        brickObject.transform().SetPosition({0, -6, 0});
        brickObject.transform().SetLocalScale({0.9f, 0.9f, 1});
        body = &brickObject.AddComponent<Rigidbody2D>();
        // No gravity and no rotation: the brick climbs in a straight line at constant speed, so
        // where it meets the piece can be predicted.
        body->SetGravityScale(0);
        body->SetFreezeRotation(true);
        brickObject.AddComponent<BoxCollider2D>();
        brick = &brickObject.AddComponent<BrickController>();
        brick->_rigidbody2D = body;
        // Called inside the scope with the brick set up; the other parts are left null, as this
        // test needs only the shield.
        feedback = BuildRunFeedback({brick, nullptr, nullptr, nullptr, nullptr});

        GameObject& piece = GameObject::Create("Piece");
        piece.transform().SetPosition(
            {1.25f, 0, 0});  // beside the path: in the zone, clear of the brick
        piece.AddComponent<BoxCollider2D>().SetIsTrigger(true);
        piece.AddComponent<Platform>().platformType = PlatformType::Damage;
    }
    brick->_gameState = GameState::GameStart;
    feedback.shield->UpdateSlowMotion(0.7f);
    body->SetVelocity({0, 6});
    // At 6 units a second from y = -6 the brick draws level with the piece after one second. The
    // loop stops at the first slow motion, so the position read below is where the zone met the
    // piece.
    for (int i = 0; i < 150 && !feedback.shield->isInSlowMo; ++i) Frames(1);
    EXPECT_TRUE(feedback.shield->isInSlowMo);
    EXPECT_GT(brick->transform().position().y, -1.5f);
    EXPECT_LT(brick->transform().position().y, 1.5f);
    // Still running, so the brick did not take the damaging piece for a hit.
    EXPECT_EQ(brick->_gameState, GameState::GameStart);
    EXPECT_FLOAT_EQ(feedback.shield->shieldBuildUp, 0);  // charged once the ease in is over
    // Long enough for the ease in to finish; one passing piece gives one charge.
    Real(0.2f);
    EXPECT_FLOAT_EQ(feedback.shield->shieldBuildUp, 1);
}

}  // namespace
}  // namespace kolvant
