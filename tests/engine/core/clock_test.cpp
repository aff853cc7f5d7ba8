// The frame clock, fixed steps, routines under time scales, events, random and the log.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/application.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Steps an engine by hand in frames of 10 ms and checks what depends on its clock: game and real
// time, fixed steps, and routines that wait. Other tests cover event handlers changed during a
// raise, seeded random numbers, captured log lines and systems added in mid-frame. Small
// behaviours and coroutines count or log their progress, so that a test can compare it with the
// number of frames stepped. Time runs on from one check to the next within a test, and a fresh
// SetUp starts it again.
class ClockTest : public testing::EngineTest {};

struct FixedCounter : Behaviour {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

TEST_F(ClockTest, TimeScaleScalesDeltaAndTheNumberOfFixedSteps) {
    auto& counter = GameObject::Create("c").AddComponent<FixedCounter>();
    Frames(100);  // one second
    // One second of game time in fixed steps of 0.02 s gives 50.
    EXPECT_EQ(counter.steps, 50);
    EXPECT_NEAR(Time::time(), 1.0, 1e-4);

    counter.steps = 0;
    Time::SetTimeScale(0.4f);
    Frames(100);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.004f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.01f);
    // A real second at scale 0.4 is 0.4 s of game time, and 0.4 / 0.02 = 20.
    EXPECT_EQ(counter.steps, 20);

    // The shield's rule: fixed step follows the scale, so steps per real second stay 50.
    counter.steps = 0;
    // The step becomes 0.008 s, and 0.4 s of game time again holds 50 of them.
    Time::SetFixedDeltaTime(0.4f * 0.02f);
    Frames(100);
    EXPECT_EQ(counter.steps, 50);

    counter.steps = 0;
    Time::SetTimeScale(0);
    Frames(100);
    EXPECT_EQ(counter.steps, 0);
    // Four runs of 100 frames have passed, and unscaled time counts the one at scale 0 as well.
    EXPECT_NEAR(Time::unscaledTime(), 4.0, 1e-3);
}

