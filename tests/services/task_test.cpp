// Tasks, the main-thread dispatch, latency, offline and injected failures, the client.
#include <thread>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

// Three frames of latency, in place of the fixture's two, let the test stop just short of the
// answer: after two frames the continuation has not run, and the third frame both ends the task
// and runs it. Nothing is answered inside the call itself, so a caller has time to attach its
// continuation.
TEST_F(ServicesTest, AnswersArriveAfterTheLatencyThroughTheContinuation) {
    hub->controls().SetLatencyFrames(3);
    auto task = hub->app().CheckAndFixDependenciesAsync();
    int calls = 0;
    task.ContinueWith([&](const Task<DependencyStatus>& t) {
        ++calls;
        EXPECT_EQ(t.Result(), DependencyStatus::Available);
    });
    EXPECT_FALSE(task.IsCompleted());
    Frames(2);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(task.IsCompletedSuccessfully());

    // A continuation added to an ended task still waits for the next frame.
    int late = 0;
    // Calling the continuation on the spot would run it inside ContinueWith, before the caller's
    // next line. It goes through the queue instead, so callers see one order whether the task had
    // ended or not.
    task.ContinueWith([&](const Task<DependencyStatus>&) { ++late; });
    EXPECT_EQ(late, 0);
    Frames(1);
    EXPECT_EQ(late, 1);
}

// Each Inject is spent by the request that follows it, in order: fault, cancel, silence. The
// fourth request finds none left and succeeds.
TEST_F(ServicesTest, InjectedFailuresFaultCancelOrNeverAnswer) {
    hub->controls().Inject("app.checkDependencies", InjectedFailure::Fault, 77, "boom");
    auto faulted = hub->app().CheckAndFixDependenciesAsync();
    hub->controls().Inject("app.checkDependencies", InjectedFailure::Cancel);
    auto cancelled = hub->app().CheckAndFixDependenciesAsync();
    hub->controls().Inject("app.checkDependencies", InjectedFailure::NeverAnswer);
    auto pending = hub->app().CheckAndFixDependenciesAsync();
    // A continuation on a request that never answers must not keep it alive past shutdown
    // (the leak checker fails the test if it does).
    bool pendingRan = false;
    pending.ContinueWith([&pendingRan](const auto&) { pendingRan = true; });
    // Nor one whose continuation holds its own task.
    pending.ContinueWith([pending](const auto&) {});
    auto normal = hub->app().CheckAndFixDependenciesAsync();  // injections are used up
    // Twenty frames are well past the latency of two, so a task still open here was left
    // unanswered and is not merely slow.
    Frames(20);
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_EQ(faulted.Error().code, 77);
    EXPECT_EQ(faulted.Error().message, "boom");
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_FALSE(pending.IsCompleted());
    EXPECT_FALSE(pendingRan);
    EXPECT_TRUE(normal.IsCompletedSuccessfully());

    // A bad dependency status is an ordinary result, not a failure: the task succeeds, and the
    // caller has to read the value to learn that something is wrong.
    hub->dependencyStatus = DependencyStatus::UnavailableUpdateRequired;
    EXPECT_EQ(Ok(hub->app().CheckAndFixDependenciesAsync()),
              DependencyStatus::UnavailableUpdateRequired);
    EXPECT_STREQ(ToString(DependencyStatus::Available), "Available");
}

