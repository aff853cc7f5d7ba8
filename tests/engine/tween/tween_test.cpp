// Tween timing: sequences, loops, kills, real time and eases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_base.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Steps the engine a set number of frames and reads the animated value in between. The expected
// values fit frames of 0.01 s, so 50 frames take a one-second tween halfway. Tweens run either on
// plain floats, through getter and setter lambdas, or on the transforms of fresh game objects.
// Callbacks write to locals captured by reference, which are checked after the frames that should
// trigger them. Frame counts add up within a test, so changing one Frames call shifts the checks
// after it.
class TweenTest : public testing::EngineTest {
protected:
    Transform& NewTransform() { return GameObject::Create("t").transform(); }
};

TEST_F(TweenTest, ValueReachesItsEndExactlyWithTheDefaultEase) {
    float v = 0;
    bool done = false;
    Tweens::To(
        nullptr, [&] { return v; }, [&](const float& x) { v = x; }, 10.0f, 1.0f)
        .OnComplete([&] { done = true; });
    Frames(50);
    // No ease was set, so this also pins OutQuad as the default: 1 - (1 - 0.5)^2 = 0.75 of the way
    // to 10.
    EXPECT_NEAR(v, 10.0f * Evaluate(Ease::OutQuad, 0.5f), 1e-4);
    EXPECT_NEAR(v, 7.5f, 1e-4);
    EXPECT_FALSE(done);
    Frames(50);
    EXPECT_FLOAT_EQ(v, 10.0f);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, EasesAreExactAtTheirEnds) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InBack,
                   Ease::OutBack, Ease::InExpo, Ease::OutExpo, Ease::InOutSine}) {
        // Exact equality matters here: the plain out-expo formula 1 - 2^(-10t) gives only about
        // 0.999 at t = 1, and a tween would stop short of its end value.
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "out-back overshoots";
}