TEST_F(ClockTest, LongFramesAreCappedInGameTimeOnly) {
    // A single frame of two seconds: game time moves on by a third of a second, while unscaled
    // time takes the whole of it.
    engine->Step(2.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_EQ(Time::frameCount(), 1);
}

struct Runner : Behaviour {
    std::vector<std::string> log;
    RoutineHandle handle;
    // The body runs up to its co_await as soon as it is started, so "begin" is logged before any
    // frame and "end" once the wait is over.
    Routine Timed(bool realTime) {
        log.push_back("begin");
        if (realTime)
            co_await WaitForSecondsRealtime(1.0f);
        else
            co_await WaitForSeconds(1.0f);
        log.push_back("end");
    }
};

TEST_F(ClockTest, RoutinesWaitGameOrRealTimeAndTheFirstStepIsSynchronous) {
    struct Case {
        bool realTime;
        float scale;
        int framesUntilEnd;  // frames of 10 ms
    };
    // A game-time wait of 1 s at scale 0.4 gains 4 ms a frame and needs 250 frames. A real-time
    // wait needs 100 at any scale, even 0.
    for (Case c :
         {Case{false, 1, 100}, Case{false, 0.4f, 250}, Case{true, 0.4f, 100}, Case{true, 0, 100}}) {
        SCOPED_TRACE(::testing::Message() << "real " << c.realTime << " scale " << c.scale);
        // Each case gets a new engine, so neither the time scale nor the "r" object of the case
        // before carries over.
        TearDown();
        SetUp();
        Time::SetTimeScale(c.scale);
        auto& r = GameObject::Create("r").AddComponent<Runner>();
        r.handle = r.StartCoroutine(r.Timed(c.realTime));
        EXPECT_EQ(r.log, std::vector<std::string>{"begin"});
        // Stops one frame short, then steps two, which leaves a frame for rounding in the summed
        // time: at scale 0.4 that is 0.996 s, then 1.004 s.
        Frames(c.framesUntilEnd - 1);
        EXPECT_EQ(r.log.size(), 1u);
        Frames(2);
        EXPECT_EQ(r.log.size(), 2u);
        EXPECT_FALSE(r.handle.IsRunning());
    }
    // Game time at scale 0 never ends.
    Time::SetTimeScale(0);
    auto& r = GameObject::Create("r").AddComponent<Runner>();
    r.handle = r.StartCoroutine(r.Timed(false));
    Frames(1000);
    EXPECT_TRUE(r.handle.IsRunning());
}

TEST_F(ClockTest, DeactivationStopsRoutinesButDisablingTheBehaviourDoesNot) {
    auto& r = GameObject::Create("r").AddComponent<Runner>();
    r.handle = r.StartCoroutine(r.Timed(false));
    r.SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(r.handle.IsRunning());
    r.gameObject().SetActive(false);
    EXPECT_FALSE(r.handle.IsRunning());
    // Two seconds is twice the wait, so a routine that had merely been held up would have logged
    // "end" by now.
    Frames(200);
    EXPECT_EQ(r.log.size(), 1u);
    EXPECT_FALSE(r.StartCoroutine(r.Timed(false))) << "inactive objects start no routines";
}

// Counts before it waits, so the first count falls in the starting call and each later one in a
// frame. The pointer is kept across frames, and what it points to must outlive the routine.
Routine Ticks(int* count, int n) {
    for (int i = 0; i < n; ++i) {
        ++*count;
        co_await NextFrame();
    }
}

Routine Outer(int* count, std::vector<int>* order) {
    order->push_back(0);
    co_await Ticks(count, 3);
    order->push_back(*count);
    co_await WaitUntil([count] { return *count >= 10; });
    order->push_back(100);
}

TEST_F(ClockTest, RoutinesAwaitOtherRoutinesConditionsAndCancellation) {
    int count = 0;
    std::vector<int> order;
    RoutineHandle h = engine->StartRoutine(Outer(&count, &order));
    // Starting Outer runs it into Ticks and up to the first wait there, all before a frame is
    // stepped.
    EXPECT_EQ(count, 1);
    Frames(5);
    // Ticks is over after three frames and Outer notes the count of 3. It then stays at its
    // condition, as nothing raises the count to 10.
    EXPECT_EQ(order, (std::vector<int>{0, 3}));
    count = 10;
    Frames(1);
    EXPECT_EQ(order.back(), 100);
    EXPECT_FALSE(h.IsRunning());

    CancellationTokenSource source;
    int ticks = 0;
    RoutineHandle cancelled = engine->StartRoutine(Ticks(&ticks, 100), source.Token());
    Frames(2);
    source.Cancel();
    Frames(5);
    // One tick at the start and one in each of the two frames make 3; the five frames after Cancel
    // add none.
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(cancelled.IsRunning());
}

Routine Throws() {
    // Waiting first makes the exception rise while the engine steps the routine, not inside the
    // StartRoutine call.
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(ClockTest, AThrowingRoutineIsLoggedAndEnds) {
    RoutineHandle h = engine->StartRoutine(Throws());
    Frames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains("Unhandled exception in routine: boom"));
}

TEST_F(ClockTest, EventHandlersMayRemoveThemselvesAndAddOthersWhileRaised) {
    Event<int> e;
    std::vector<std::string> calls;
    EventHandle self = 0, victim = 0;
    // The handler goes on using its captures after it has removed itself, so the event has to keep
    // the callable alive until the call returns.
    self = e.Add([&](int v) {
        calls.push_back("self" + std::to_string(v));
        e.Remove(self);
        e.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    e.Add([&](int v) {
        calls.push_back("second" + std::to_string(v));
        // Runs again in the second raise, when the victim is long gone, so removing a stale handle
        // must do nothing.
        e.Remove(victim);
    });
    victim = e.Add([&](int v) { calls.push_back("victim" + std::to_string(v)); });
    int owner = 0;
    e.Add([&](int) { calls.push_back("owned"); }, &owner);

    e.Invoke(1);
    e.RemoveAll(&owner);
    e.Invoke(2);
    // In the first raise "late" is added too late to be called and "victim" is removed before its
    // turn. RemoveAll then drops "owned" by its owner's address, which leaves "second" and "late"
    // for the second raise.
    EXPECT_EQ(calls, (std::vector<std::string>{"self1", "second1", "owned", "second2", "late2"}));
    EXPECT_EQ(e.HandlerCount(), 2u);
}

TEST_F(ClockTest, SeededRandomReplaysAndKeepsItsRanges) {
    auto draw = [](uint32_t seed) {
        RandomGenerator g(seed);
        std::vector<int> v;
        for (int i = 0; i < 32; ++i) v.push_back(g.Next(0, 1000));
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));

    Random::InitState(42);
    bool sawMin = false, sawMaxMinusOne = false;
    // Whole numbers leave out the upper bound, so 3 to 7 yields 3, 4, 5 or 6. With 20000 draws,
    // missing either end is practically impossible.
    for (int i = 0; i < 20000; ++i) {
        int v = Random::Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        sawMin |= v == 3;
        sawMaxMinusOne |= v == 6;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    RandomGenerator g(1);
    EXPECT_EQ(g.Next(4, 2), 4);
}

TEST_F(ClockTest, LogCaptureRecordsLevelsAndFormattedText) {
    Log::Info("Not enough {0} in {1}.", 3, "pool");
    Log::Warning("w");
    Log::Error("Unexpected error in AsyncTimer: {0}", "bad");
    EXPECT_EQ(log.Lines(), (std::vector<LogCapture::Line>{
                               {LogLevel::Info, "Not enough 3 in pool."},
                               {LogLevel::Warning, "w"},
                               {LogLevel::Error, "Unexpected error in AsyncTimer: bad"}}));
}

TEST_F(ClockTest, TheWallClockFollowsTheEngine) {
    double start = Application::UnixTime();
    EXPECT_DOUBLE_EQ(start, 1'700'000'000.0);
    Frames(150);
    EXPECT_NEAR(Application::UnixTime() - start, 1.5, 1e-6);
    Application::Quit();
    EXPECT_TRUE(Application::isQuitRequested());
}

}  // namespace
}  // namespace kolvant

namespace kolvant {
namespace {

// A system that adds another while the engine walks its systems (a store opened on first use
// from a frame callback): the walk must survive the list growing.
struct Spawner : EngineSystem {
    static constexpr SystemOrder kOrder{FramePhase::Input, 0};
    int added = 0;
    void BeginFrame() override {
        if (added < 40) {
            // The new system starts at 100, past the limit of 40, so it adds none itself. This one
            // still writes its own counter afterwards, so a growing list must not move the systems
            // it holds.
            Engine::Current().AddSystem<Spawner>().added = 100;
            ++added;
        }
    }
};

TEST_F(ClockTest, SystemsAddedWhileTheFrameRunsJoinSafely) {
    engine->AddSystem<Spawner>();
    Frames(3);
    EXPECT_NE(engine->GetSystem<Spawner>(), nullptr);
}

}  // namespace
}  // namespace kolvant
