// Frame pacing on a clock the test moves: the cap is held by sleeping to each deadline, vsync
// leaves the pace to the display, and time spent hidden is never handed to the game.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_pacer.h"

namespace kolvant {
namespace {

struct FakeTime {
    double now = 100.0;
    double oversleep = 0.001;  // a coarse sleep ends a scheduler tick late
    std::vector<double> sleeps;
    FramePacer Pacer() {
        return FramePacer([this] { return now; },
                          [this](double s) {
                              sleeps.push_back(s);
                              now += s > 0 ? s + oversleep : 0.00001;
                          });
    }
};

TEST(FramePacerTest, WithoutVsyncEachFrameEndsOnItsDeadline) {
    FakeTime time;
    FramePacer pacer = time.Pacer();
    pacer.vsync = false;
    const double start = time.now;
    for (int frame = 0; frame < 50; ++frame) {
        const float dt = pacer.BeginFrame(100, false);
        if (frame > 0) {
            EXPECT_NEAR(dt, 0.01, 2e-5) << frame;
        }
        time.now += frame % 7 == 0 ? 0.008 : 0.003;  // the frame's own work
        pacer.EndFrame(100, false);
        // Neither early nor a tick late: the coarse sleep stops short and the rest is spun.
        EXPECT_GE(time.now, start + 0.01 * (frame + 1)) << frame;
        EXPECT_LT(time.now, start + 0.01 * (frame + 1) + 5e-5) << frame;
    }
}

TEST(FramePacerTest, ALoopThatFellBehindStartsAfreshRatherThanRushing) {
    FakeTime time;
    FramePacer pacer = time.Pacer();
    pacer.vsync = false;
    pacer.BeginFrame(100, false);
    pacer.EndFrame(100, false);
    pacer.BeginFrame(100, false);
    time.now += 0.2;  // a hitch of twenty frames
    pacer.EndFrame(100, false);
    const double after = time.now;
    EXPECT_NEAR(pacer.BeginFrame(100, false), 0.2, 1e-3);
    time.now += 0.002;
    pacer.EndFrame(100, false);
    EXPECT_GE(time.now, after + 0.01 - 1e-9) << "the next frame still takes its full period";
}

TEST(FramePacerTest, WithVsyncTheDisplayKeepsThePace) {
    FakeTime time;
    FramePacer pacer = time.Pacer();
    pacer.BeginFrame(100, false);
    time.now += 0.002;
    pacer.EndFrame(100, false);
    time.now += 1.0 / 144 - 0.002;  // the swap waited for a 144 Hz refresh
    EXPECT_NEAR(pacer.BeginFrame(100, false), 1.0 / 144, 1e-4);
    EXPECT_TRUE(time.sleeps.empty());
}

TEST(FramePacerTest, TimeSpentHiddenIsNotTheGames) {
    FakeTime time;
    FramePacer pacer = time.Pacer();
    pacer.BeginFrame(100, false);
    pacer.EndFrame(100, false);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(pacer.BeginFrame(100, true), 0.0f);
        time.now += 1.0;  // minimised for a long while
        pacer.EndFrame(100, true);
    }
    ASSERT_FALSE(time.sleeps.empty());
    EXPECT_NEAR(time.sleeps.back(), 0.01, 1e-9) << "hidden, it idles a frame at a time";
    time.now += 0.004;
    EXPECT_LT(pacer.BeginFrame(100, false), 0.05f)
        << "the first frame back is one frame, not the time away";
}

}  // namespace
}  // namespace kolvant