// Steps to 19.9 and then 20.1 simulated seconds, either side of the default 20-second deadline.
// The deadline covers the service's own unanswered request and also a bare TaskCompletionSource on
// the hub's queue, unless that source was made with kNoDeadline.
TEST_F(ServicesTest, ARequestWithoutAnAnswerFailsAtItsDeadlineOnce) {
    hub->controls().Inject("app.checkDependencies", InjectedFailure::NeverAnswer);
    auto dropped = hub->app().CheckAndFixDependenciesAsync();
    // A producer that keeps its source but never answers, and one paced by the player.
    TaskCompletionSource<int> late(hub->queue());
    TaskCompletionSource<int> paced(hub->queue(), TaskCompletionSource<int>::kNoDeadline);
    int calls = 0;
    dropped.ContinueWith([&](const auto&) { ++calls; });
    late.GetTask().ContinueWith([&](const auto&) { ++calls; });
    engine->RunFor(19.9f, kFrame);
    EXPECT_FALSE(dropped.IsCompleted());
    EXPECT_FALSE(late.GetTask().IsCompleted());
    engine->RunFor(0.2f, kFrame);
    for (const ServiceError& e : {dropped.Error(), late.GetTask().Error()}) {
        EXPECT_EQ(e.code, ServiceError::kTimedOut);
        EXPECT_EQ(e.message, "The request timed out after 20 seconds");
    }
    EXPECT_TRUE(dropped.IsFaulted());
    // Two continuations, two calls: each timed-out task reports once.
    EXPECT_EQ(calls, 2);
    // SetResult returns false when the task has already ended, so a slow producer can tell that
    // its answer was dropped, and the waiting code is not called a second time.
    EXPECT_FALSE(late.SetResult(1)) << "an answer after the deadline changes nothing";
    EXPECT_FALSE(paced.GetTask().IsCompleted());

    // The deadline is a setting; an answered request is left alone by it.
    settings.requestTimeoutSeconds = 0.5;
    // The hub receives its settings in Start(), so a changed value counts only after a restart,
    // which also replaces `hub`. Writing the struct directly bypasses the parser, which would
    // refuse 0.5 as below its minimum of 1.
    Restart();
    hub->controls().Inject("app.checkDependencies", InjectedFailure::NeverAnswer);
    auto shortOne = hub->app().CheckAndFixDependenciesAsync();
    auto answered = hub->app().CheckAndFixDependenciesAsync();
    engine->RunFor(0.6f, kFrame);
    EXPECT_EQ(shortOne.Error().message, "The request timed out after 0.5 seconds");
    EXPECT_TRUE(answered.IsCompletedSuccessfully());
}

// With a latency of two frames, the request is still open after one. Having been online when it
// was asked does not save it: the switch to offline before the answer makes it fault.
TEST_F(ServicesTest, GoingOfflineWhileARequestIsInFlightFailsIt) {
    auto task = hub->leaderboards().GetEntryCount(settings.normalBoardKey);
    Frames(1);
    hub->controls().SetOffline(true);
    Await(task);
    EXPECT_TRUE(task.IsFaulted());
    // Local facilities keep working offline.
    EXPECT_EQ(Ok(hub->app().CheckAndFixDependenciesAsync()), DependencyStatus::Available);
}

// Awaiting a task yields the task, not its result, so a routine can look at how it ended before
// reading a value. `task` has to be set before the routine starts, because Run awaits it first.
struct Waiter : Behaviour {
    Task<DependencyStatus> task;
    std::vector<int64_t> resumedAt;
    bool sawResult = false;
    Routine Run() {
        Task<DependencyStatus> t = co_await task;
        sawResult = t.IsCompletedSuccessfully();
        resumedAt.push_back(Time::frameCount());
    }
};

TEST_F(ServicesTest, RoutinesAwaitTasks) {
    auto* w = &GameObject::Create("waiter").AddComponent<Waiter>();
    w->task = hub->app().CheckAndFixDependenciesAsync();
    const int64_t start = Time::frameCount();
    w->StartCoroutine(w->Run());
    Frames(5);
    ASSERT_EQ(w->resumedAt.size(), 1u);
    // The routine resumes in the very frame the answer arrives, two frames after the request, with
    // no extra frame for the hand-over. The size check above shows that it resumed just once.
    EXPECT_EQ(w->resumedAt[0], start + settings.latencyFrames);
    EXPECT_TRUE(w->sawResult);
}

