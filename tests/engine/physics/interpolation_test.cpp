// Interpolated drawing: inside a draw scope a body shows the blend of its last two step poses,
// a pose set by code shows at once, and leaving the scope hands gameplay its exact pose back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/draw_poses.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "physics_test_util.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

using testing::AddBody;
using testing::MakeBox;

class InterpolationTest : public testing::EngineTest {
protected:
    Rigidbody2D& Thrown(Vector2 at = {0, 0}) {
        GameObject& o = MakeBox("Brick", at, {1, 1}, false);
        Rigidbody2D& rb = AddBody(o, RigidbodyType2D::Dynamic, 5);
        rb.interpolation = RigidbodyInterpolation2D::Interpolate;
        rb.SetVelocity({3.5f, 19.4f});
        return rb;
    }
    /// A new engine, so each case starts at the same point of the step.
    void Fresh() {
        TearDown();
        SetUp();
    }
    Vector3 Drawn(const Transform& t) {
        Engine::DrawScope drawing(*engine);
        return t.position();
    }
};

// Frame times that fall on, between and across steps: every frame in flight draws somewhere
// new, always on the segment between the last two step poses, by the fraction left over.
TEST_F(InterpolationTest, EveryFrameDrawsTheBlendOfTheLastTwoStepsAtAnyFrameRate) {
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 100, 1.0f / 144}) {
        SCOPED_TRACE(dt);
        Fresh();
        Rigidbody2D& rb = Thrown();
        Transform& t = rb.transform();
        // From the frame of the first step on, the body is in flight (drawn a step behind).
        while (engine->clock().fixedTime <= 0) Frames(1, dt);
        Vector3 last = Drawn(t);
        bool known = false;  // the pose before the last step, when a frame took exactly one
        Vector3 before{0, 0, 0};
        for (int i = 0; i < 40; ++i) {
            const Vector3 from = t.position();
            const double fixedBefore = engine->clock().fixedTime;
            Frames(1, dt);
            const long steps = std::lround((engine->clock().fixedTime - fixedBefore) / 0.02);
            if (steps == 1) before = from;
            if (steps >= 1) known = steps == 1;
            const Vector3 now = Drawn(t);
            EXPECT_NE(now, last) << "frame " << i;
            if (known) {
                const float f = engine->clock().fixedStepFraction();
                EXPECT_NEAR(now.x, before.x + (t.position().x - before.x) * f, 1e-4f)
                    << "frame " << i;
                EXPECT_NEAR(now.y, before.y + (t.position().y - before.y) * f, 1e-4f)
                    << "frame " << i;
            }
            last = now;
        }
    }
}

TEST_F(InterpolationTest, LeavingTheDrawScopeRestoresThePoseGameplaySeesBitForBit) {
    Rigidbody2D& rb = Thrown({0.3f, -2.4f});
    rb.SetFreezeRotation(false);
    rb.SetAngularVelocity(200);
    GameObject& child = GameObject::Create("Sprite", &rb.transform());
    child.transform().SetLocalPosition({0.1f, 0.2f, 0});
    Frames(3, 0.007f);
    const Vector3 position = rb.transform().position();
    const Quaternion rotation = rb.transform().rotation();
    const Vector3 local = rb.transform().localPosition();
    const Quaternion localRotation = rb.transform().localRotation();
    const Vector3 childPosition = child.transform().position();
    {
        Engine::DrawScope drawing(*engine);
        EXPECT_NE(rb.transform().position(), position);
        EXPECT_NE(rb.transform().rotation(), rotation);
        // What hangs below the body is drawn with it.
        EXPECT_NE(child.transform().position(), childPosition);
    }
    EXPECT_EQ(rb.transform().position(), position);
    EXPECT_EQ(rb.transform().rotation(), rotation);
    EXPECT_EQ(rb.transform().localPosition(), local);
    EXPECT_EQ(rb.transform().localRotation(), localRotation);
    EXPECT_EQ(child.transform().position(), childPosition);
    EXPECT_EQ(rb.position().x, position.x);
}

