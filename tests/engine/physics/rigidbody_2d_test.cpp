/*
 * Checks 2D rigid bodies against numbers worked out by hand for gravity, drag, impulses and
 * forces, and checks that poses pass between a body and its object's transform in both directions.
 * The tests build a box, add a body to it and read the result either straight away, to see what a
 * setter does by itself, or after some frames, to see what a physics step does. Unless a test sets
 * other values, a frame lasts 0.01 s and a fixed step 0.02 s, so two frames make one step and the
 * frame counts have to be read that way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "physics_test_util.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

using testing::AddBody;
using testing::MakeBox;

class RigidbodyTest : public testing::EngineTest {};

TEST_F(RigidbodyTest, FreeFallWithGravityScaleMatchesClosedForm) {
    // With the fixed step as long as a frame, 150 frames give 150 steps, or 1.5 s. Stepping
    // overshoots the exact fall of about 55.2 by g·t·h/2, roughly 0.37, which fits inside the 1%
    // tolerance of 0.55.
    Time::SetFixedDeltaTime(0.01f);
    GameObject& o = MakeBox("Brick", {0, 100}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);

    const float t = 1.5f;
    Frames(150, 0.01f);
    const float g = 9.81f * 5;
    EXPECT_NEAR(rb.velocity().y, -g * t, g * t * 0.01f);
    const float fallen = 100 - o.transform().position().y;
    EXPECT_NEAR(fallen, 0.5f * g * t * t, 0.5f * g * t * t * 0.01f);
    EXPECT_FLOAT_EQ(rb.position().y, o.transform().position().y);
}

TEST_F(RigidbodyTest, DragFollowsTheSolverDampingLaw) {
    GameObject& o = MakeBox("Brick", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);
    rb.SetDrag(7);
    rb.SetVelocity({0, -3});

    // Each step: v = (v + h·g·scale) / (1 + h·drag).
    const float h = 0.02f;
    // The loop replays 25 steps because 50 frames of 0.01 s hold 25 steps of 0.02 s. The first one
    // gives (-3 - 0.981) / 1.14, about -3.49.
    float v = -3;
    for (int i = 0; i < 25; ++i) v = (v + h * -9.81f * 5) / (1 + h * 7);
    Frames(50);
    EXPECT_NEAR(rb.velocity().y, v, 1e-4f);
    // Terminal speed is g·scale/drag; without drag it would be far past it.
    EXPECT_GT(rb.velocity().y, -9.81f * 5 / 7 - 0.01f);
}

TEST_F(RigidbodyTest, ImpulseChangesVelocityByImpulseOverMass) {
    struct Case {
        float mass;
        Vector2 impulse;
        Vector2 expected;
    };
    const Case cases[] = {{1, {3.5f, 19.4f}, {3.5f, 19.4f}}, {2, {-4, 8}, {-2, 4}}};
    for (const Case& c : cases) {
        GameObject& o = MakeBox("Brick", {0, 0}, {0.9f, 0.9f}, false);
        Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);
        rb.SetMass(c.mass);
        rb.SetVelocity({0, 0});
        // No frame runs before the checks, so the impulse has to reach the velocity inside this
        // call, and gravity cannot blur the result.
        rb.AddForce(c.impulse, ForceMode2D::Impulse);
        EXPECT_NEAR(rb.velocity().x, c.expected.x, 1e-5f) << c.mass;
        EXPECT_NEAR(rb.velocity().y, c.expected.y, 1e-5f) << c.mass;
        Object::Destroy(o);
        Frames(1);
    }
}

TEST_F(RigidbodyTest, ForceActsOverTheNextStepOnly) {
    GameObject& o = MakeBox("Box", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic);
    rb.AddForce({10, 0});
    Frames(2);  // one fixed step of 0.02 s
    EXPECT_NEAR(rb.velocity().x, 0.2f, 1e-5f);
    // Two more steps; a force that stayed on would bring the velocity to 0.6.
    Frames(4);
    EXPECT_NEAR(rb.velocity().x, 0.2f, 1e-5f);
}

TEST_F(RigidbodyTest, ImpulseAtAPointOffCentreSpinsAndMassIsKeptWhateverTheSize) {
    GameObject& o = MakeBox("Piece", {0, 0}, {4, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(rb.mass(), 1.0f);
    EXPECT_EQ(rb.centerOfMass(), Vector2(0, 0));
    // The point lies 2 to the right of the centre, so an upward push turns the box
    // counter-clockwise, which counts as positive.
    rb.AddForceAtPosition({0, 1}, {2, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(rb.velocity().y, 1.0f, 1e-5f);
    EXPECT_GT(rb.angularVelocity(), 0.0f);

    rb.SetFreezeRotation(true);
    rb.SetAngularVelocity(0);
    rb.AddForceAtPosition({0, 1}, {2, 0}, ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(rb.angularVelocity(), 0.0f);
    EXPECT_NEAR(rb.velocity().y, 2.0f, 1e-5f);  // still mass 1 with rotation locked
}

TEST_F(RigidbodyTest, InvalidMassIsCorrectedWithAWarning) {
    GameObject& o = MakeBox("Box", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic);
    rb.SetMass(0);
    EXPECT_GT(rb.mass(), 0.0f);
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
}

TEST_F(RigidbodyTest, BodyTypeChangesAtRunTime) {
    GameObject& o = MakeBox("Brick", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);
    Frames(10);
    // The body must be falling here, or the zero velocity after the switch would prove nothing.
    ASSERT_LT(rb.velocity().y, 0.0f);

    rb.SetBodyType(RigidbodyType2D::Static);
    EXPECT_EQ(rb.velocity(), Vector2(0, 0));
    const float y = o.transform().position().y;
    rb.AddForce({0, 50}, ForceMode2D::Impulse);  // ignored by a static body
    Frames(10);
    EXPECT_EQ(o.transform().position().y, y);

    rb.SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(rb.mass(), 1.0f);
    // The result is 5 and not 55, which shows that the impulse of 50 given while static was
    // dropped and not kept for later.
    rb.AddForce({0, 5}, ForceMode2D::Impulse);
    EXPECT_NEAR(rb.velocity().y, 5.0f, 1e-5f);
}

TEST_F(RigidbodyTest, CodeMovesAreTeleportsAndDynamicBodiesWriteBack) {
    GameObject& o = MakeBox("Brick", {0, 0}, {1, 1}, false);
    o.transform().SetPosition({0, 0, 5});
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 1);
    Frames(4);
    EXPECT_LT(o.transform().position().y, 0.0f);
    EXPECT_EQ(o.transform().position().z, 5.0f);  // depth is the renderer's, left alone

    o.transform().SetPosition({3, -2.4f, 5});  // a reset moves the transform directly
    // No step has run since the move, so the switch must not bring back the pose the body had
    // while falling.
    rb.SetBodyType(RigidbodyType2D::Static);
    Frames(2);
    EXPECT_EQ(rb.position(), Vector2(3, -2.4f));
    EXPECT_EQ(o.transform().position(), Vector3(3, -2.4f, 5));
}

TEST_F(RigidbodyTest, CodeTurnsReachTheBodyWhateverAngleItStartedAt) {
    // Turned, enabled, turned back square, turned again: each pose the code sets is the body's.
    GameObject& o = MakeBox("Piece", {0, 0}, {1, 1}, true);
    o.transform().SetEulerAngles({0, 0, 30});
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Kinematic);
    // The first turn goes from the starting 30 to 0, and -45 comes twice, so an unchanged angle is
    // covered too.
    for (float degrees : {0.0f, 30.0f, 0.0f, -45.0f, -45.0f, 90.0f}) {
        o.transform().SetEulerAngles({0, 0, degrees});
        Frames(2);
        EXPECT_NEAR(rb.rotation(), degrees, 1e-3f);
    }
    // The loop left the body at 90. It turns to 10 while disabled, so the later turn to 90 must
    // count as a change and not be mistaken for the old 90.
    rb.SetEnabled(false);
    o.transform().SetEulerAngles({0, 0, 10});
    rb.SetEnabled(true);
    o.transform().SetEulerAngles({0, 0, 90});
    Frames(2);
    EXPECT_NEAR(rb.rotation(), 90.0f, 1e-3f);
}

TEST_F(RigidbodyTest, MovePositionSweepsAKinematicBodyInOneStep) {
    GameObject& o = MakeBox("Row", {0, 0}, {1, 1}, true);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Kinematic);
    rb.MovePosition({0.5f, 1});
    EXPECT_EQ(rb.position(), Vector2(0, 0));  // only with the step
    Frames(2);
    EXPECT_NEAR(rb.position().x, 0.5f, 1e-5f);
    EXPECT_NEAR(o.transform().position().y, 1.0f, 1e-5f);
    // Covering (0.5, 1) in 0.02 s takes a speed of (25, 50) during the step; none of it may
    // remain, or the body would drift on.
    EXPECT_EQ(rb.velocity(), Vector2(0, 0));
}

TEST_F(RigidbodyTest, RotationWritesBackUnlessFrozen) {
    GameObject& o = MakeBox("Spinner", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic);
    rb.SetAngularDrag(0);
    rb.SetAngularVelocity(90);
    Frames(100);  // one second
    EXPECT_NEAR(o.transform().eulerAngles().z, 90.0f, 0.01f);

    rb.SetFreezeRotation(true);
    EXPECT_EQ(rb.angularVelocity(), 0.0f);
    // Set while frozen, this must not turn the box; another second at 90 degrees per second would
    // leave it at 180.
    rb.SetAngularVelocity(90);
    Frames(100);
    EXPECT_NEAR(o.transform().eulerAngles().z, 90.0f, 0.01f);
}

TEST_F(RigidbodyTest, TimeScaleWithScaledFixedStepTracesTheSamePathInGameTime) {
    struct Sample {
        double gameTime;
        float y;
    };
    // Each run on a fresh engine, so both fixed-step grids start with the jump.
    auto run = [&](float scale, std::vector<Sample>& out) -> double {
        engine.reset();
        EngineOptions options;
        options.seeded = true;
        engine = std::make_unique<Engine>(options);
        PrefsStore::InstallInMemory(*engine);
        Time::SetTimeScale(scale);
        // At scale 0.4 a step is 0.008 s of game time, which still takes 0.02 s of real time, as
        // in the normal run.
        Time::SetFixedDeltaTime(0.02f * scale);
        GameObject& o = MakeBox("Brick", {0, 0}, {0.9f, 0.9f}, false);
        Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);
        rb.AddForce({0, 19.4f}, ForceMode2D::Impulse);
        // The margin keeps rounding in the summed frame times from adding a frame past 1 s.
        while (engine->clock().time < 1.0 - 1e-6) {
            Frames(1);
            out.push_back({engine->clock().time, o.transform().position().y});
        }
        return engine->clock().unscaledTime;
    };
    std::vector<Sample> normal, slow;
    const double realNormal = run(1.0f, normal);
    const double realSlow = run(0.4f, slow);
    EXPECT_NEAR(realSlow / realNormal, 2.5, 0.01);

    // Compare where both runs have just stepped (multiples of 0.04 s). The finer step of the
    // slow run moves the path by at most the integrator's own error term, g·scale·t·|Δh|/2.
    int compared = 0;
    for (const Sample& s : normal) {
        // Steps of 0.02 and 0.008 first meet at 0.04. A sample at 0.12 gives k = 3 and is
        // compared; one at 0.02 gives 0.5 and is skipped.
        const double k = s.gameTime / 0.04;
        if (std::fabs(k - std::round(k)) > 1e-3) continue;
        auto it = std::find_if(slow.begin(), slow.end(), [&](const Sample& q) {
            return std::fabs(q.gameTime - s.gameTime) < 1e-4;
        });
        ASSERT_NE(it, slow.end());
        ++compared;
        // At 1 s this comes to 0.5 · 49.05 · 0.012, about 0.29.
        const float bound = 0.5f * 9.81f * 5 * static_cast<float>(s.gameTime) * (0.02f - 0.008f);
        EXPECT_NEAR(it->y, s.y, bound + 0.005f) << "at " << s.gameTime;
    }
    // One second holds 25 such times. Without this count the loop could pass by comparing nothing.
    EXPECT_GE(compared, 24);
}

}  // namespace
}  // namespace kolvant