// Frame counts and seconds share one queue. The first pump of 0.01 s runs 3 and 4, due after one
// pump, and 6, due after 0 s. Item 1 needs a second pump, item 2 needs 0.015 s and item 5 was
// posted during the pump, so three remain. The second pump reaches 0.02 s and runs them in posting
// order.
TEST(DispatchQueueTest, DueItemsRunInTheOrderPostedAndTheRestWait) {
    DispatchQueue q;
    std::vector<int> ran;
    auto note = [&ran](int n) { return [&ran, n] { ran.push_back(n); }; };
    q.Post(note(1), 2);
    q.PostAfterSeconds(note(2), 0.015);
    q.Post(note(3), 1);
    q.Post(
        [&] {
            ran.push_back(4);
            q.Post(note(5));  // posted while pumping: the next pump's
        },
        1);
    q.PostAfterSeconds(note(6), 0);
    q.Pump(0.01);
    EXPECT_EQ(ran, (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(q.PendingCount(), 3u);
    q.Pump(0.01);
    EXPECT_EQ(ran, (std::vector<int>{3, 4, 6, 1, 2, 5}));
    EXPECT_EQ(q.PendingCount(), 0u);
    // An extra pump shows that finished items are gone and do not run again.
    q.Pump(0.01);
    EXPECT_EQ(ran.size(), 6u);
}

TEST_F(ServicesTest, WorkerPostsRunOnTheMainThread) {
    const auto main = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker(
        [&] { hub->dispatcher().Post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first guarantees that the post is queued before the frame that should run it. A
    // default thread id never equals a running thread's, so a post that was lost fails the
    // comparison too.
    worker.join();
    Frames(1);
    EXPECT_EQ(ranOn, main);
}

// An event logged while collection is off is dropped, not kept until it is switched on. The
// restart shows that both the switch and the stored event are read back from the data directory.
TEST_F(ServicesTest, AnalyticsKeepsEventsOnlyWhileCollectionIsOn) {
    auto& a = hub->analytics();
    a.SetAnalyticsCollectionEnabled(false);
    a.LogEvent("ignored");
    a.SetAnalyticsCollectionEnabled(true);
    a.LogEvent("run_start", {{"mode", "normal"}});
    Restart();
    EXPECT_TRUE(hub->analytics().IsCollectionEnabled());
    auto events = hub->analytics().StoredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "run_start");
    EXPECT_EQ(events[0].parameters, R"({"mode":"normal"})");
}

// Nothing here asks for registration: the token arrives by itself within three frames of
// subscribing, and GetTokenAsync then gives the same one. Offline, that call faults even though
// the token was already fetched.
TEST_F(ServicesTest, MessagingRegistersFetchesTheTokenAndDeliversMessages) {
    std::string token;
    std::string from;
    hub->messaging().TokenReceived += [&](const TokenReceivedEventArgs& e) { token = e.Token; };
    hub->messaging().MessageReceived +=
        [&](const MessageReceivedEventArgs& e) { from = e.Message.From; };
    Frames(3);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(Ok(hub->messaging().GetTokenAsync()), token);
    hub->messaging().Deliver({"ops", "m1", {}, "Hi", ""});
    Frames(3);
    EXPECT_EQ(from, "ops");

    hub->controls().SetOffline(true);
    auto offline = hub->messaging().GetTokenAsync();
    Await(offline);
    EXPECT_TRUE(offline.IsFaulted());
}

TEST(ServiceSettingsTest, ShippedSettingsHaveTheExpectedShapes) {
    bool ok = false;
    // Malformed JSON is reported through `ok`; the call still returns a settings object.
    auto s = ParseServiceSettings("{ nope", &ok);
    EXPECT_FALSE(ok);
    s = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    EXPECT_TRUE(s.developmentValues);
    EXPECT_EQ(s.backend, "embedded");
    EXPECT_EQ(s.webClientId.size(), 72u);
    for (const auto* key : {&s.normalBoardKey, &s.colorBoardKey}) {
        EXPECT_EQ(key->size(), 64u);
        EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(s.normalBoardKey, s.colorBoardKey);
    for (const auto* id : {&s.interstitialAdUnitId, &s.rewardedAdUnitId, &s.bannerAdUnitId})
        EXPECT_TRUE(IsValidAdUnitId(*id)) << *id;
    EXPECT_EQ(s.adsAppId.size(), 38u);
    EXPECT_TRUE(IsOpenableUrl(s.privacyPolicyUrl));
    EXPECT_FALSE(s.providerAccounts.empty());
}

// A refused value costs only itself: parsing still succeeds, the field keeps its default and one
// line says why. The text "2" is refused as the wrong type, not converted to a number.
TEST(ServiceSettingsTest, ANumberOutsideItsRangeKeepsTheDefaultWithOneLine) {
    struct Case {
        const char* json;
        const char* line;
    };
    const Case cases[] = {
        {R"({"backend": {"latencyFrames": 2147483647}})",
         R"(Settings: "latencyFrames" is 2147483647, outside 1 to 600 (whole numbers); using 2)"},
        {R"({"backend": {"latencyFrames": 0}})",
         R"(Settings: "latencyFrames" is 0, outside 1 to 600 (whole numbers); using 2)"},
        {R"({"backend": {"latencyFrames": 2.5}})",
         R"(Settings: "latencyFrames" is 2.5, outside 1 to 600 (whole numbers); using 2)"},
        {R"({"backend": {"latencyFrames": "2"}})",
         R"(Settings: ignoring "latencyFrames" of the wrong type)"},
        {R"({"ads": {"houseCard": {"rewardedSeconds": 1e30}}})",
         R"(Settings: "rewardedSeconds" is 1e+30, outside 0 to 60; using 5)"},
        {R"({"ads": {"fillRates": {"banner": -0.5}}})",
         R"(Settings: "banner" is -0.5, outside 0 to 1; using 1)"},
        {R"({"identity": {"tokenLifetimeSeconds": -1}})",
         R"(Settings: "tokenLifetimeSeconds" is -1, outside 60 to 604800 (whole numbers); using 3600)"},
        {R"({"backend": {"requestTimeoutSeconds": 0}})",
         R"(Settings: "requestTimeoutSeconds" is 0, outside 1 to 600; using 20)"},
    };
    const ServiceSettings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop, so the exact comparison below sees the lines of this case
        // alone.
        LogCapture log;
        bool ok = false;
        const ServiceSettings s = ParseServiceSettings(c.json, &ok);
        EXPECT_TRUE(ok) << "the rest of the file still counts";
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.line});
        EXPECT_EQ(s.latencyFrames, defaults.latencyFrames);
        EXPECT_EQ(s.rewardedCardSeconds, defaults.rewardedCardSeconds);
        EXPECT_EQ(s.bannerFillRate, defaults.bannerFillRate);
        EXPECT_EQ(s.identityTokenLifetimeSeconds, defaults.identityTokenLifetimeSeconds);
        EXPECT_EQ(s.requestTimeoutSeconds, defaults.requestTimeoutSeconds);
    }
    LogCapture log;
    // Accepted values leave no log line. 600 shows that the upper limit is inclusive, and 2.5 that
    // a timeout, unlike a frame count, may be fractional.
    const ServiceSettings s = ParseServiceSettings(
        R"({"backend": {"latencyFrames": 600, "requestTimeoutSeconds": 2.5},
            "ads": {"houseCard": {"rewardedSeconds": 0.5}}})");
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(s.latencyFrames, 600);
    EXPECT_EQ(s.requestTimeoutSeconds, 2.5);
    EXPECT_EQ(s.rewardedCardSeconds, 0.5f);
}

}  // namespace
}  // namespace kolvant