// Drawing every frame (at any rate) leaves the simulation exactly where never drawing does.
TEST_F(InterpolationTest, DrawingNeverChangesWhatIsSimulated) {
    auto run = [&](bool draw) {
        Fresh();
        std::vector<float> trace;
        Rigidbody2D& rb = Thrown();
        GameObject& floor = MakeBox("Floor", {0, -3}, {20, 1}, false);
        AddBody(floor, RigidbodyType2D::Static);
        for (int i = 0; i < 300; ++i) {
            if (i == 120) rb.transform().SetPosition({1, 5, 0});
            Frames(1, 1.0f / 144);
            if (draw) Drawn(rb.transform());
            trace.push_back(rb.transform().position().x);
            trace.push_back(rb.transform().position().y);
            trace.push_back(rb.velocity().y);
        }
        return trace;
    };
    const std::vector<float> drawn = run(true);
    const std::vector<float> plain = run(false);
    ASSERT_EQ(drawn.size(), plain.size());
    for (size_t i = 0; i < drawn.size(); ++i) ASSERT_EQ(drawn[i], plain[i]) << i;
}

// Put somewhere by code (a reset, a revive, a row laid out), the body shows there in the very
// frame and never slides from where it was.
TEST_F(InterpolationTest, APoseSetByCodeShowsAtOnceAndNeverSlides) {
    Rigidbody2D& rb = Thrown();
    Transform& t = rb.transform();
    Frames(7, 1.0f / 144);
    const Vector3 target(4, 30, 0);
    t.SetPosition(target);
    EXPECT_EQ(Drawn(t), target);
    // Still flying, it moves on from there: never drawn anywhere on the way from the old place.
    for (int i = 0; i < 6; ++i) {
        Frames(1, 1.0f / 144);
        const Vector3 drawn = Drawn(t);
        EXPECT_LT(std::fabs(drawn.x - target.x), 0.2f) << "frame " << i;
        EXPECT_LT(std::fabs(drawn.y - target.y), 1.0f) << "frame " << i;
    }
    // A body that is not interpolated always draws where it is.
    rb.interpolation = RigidbodyInterpolation2D::None;
    Frames(3, 1.0f / 144);
    EXPECT_EQ(Drawn(t), t.position());
}

// In slow motion the step shrinks with the time scale and the blend follows it.
TEST_F(InterpolationTest, SlowMotionDrawsEveryFrameToo) {
    Rigidbody2D& rb = Thrown();
    Frames(2, 0.01f);
    Time::SetTimeScale(0.4f);
    Time::SetFixedDeltaTime(0.02f * 0.4f);
    Vector3 last = Drawn(rb.transform());
    for (int i = 0; i < 60; ++i) {
        Frames(1, 1.0f / 144);
        const Vector3 now = Drawn(rb.transform());
        EXPECT_GT(now.y, last.y) << "frame " << i;
        last = now;
    }
}

TEST_F(InterpolationTest, ShownPosesLastOneFrameAndComeOffAfterDrawing) {
    GameObject& view = GameObject::Create("View");
    GameObject& wall = GameObject::Create("Wall", &view.transform());
    wall.transform().SetLocalPosition({0, -12, 0});
    DrawPoses::Get().Show(view.transform(), {0, 0.5f, 0});
    {
        Engine::DrawScope drawing(*engine);
        EXPECT_EQ(view.transform().position(), Vector3(0, 0.5f, 0));
        EXPECT_EQ(wall.transform().position(), Vector3(0, -11.5f, 0));
    }
    EXPECT_EQ(view.transform().position(), Vector3(0, 0, 0));
    Frames(1);
    Engine::DrawScope drawing(*engine);
    EXPECT_EQ(view.transform().position(), Vector3(0, 0, 0)) << "asked for one frame only";
}

}  // namespace
}  // namespace kolvant