TEST_F(TweenTest, SequenceAppendRunsAfterAndJoinRunsAlongside) {
    Transform& a = NewTransform();
    Transform& b = NewTransform();
    Transform& c = NewTransform();
    std::vector<std::string> order;
    Sequence s = Tweens::NewSequence();
    // Join starts b together with a, so the pair fills 0 to 0.5 s and c fills 0.5 to 1 s. Joined
    // time is not added, which makes the duration 1.0 and not 1.5.
    s.Append(DOLocalMoveX(a, 1, 0.5f).SetEase(Ease::Linear))
        .Join(DOLocalMoveX(b, 1, 0.5f).SetEase(Ease::Linear))
        .Append(DOLocalMoveX(c, 1, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { order.push_back("callback"); });
    s.OnComplete([&] { order.push_back("complete"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);

    Frames(25);
    EXPECT_NEAR(a.localPosition().x, 0.5f, 1e-4);
    EXPECT_NEAR(b.localPosition().x, 0.5f, 1e-4);
    EXPECT_EQ(c.localPosition().x, 0.0f);
    Frames(50);
    EXPECT_FLOAT_EQ(a.localPosition().x, 1.0f);
    EXPECT_NEAR(c.localPosition().x, 0.5f, 1e-4);
    EXPECT_TRUE(order.empty());
    Frames(25);
    EXPECT_FLOAT_EQ(c.localPosition().x, 1.0f);
    // Both fall at the very end of the timeline, where the appended callback must come before the
    // sequence's own completion.
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "complete"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, LoopsRestartOrYoyoAndCountEveryCycle) {
    Transform& r = NewTransform();
    Transform& y = NewTransform();
    int completes = 0;
    DOLocalMoveX(r, 1, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart);
    DOLocalMoveX(y, 1, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        ++completes;
    });
    // 0.75 s is halfway through the second cycle, where Restart and Yoyo both give 0.5. The check
    // at 0.95 s tells them apart: 0.9 going up against 0.1 coming back.
    Frames(75);
    EXPECT_NEAR(r.localPosition().x, 0.5f, 1e-4);
    EXPECT_NEAR(y.localPosition().x, 0.5f, 1e-4);
    Frames(20);
    EXPECT_NEAR(r.localPosition().x, 0.9f, 1e-4);
    EXPECT_NEAR(y.localPosition().x, 0.1f, 1e-4);
    Frames(5);
    EXPECT_FLOAT_EQ(r.localPosition().x, 1.0f);
    // An even number of yoyo cycles ends where it began. OnComplete belongs to the whole run, so
    // two cycles still count one completion.
    EXPECT_FLOAT_EQ(y.localPosition().x, 0.0f);
    EXPECT_EQ(completes, 1);

    Transform& forever = NewTransform();
    TweenHandle h = DOLocalMoveX(forever, 1, 0.1f).SetLoops(-1, LoopType::Yoyo);
    Frames(1000);
    EXPECT_TRUE(h.IsPlaying());
}

TEST_F(TweenTest, RepeatingSequencesPlayEveryLoopFromTheSameStart) {
    // 50 -> 70 -> 50, over and over: the second tween must not hold the value at its own
    // start while the first one plays.
    float v = 50;
    auto to = [&v](float end) {
        return Tweens::To(
                   nullptr, [&v] { return v; }, [&v](const float& x) { v = x; }, end, 0.5f)
            .SetEase(Ease::Linear);
    };
    Sequence s = Tweens::NewSequence();
    // The second tween leads from 70, where the first leaves v, back to 50. Samples every 0.25 s
    // therefore read 60, 70, 60, 50.
    s.Append(to(70)).Append(to(50));
    s.SetLoops(-1, LoopType::Restart);
    std::vector<float> samples;
    for (int i = 0; i < 4; ++i) {
        Frames(25);
        samples.push_back(v);
    }
    EXPECT_NEAR(samples[0], 60, 0.5);
    EXPECT_NEAR(samples[1], 70, 0.5);
    EXPECT_NEAR(samples[2], 60, 0.5);
    EXPECT_NEAR(samples[3], 50, 0.5);
    Frames(25);
    EXPECT_NEAR(v, 60, 0.5) << "the second loop starts where the first did";

    float y = 0;
    Sequence yoyo = Tweens::NewSequence();
    yoyo.Append(Tweens::To(
                    nullptr, [&y] { return y; }, [&y](const float& x) { y = x; }, 10.0f, 0.5f)
                    .SetEase(Ease::Linear));
    // The checks at 0.75 s and 1.25 s both read 5, once falling and once rising. An odd number of
    // loops ends at 10, not back at 0.
    yoyo.SetLoops(3, LoopType::Yoyo);
    Frames(75);
    EXPECT_NEAR(y, 5, 0.1) << "halfway back";
    Frames(50);
    EXPECT_NEAR(y, 5, 0.1) << "forwards again on the third loop";
    Frames(30);
    EXPECT_FLOAT_EQ(y, 10);
}

TEST_F(TweenTest, KillCompletingJumpsToTheEndWhileKillInPlaceStaysPut) {
    Transform& a = NewTransform();
    Transform& b = NewTransform();
    int aDone = 0, bDone = 0;
    TweenHandle ha = DOLocalMoveX(a, 4, 1).SetEase(Ease::Linear).OnComplete([&] { ++aDone; });
    TweenHandle hb = DOLocalMoveX(b, 4, 1).SetEase(Ease::Linear).OnComplete([&] { ++bDone; });
    Frames(25);
    // After 0.25 s both stand at 1. The completing kill moves a on to 4 and fires its OnComplete;
    // the other leaves b at 1 and its OnComplete silent.
    ha.Kill(true);
    hb.Kill(false);
    Frames(10);
    EXPECT_FLOAT_EQ(a.localPosition().x, 4.0f);
    EXPECT_NEAR(b.localPosition().x, 1.0f, 1e-4);
    EXPECT_EQ(aDone, 1);
    EXPECT_EQ(bDone, 0);

    Transform& c = NewTransform();
    DOLocalMoveX(c, 2, 1);
    DOScale(c, 3, 1);
    // No frame has run since these two tweens were made, so a scale of 3 can come only from the
    // completing kill.
    EXPECT_EQ(Tweens::Kill(&c, true), 2);
    EXPECT_FLOAT_EQ(c.localScale().x, 3.0f);
    EXPECT_FALSE(Tweens::IsTweening(&c));
}

TEST_F(TweenTest, RealTimeTweensRunWhileTimeIsStopped) {
    Time::SetTimeScale(0);
    float scaled = 0, unscaled = 0;
    Tweens::To(
        nullptr, [&] { return scaled; }, [&](const float& v) { scaled = v; }, 1.0f, 0.5f);
    Tweens::To(
        nullptr, [&] { return unscaled; }, [&](const float& v) { unscaled = v; }, 1.0f, 0.5f)
        .SetUpdate(true);
    Frames(50);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_EQ(unscaled, 1.0f);
}

TEST_F(TweenTest, DestroyedTargetsKillTheirTweensAndZeroDurationCompletesAtOnce) {
    GameObject& o = GameObject::Create("o");
    int updates = 0;
    TweenHandle h = DOLocalMoveX(o.transform(), 5, 1).OnUpdate([&] { ++updates; });
    Frames(2);
    // Two updates have run by now; the third comes in the frame that ends with the object's
    // removal.
    Object::Destroy(o);
    Frames(3);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(updates, 3) << "the object lives until the end of the frame it was destroyed in";

    Transform& t = NewTransform();
    bool done = false;
    // With a zero or negative duration there is no time to interpolate over, so the end value must
    // be there by the next frame.
    DOScale(t, 2, 0).OnComplete([&] { done = true; });
    DOLocalMoveX(t, 7, -1);
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(t.localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(t.localPosition().x, 7.0f);
}

TEST_F(TweenTest, RotationsTakeTheShortWayRoundToTheirEnd) {
    struct Case {
        float from, to, midway;
    };
    // Linear ease: halfway through, the angle sits midway along the shorter arc.
    const Case cases[] = {{350, 10, 0}, {10, 350, 0}, {0, 90, 45}, {90, -90, 0}};
    // From 90 to -90 both arcs are 180 degrees long; the expected midway of 0 pins the one that
    // passes through 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        Transform& parent = NewTransform();
        parent.SetLocalEulerAngles({0, 0, 20});
        Transform& t = GameObject::Create("child", &parent).transform();
        t.SetLocalEulerAngles({0, 0, c.from});
        DOLocalRotate(t, {0, 0, c.to}, 1).SetEase(Ease::Linear);
        Frames(50);
        // remainder folds the difference into -180 to 180, so 359.999 counts as 0.001 away from 0
        // and not as nearly a full turn.
        EXPECT_NEAR(std::remainder(t.localEulerAngles().z - c.midway, 360.0f), 0.0f, 1e-2);
        Frames(50);
        EXPECT_NEAR(std::remainder(t.localEulerAngles().z - c.to, 360.0f), 0.0f, 1e-3);

        // The world form measures from the world angle, parent included.
        DORotate(t, {0, 0, c.to + 20}, 1).SetEase(Ease::Linear);
        // The parent's 20 degrees mean the child already has this world angle. Taking the target
        // for a local angle would end 20 degrees off.
        Frames(100);
        EXPECT_NEAR(std::remainder(t.eulerAngles().z - (c.to + 20), 360.0f), 0.0f, 1e-3);
    }
}

TEST_F(TweenTest, FinishedTweensHandTheirStorageToTheNext) {
    Transform& t = NewTransform();
    const void* first = nullptr;
    {
        // The inner scope ends h before the next tween is made, so this handle no longer refers to
        // the first one. The saved address is only compared, never dereferenced.
        TweenHandle h = DOLocalMove(t, {1, 0, 0}, 0.05f);
        first = h.get().get();
    }
    Frames(10);  // done and dropped by the system
    TweenHandle next = DOLocalMove(t, {2, 0, 0}, 0.05f);
    EXPECT_EQ(next.get().get(), first);
    Frames(10);
    EXPECT_FLOAT_EQ(t.localPosition().x, 2.0f);

    // Blocks of any size round trip, the large ones through the heap.
    for (std::size_t bytes : {std::size_t{1}, std::size_t{200}, std::size_t{5000}}) {
        void* b = AllocateBlock(bytes);
        std::memset(b, 0xAB, bytes);
        FreeBlock(b, bytes);
    }
}

TEST_F(TweenTest, DelayAndElapsedFractionInsideOnUpdate) {
    Transform& t = NewTransform();
    std::vector<float> seen;
    // Declared ahead of the tween because the lambda reads h by reference; it is assigned before
    // the first frame can run an update.
    TweenHandle h;
    h = DOLocalMoveY(t, 1, 0.1f).SetDelay(0.05f).SetEase(Ease::Linear).OnUpdate([&] {
        seen.push_back(h.ElapsedPercentage());
    });
    Frames(4);
    EXPECT_TRUE(seen.empty()) << "still in its delay";
    // At 0.10 s, 0.05 s of it was delay. The fraction leaves the delay out: 0.05 / 0.1 = 0.5, not
    // 0.10 / 0.15.
    Frames(6);
    EXPECT_NEAR(h.ElapsedPercentage(), 0.5f, 1e-3);
    EXPECT_NEAR(t.localPosition().y, 0.5f, 1e-3);
    Frames(5);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST_F(TweenTest, ShakeReturnsToRestAndDelayedCallFiresOnce) {
    Transform& t = NewTransform();
    t.SetLocalPosition({1, 1, 0});
    bool moved = false;
    // The shake ends back at rest, so movement has to be noted during the updates; a look
    // afterwards would find none.
    DOShakePosition(t, 0.5f, {0.5f, 0.5f, 0}, 20, 90, true).OnUpdate([&] {
        moved |= t.localPosition() != Vector3(1, 1, 0);
    });
    int calls = 0;
    Tweens::DelayedCall(0.3f, [&] { ++calls; });
    Frames(60);
    EXPECT_TRUE(moved);
    EXPECT_EQ(t.localPosition(), Vector3(1, 1, 0));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kolvant
