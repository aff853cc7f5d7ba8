// Watching a kept best from the profile panel: the run plays in a freshly built game scene to
// the record's own ending, a tap leaves it, and the player's session comes back as it was. A
// record from outside is checked before anything of it plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/button.h"
#include "player/db_manager.h"
#include "run/run_tape.h"
#include "run/run_watch.h"
#include "scene_game.h"
#include "social/user_profile.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;
using testing::kSceneFrame;

// Two kinds of check share this file. The fixture's test first has KeepABest record a bot run into
// a folder, then builds a second engine whose tape reads the same folder, watches the run from the
// profile panel and compares it with the copies in kept and keptHashes. KeepABest must come first,
// since the watch button shows only for a mode with a kept run. The plain test plays nothing: it
// encodes small records, spoils one thing in each and expects a particular refusal from
// CheckOutsideRecord.
class RunWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() /
                 ("kolvant_watch_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, so no old best is found.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The bot plays one run in another session, which keeps it as its Normal best.
    void KeepABest() {
        SceneOptions scenes;
        scenes.autoplay = true;
        auto engine = testing::MakeGameEngine(21, scenes);
        PhysicsWorld::Get();
        RunTape& tape = RunTape::Install();
        tape.folder = folder.string();
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        // Stops at the first finished run, or after 60000 steps of 0.01 s, which is 600 s of game
        // time.
        for (int i = 0; i < 60000 && tape.recordedRuns() == 0; ++i) engine->Step(kSceneFrame);
        ASSERT_EQ(tape.recordedRuns(), 1);
        // Copied into the fixture because this engine is destroyed when the method returns.
        kept = tape.lastRecord();
        keptHashes = tape.stepHashes();
    }

    // Steps at the pace the tape asks for.
    static void Step(Engine& engine) { engine.Step(RunTape::Find()->NextDelta(kSceneFrame)); }

    static UserProfile* OpenProfile(Engine& engine) {
        // Opening takes time, so 30 frames (0.3 s) pass before the lookup; callers check the
        // result for null.
        PanelManager::Instance()->SetCanvasState("Profile");
        engine.StepFrames(30, kSceneFrame);
        return GameObject::FindObjectOfType<UserProfile>();
    }

    fs::path folder;
    RunRecord kept;
    std::vector<uint64_t> keptHashes;
};

TEST_F(RunWatchTest, TheKeptBestPlaysToItsEndingAndATapLeavesWithTheSessionUntouched) {
    KeepABest();
    ASSERT_GT(kept.score, 0);

    // A seed other than the recording's 21 means that matching hashes must come from the record
    // and not from an equal start.
    auto engine = testing::MakeGameEngine(5, {}, nullptr, true);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    tape.folder = folder.string();
    ASSERT_TRUE(testing::ReachGameScene(*engine));
    engine->StepFrames(200, kSceneFrame);
    DBManager* db = DBManager::Instance();
    ASSERT_TRUE(db);
    // Marker values for the player's own session; the watched run must leave both as they are.
    db->money = 77;
    db->NormalScore = 5;
    UserProfile* profile = OpenProfile(*engine);
    ASSERT_TRUE(profile && profile->WatchNormal && profile->WatchColor);
    EXPECT_TRUE(profile->WatchNormal->activeSelf());
    EXPECT_FALSE(profile->WatchColor->activeSelf());  // no Color run is kept

    // Watched to the end, it is the record's run step for step; then the panel is back.
    const Clock before = engine->clock();
    // The press alone starts the watch: watching() is expected to hold before another frame is
    // stepped.
    profile->WatchNormal->GetComponent<Button>()->Press();
    RunWatch& watch = *RunWatch::Find();
    ASSERT_TRUE(watch.watching());
    // Step takes its delta from the tape, so the replay can follow the recorded frame times
    // instead of a fixed 0.01 s.
    for (int i = 0; i < 200000 && !tape.replayFinished(); ++i) Step(*engine);
    EXPECT_TRUE(tape.Reproduces());
    EXPECT_EQ(tape.replayOutcome().score, kept.score);
    EXPECT_TRUE(tape.stepHashes() == keptHashes);
    // The ending does not close the watch in the same frame, so it gets up to 1000 more steps to
    // leave without input.
    for (int i = 0; i < 1000 && watch.watching(); ++i) Step(*engine);
    EXPECT_FALSE(watch.watching());
    const Clock after = engine->clock();
    EXPECT_GT(after.frameCount, before.frameCount);
    // The engine's clock is not wound back to where the watch began: it has moved on by at least
    // the length of the run.
    EXPECT_GE(after.unscaledTime, before.unscaledTime + kept.Seconds());
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Profile);
    EXPECT_EQ(db->money, 77);
    EXPECT_EQ(db->NormalScore, 5);
    EXPECT_FALSE(RunTape::Replaying());

    // A tap a few seconds in leaves at once, back where the player was.
    profile = GameObject::FindObjectOfType<UserProfile>();
    // Looked up again because the scene was rebuilt for the watch, and the earlier pointer
    // belonged to the old one.
    ASSERT_TRUE(profile && profile->WatchNormal->activeSelf());
    profile->WatchNormal->GetComponent<Button>()->Press();
    for (int i = 0; i < 400; ++i) Step(*engine);
    // Both checks place the tap inside the run; before its start or after its ending the tap would
    // prove nothing about leaving early.
    ASSERT_TRUE(tape.replayStarted());
    ASSERT_FALSE(tape.replayFinished());
    // Input is scheduled by frame number, so the tap lands in the next step, at the middle of the
    // screen (270, 585).
    ScriptedInput::Attach().Tap(engine->clock().frameCount + 1,
                                {testing::kSceneWidth * 0.5f, testing::kSceneHeight * 0.5f});
    for (int i = 0; i < 10 && watch.watching(); ++i) Step(*engine);
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(tape.Reproduces());  // left before its ending
    engine->StepFrames(30, kSceneFrame);
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Profile);
    EXPECT_EQ(db->money, 77);
    EXPECT_EQ(db->NormalScore, 5);
}

