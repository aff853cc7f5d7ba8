// Watching a kept best from the profile panel: the run plays in a freshly built game scene to
// the record's own ending, a tap leaves it, and the player's session comes back as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/game_object.h"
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

class RunWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kolvant_watch_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        for (int i = 0; i < 60000 && tape.recordedRuns() == 0; ++i) engine->Step(kSceneFrame);
        ASSERT_EQ(tape.recordedRuns(), 1);
        kept = tape.lastRecord();
        keptHashes = tape.stepHashes();
    }

    // Steps at the pace the tape asks for.
    static void Step(Engine& engine) { engine.Step(RunTape::Find()->NextDelta(kSceneFrame)); }

    static UserProfile* OpenProfile(Engine& engine) {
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

    auto engine = testing::MakeGameEngine(5, {}, nullptr, true);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    tape.folder = folder.string();
    ASSERT_TRUE(testing::ReachGameScene(*engine));
    engine->StepFrames(200, kSceneFrame);
    DBManager* db = DBManager::Instance();
    ASSERT_TRUE(db);
    db->money = 77;
    db->NormalScore = 5;
    UserProfile* profile = OpenProfile(*engine);
    ASSERT_TRUE(profile && profile->WatchNormal && profile->WatchColor);
    EXPECT_TRUE(profile->WatchNormal->activeSelf());
    EXPECT_FALSE(profile->WatchColor->activeSelf());  // no Color run is kept

    // Watched to the end, it is the record's run step for step; then the panel is back.
    const Clock before = engine->clock();
    profile->WatchNormal->GetComponent<Button>()->Press();
    RunWatch& watch = *RunWatch::Find();
    ASSERT_TRUE(watch.watching());
    for (int i = 0; i < 200000 && !tape.replayFinished(); ++i) Step(*engine);
    EXPECT_TRUE(tape.Reproduces());
    EXPECT_EQ(tape.replayOutcome().score, kept.score);
    EXPECT_TRUE(tape.stepHashes() == keptHashes);
    for (int i = 0; i < 1000 && watch.watching(); ++i) Step(*engine);
    EXPECT_FALSE(watch.watching());
    const Clock after = engine->clock();
    EXPECT_GT(after.frameCount, before.frameCount);
    EXPECT_GE(after.unscaledTime, before.unscaledTime + kept.Seconds());
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Profile);
    EXPECT_EQ(db->money, 77);
    EXPECT_EQ(db->NormalScore, 5);
    EXPECT_FALSE(RunTape::Replaying());

    // A tap a few seconds in leaves at once, back where the player was.
    profile = GameObject::FindObjectOfType<UserProfile>();
    ASSERT_TRUE(profile && profile->WatchNormal->activeSelf());
    profile->WatchNormal->GetComponent<Button>()->Press();
    for (int i = 0; i < 400; ++i) Step(*engine);
    ASSERT_TRUE(tape.replayStarted());
    ASSERT_FALSE(tape.replayFinished());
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

}  // namespace
}  // namespace kolvant
