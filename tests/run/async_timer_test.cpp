/*
 * Drives AsyncTimer countdowns in fixed frames of 0.25 s and checks when they report progress and
 * when they tick. The fixture records each progress value and the frame number of each tick in two
 * lists that the tests compare with exact values. StartTimer runs the first step at once, later
 * frames add their share up to 1.0, and the tick follows one frame after that. Other tests stop,
 * pause, replace or destroy a running countdown, or start one from inside its own handlers, and
 * check that no stale countdown reports again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "run/async_timer.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// The using line makes WaitUntilNextTick callable from the tests.
class Countdown : public AsyncTimer {
public:
    Countdown() { tickInterval = 0.1f; }
    using AsyncTimer::WaitUntilNextTick;
};

class AsyncTimerTest : public testing::EngineTest {
protected:
    static constexpr float kStep = 0.25f;  // exact in binary, so frame counts are exact

    void SetUp() override {
        EngineTest::SetUp();
        timer = &GameObject::Create("timer").AddComponent<Countdown>();
        // Subscribed before any handler of a test, so a value is recorded even when a later
        // handler throws on it or restarts the timer.
        timer->OnProgressUpdate += [this](float p) { progress.push_back(p); };
        timer->OnTick += [this] { tickFrames.push_back(Time::frameCount()); };
        Frames(1, kStep);  // a frame has run, so deltaTime is kStep
    }
    void Step(int n = 1) { Frames(n, kStep); }

    Countdown* timer = nullptr;
    std::vector<float> progress;
    std::vector<int64_t> tickFrames;
};

TEST_F(AsyncTimerTest, ProgressRisesToExactlyOneThenTicksOneFrameLater) {
    timer->StartTimer(1.0f, false);
    ASSERT_EQ(progress, std::vector<float>{0.25f});  // first step ran inside StartTimer
    Step(3);
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_TRUE(tickFrames.empty());
    const int64_t lastReport = Time::frameCount();
    Step();
    // Asserted, because the next check reads element 0.
    ASSERT_EQ(tickFrames.size(), 1u);
    EXPECT_EQ(tickFrames[0], lastReport + 1);
    Step(4);
    EXPECT_EQ(progress.size(), 4u);
    EXPECT_EQ(tickFrames.size(), 1u);
}

// With no time to count, the tick comes before StartTimer returns. The extra frame in each round
// shows that it is not repeated.
TEST_F(AsyncTimerTest, NonPositiveDurationTicksInsideStartWithoutProgress) {
    for (float d : {0.0f, -2.0f}) {
        tickFrames.clear();
        timer->StartTimer(d, false);
        EXPECT_EQ(tickFrames.size(), 1u) << d;
        EXPECT_TRUE(progress.empty()) << d;
        Step();
        EXPECT_EQ(tickFrames.size(), 1u) << d;
    }
}

TEST_F(AsyncTimerTest, StopEndsWithoutTickAndIsHarmlessWhenIdle) {
    timer->StopTimer();  // never started
    timer->StopTimer();
    timer->StartTimer(1.0f, false);
    Step();
    timer->StopTimer();
    EXPECT_EQ(timer->cancellationTokenSource, nullptr);
    timer->StopTimer();
    // Eight frames are 2 s, well past the time that was left. The two reports are 0.25 from the
    // start and 0.5 from the single frame.
    Step(8);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_TRUE(tickFrames.empty());
}

TEST_F(AsyncTimerTest, SecondStartInTheSameFrameReplacesTheFirst) {
    timer->StartTimer(10.0f, false);
    timer->StartTimer(0.5f, false);
    // Drops the first steps that ran inside the two starts, 0.025 and 0.5. The next frame must
    // report 1.0 and the one after must tick, with nothing from the 10 s countdown between them.
    progress.clear();
    Step(4);
    EXPECT_EQ(progress, (std::vector<float>{1.0f}));  // only the 0.5 s countdown reports
    EXPECT_EQ(tickFrames.size(), 1u);
}

TEST_F(AsyncTimerTest, PauseKeepsElapsedAndResumeCountsTheRest) {
    timer->StartTimer(1.0f, false);
    Step();
    timer->PauseTimer();
    // A pause of 1.25 s is longer than the remaining 0.5 s, so a clock that kept running would
    // show.
    Step(5);
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f}));
    timer->ResumeTimer();
    // Two frames bring 0.75 and 1.0 but no tick yet, so ResumeTimer takes no step of its own,
    // unlike StartTimer.
    Step(2);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(tickFrames.empty());
    Step();
    EXPECT_EQ(tickFrames.size(), 1u);
}

TEST_F(AsyncTimerTest, GameTimeFollowsTheTimeScaleAndRealTimeDoesNot) {
    Time::SetTimeScale(0.0f);
    Step();  // the first step inside StartTimer uses this frame's (now zero) delta
    timer->StartTimer(0.5f, false);
    Step(20);
    EXPECT_TRUE(tickFrames.empty());
    EXPECT_EQ(progress.back(), 0.0f);

    Time::SetTimeScale(0.5f);
    progress.clear();
    Step(4);  // 0.125 s of game time per frame: 0.5 s takes four frames
    // Each frame adds 0.125 / 0.5 = 0.25, so the four frames end exactly at 1.0.
    EXPECT_EQ(progress.back(), 1.0f);
    Step();
    EXPECT_EQ(tickFrames.size(), 1u);

    // The start itself reports 0.5 and the next frame 1.0; at a scale of 0.5, game time would need
    // twice as many steps.
    timer->StartTimer(0.5f, true);  // 0.25 real seconds per frame, whatever the scale
    Step();
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(tickFrames.size(), 1u);
    Step();
    EXPECT_EQ(tickFrames.size(), 2u);
}

TEST_F(AsyncTimerTest, ThrowingHandlerEndsTheCountdownAndLeavesTheTimerUsable) {
    bool fail = true;
    // Lets the report of 0.25 through and throws at 0.5 in the first frame, so two values are
    // recorded and the countdown ends there.
    timer->OnProgressUpdate += [&fail](float p) {
        if (fail && p >= 0.5f) throw std::runtime_error("bad handler");
    };
    timer->StartTimer(1.0f, false);
    Step(6);
    EXPECT_TRUE(log.Contains("Unexpected error in AsyncTimer: bad handler"));
    EXPECT_EQ(log.Count("Unexpected error in AsyncTimer: bad handler"), 1u);
    EXPECT_TRUE(tickFrames.empty());
    EXPECT_EQ(progress.size(), 2u);

    // The handler stays subscribed and reads the flag by reference, so this switches it off for
    // the second countdown.
    fail = false;
    timer->StartTimer(0.5f, false);
    Step(3);
    EXPECT_EQ(tickFrames.size(), 1u);
}

TEST_F(AsyncTimerTest, TickHandlerMayChainTheNextCountdown) {
    int chained = 0;
    timer->OnTick += [&] {
        // Each countdown takes two frames after its start: one to reach 1.0 and one to tick. Three
        // of them need 6 frames, and the rest of the 12 would reveal a fourth.
        if (++chained < 3) timer->StartTimer(0.5f, false);
    };
    timer->StartTimer(0.5f, false);
    Step(12);
    EXPECT_EQ(chained, 3);
    EXPECT_EQ(tickFrames.size(), 3u);
}

TEST_F(AsyncTimerTest, ProgressHandlerMayRestartTheCountdown) {
    // The replaced countdown must leave the new one's count alone, in that frame and after.
    bool restarted = false;
    timer->OnProgressUpdate += [&](float p) {
        // Without the flag, each countdown would be replaced when it reached 0.5 and none would
        // finish.
        if (!restarted && p >= 0.5f) {
            restarted = true;
            timer->StartTimer(1.0f, false);
        }
    };
    timer->StartTimer(1.0f, false);
    // The first frame reports 0.5, then restarts, and the new countdown reports 0.25 within the
    // same frame. Three more frames give 0.5, 0.75 and 1.0.
    Step(4);
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_TRUE(tickFrames.empty());
    Step(3);
    EXPECT_EQ(tickFrames.size(), 1u);
    EXPECT_EQ(progress.size(), 6u);
}

TEST_F(AsyncTimerTest, SurvivesDeactivationButNotDestruction) {
    timer->StartTimer(1.0f, false);
    // The countdown goes on although the object is inactive: three frames reach 1.0 and the fourth
    // ticks.
    timer->gameObject().SetActive(false);
    Step(4);
    EXPECT_EQ(tickFrames.size(), 1u);

    timer->gameObject().SetActive(true);
    timer->StartTimer(1.0f, false);
    Object::Destroy(timer->gameObject());
    // The pointer would dangle once the object is destroyed.
    timer = nullptr;
    Step(8);  // the countdown must not touch the freed timer
    EXPECT_EQ(tickFrames.size(), 1u);
}

TEST_F(AsyncTimerTest, WaitUntilNextTickWaitsTheIntervalOrTheToken) {
    struct Waiter : Behaviour {
        int done = 0;
        Routine Wait(Countdown& t, CancellationToken token) {
            co_await t.WaitUntilNextTick(token);
            ++done;
        }
    };
    auto& waiter = timer->gameObject().AddComponent<Waiter>();
    timer->tickInterval = 0.5f;
    // The empty token is never cancelled, so only the 0.5 s interval can end this wait.
    waiter.StartCoroutine(waiter.Wait(*timer, {}));
    Step();
    EXPECT_EQ(waiter.done, 0);
    Step(2);
    EXPECT_EQ(waiter.done, 1);

    CancellationTokenSource source;
    // Far longer than the test runs, so the second wait can end only through the cancellation.
    timer->tickInterval = 100.0f;
    waiter.StartCoroutine(waiter.Wait(*timer, source.Token()));
    Step(2);
    source.Cancel();
    Step(2);
    // A cancelled wait returns normally to the coroutine, so the line after co_await still runs.
    EXPECT_EQ(waiter.done, 2);
}

}  // namespace
}  // namespace kolvant