// A record as a board could give it: the checks read it whole but play none of it.
RunRecord OutsideRecord() {
    RunRecord r;
    // Needs a current engine, so the caller constructs one before asking for a record.
    r.version = Engine::Current().options().version;
    r.mode = GameMode::Normal;
    r.screenWidth = 540;
    r.screenHeight = 1170;
    r.clock.fixedDeltaTime = 0.02f;
    r.clock.unscaledDeltaTime = 0.01f;
    r.clock.time = r.clock.unscaledTime = r.clock.fixedTime = 3;
    r.wallClockStart = 1'767'225'600;
    r.tuning = {{"VerticalJumpForce", 19.4}};
    // The cases below reach events by position: the tap is event 0 of this frame, and the last
    // frame holds State at 0 and Tuning at 1.
    r.frames.push_back({0.01f, {{1, RunEventKind::Tap, 1}}});
    // With the first and last frames this makes 302 frames of 0.01 s, or 3.02 s, enough for the
    // 150 steps of 0.02 s claimed below.
    for (int i = 0; i < 300; ++i) r.frames.push_back({0.01f, {}});
    r.frames.push_back(
        {0.01f, {{0, RunEventKind::State, 2}, {0, RunEventKind::Tuning, 0, 20, 4, 0}}});
    r.score = 12;
    r.steps = 150;
    return r;
}

TEST(RunWatchOutsideTest, ARecordFromOutsideIsPlayedOnlyWhenItIsWholeAndTheEntrysOwn) {
    Engine engine;
    const std::string good = EncodeRunRecord(OutsideRecord());
    // Starts from a fresh good record each time and encodes it again, so the one change is the
    // only reason for a refusal.
    auto Changed = [](auto change) {
        RunRecord r = OutsideRecord();
        change(r);
        return EncodeRunRecord(r);
    };
    // Comparisons with NaN are false, so a simple range test such as dt < 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Rows that omit mode and score ask for the record's own, Normal and 12. The shortened record
    // of another version expects OtherVersion, not Damaged, so the version has to be judged before
    // the frames are read.
    const struct {
        const char* what;
        std::string bytes;
        WatchRefusal refusal;
        GameMode mode = GameMode::Normal;
        int score = 12;
    } cases[] = {
        {"the entry's own run", good, WatchRefusal::None},
        {"another version", Changed([](RunRecord& r) { r.version = "0.0.1"; }),
         WatchRefusal::OtherVersion},
        {"another version's frames",
         Changed([](RunRecord& r) { r.version = "0.0.1"; }).substr(0, good.size() - 3),
         WatchRefusal::OtherVersion},
        {"cut short", good.substr(0, good.size() - 3), WatchRefusal::Damaged},
        {"not a record", std::string(64, 'x'), WatchRefusal::Damaged},
        {"past the size bound", good + std::string(RunWatch::kMaxOutsideBytes, '\0'),
         WatchRefusal::Damaged},
        {"more frames than the bound: a few bytes, gigabytes once read",
         Changed([](RunRecord& r) { r.frames.resize(RunWatch::kMaxOutsideFrames + 1); }),
         WatchRefusal::Damaged},
        {"a physics step asking for thousands a frame",
         Changed([](RunRecord& r) { r.clock.fixedDeltaTime = 1e-7f; }), WatchRefusal::Damaged},
        {"time faster than real", Changed([](RunRecord& r) { r.clock.timeScale = 50; }),
         WatchRefusal::Damaged},
        {"a frame of no number", Changed([&](RunRecord& r) { r.frames[5].dt = nan; }),
         WatchRefusal::Damaged},
        {"a frame back in time", Changed([](RunRecord& r) { r.frames[5].dt = -1; }),
         WatchRefusal::Damaged},
        {"a tap on neither side", Changed([](RunRecord& r) { r.frames[0].events[0].value = 5; }),
         WatchRefusal::Damaged},
        {"a state no brick has",
         Changed([](RunRecord& r) { r.frames.back().events[0].value = 42; }),
         WatchRefusal::Damaged},
        {"an endless jump", Changed([&](RunRecord& r) { r.frames.back().events[1].a = inf; }),
         WatchRefusal::Damaged},
        {"endless tuning", Changed([](RunRecord& r) { r.tuning[0].second = 1e300; }),
         WatchRefusal::Damaged},
        {"another mode's run", good, WatchRefusal::NotTheEntry, GameMode::Color},
        {"a run of another score", good, WatchRefusal::NotTheEntry, GameMode::Normal, 13},
    };
    for (const auto& c : cases) {
        // A new record for each case, so nothing read from one carries into the next.
        RunRecord record;
        LogCapture log;
        EXPECT_EQ(RunWatch::CheckOutsideRecord(c.bytes, c.mode, c.score, record), c.refusal)
            << c.what << ": " << ::testing::PrintToString(log.Messages());
    }
}

}  // namespace
}  // namespace kolvant
