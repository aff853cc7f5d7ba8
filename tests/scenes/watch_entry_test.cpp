// Watching a board entry: a player's best goes up with its run's record, and another player
// (on the device's own boards, another player of the same device) opens the board, watches the
// run to its end and is back on the board; a missing record or a failed fetch is one notice
// that leaves the board as it was.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "player/game_manager.h"
#include "run/run_tape.h"
#include "run/run_watch.h"
#include "scene_backends.h"
#include "social/leaderboard_manager.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

using testing::kSceneFrame;

class WatchEntryTest : public testing::SceneBackendTest {
protected:
    bool Http() const { return GetParam() == "http"; }

    /// The device of `name`: the game with its files in its own folder.
    void Device(const std::string& name, uint32_t seed, const SceneOptions& scenes = {}) {
        engine.reset();
        engine = MakeGame(seed, scenes, false, (dir / name).string());
        PhysicsWorld::Get();
        RunTape::Install().folder = (dir / name / "replays").string();
        ASSERT_TRUE(testing::ReachGameScene(*engine));
    }

    /// The top of the Normal board as the services give it.
    std::optional<LeaderboardEntry> TopEntry() {
        std::optional<LeaderboardEntry> top;
        bool answered = false;
        LeaderboardSearchQuery query;
        query.Take = 1;
        ServiceHub::Find()
            ->leaderboards()
            .GetEntries(settings.normalBoardKey, query)
            .Then(
                [&](const std::vector<LeaderboardEntry>& entries) {
                    answered = true;
                    if (!entries.empty()) top = entries[0];
                },
                [&](const ServiceError&) { answered = true; });
        for (int i = 0; i < 200 && !answered; ++i) engine->Step(kSceneFrame);
        return top;
    }

    static LeaderboardManager* Boards() {
        GameManager* game = GameManager::Instance();
        return game ? dynamic_cast<LeaderboardManager*>(game->leaderboardManager.get()) : nullptr;
    }

    /// The first row of the Normal list once the board has answered.
    LeaderboardCell* FirstRow() {
        LeaderboardManager* boards = Boards();
        Transform* list = boards ? boards->Container(LeaderboardType::Normal) : nullptr;
        for (int i = 0; i < 300; ++i) {
            if (list && list->childCount() > 0 && list->GetChild(0)->gameObject().activeSelf() &&
                !boards->LoadingPanel->gameObject().activeSelf())
                return list->GetChild(0)->gameObject().GetComponent<LeaderboardCell>();
            engine->Step(kSceneFrame);
        }
        return nullptr;
    }

    std::string Notice() {
        NoticePanel* notice = NoticePanel::Instance();
        return notice && notice->gameObject().activeInHierarchy() && notice->NoticeText
                   ? notice->NoticeText->text
                   : std::string();
    }

    static void Step(Engine& engine) { engine.Step(RunTape::Find()->NextDelta(kSceneFrame)); }
};
KOLVANT_ON_BOTH_BACKENDS(WatchEntryTest);

TEST_P(WatchEntryTest, AnotherPlayersEntryPlaysToItsEndingAndTheBoardComesBack) {
    // The first player's bot run: its best goes to the board with the run's record.
    SceneOptions bot;
    bot.autoplay = true;
    Device("first", 21, bot);
    RunTape& first = *RunTape::Find();
    for (int i = 0; i < 60000 && first.recordedRuns() == 0; ++i) engine->Step(kSceneFrame);
    ASSERT_EQ(first.recordedRuns(), 1);
    const RunRecord run = first.lastRecord();
    ASSERT_GT(run.score, 0);
    std::optional<LeaderboardEntry> top;
    for (int i = 0; i < 50 && !(top && top->hasRecord); ++i) {
        engine->StepFrames(20, kSceneFrame);
        top = TopEntry();
    }
    ASSERT_TRUE(top && top->hasRecord);
    ASSERT_EQ(top->Score, run.score);

    // The second player opens the board; the first player's row offers its run.
    Device(Http() ? "second" : "first", 5);
    PanelManager::Instance()->SetCanvasState("Leaderboard");
    Boards()->OnLevelRankingLoad();
    LeaderboardCell* row = FirstRow();
    ASSERT_TRUE(row && row->Watch);
    EXPECT_EQ(row->entry().Score, run.score);
    EXPECT_EQ(row->entry().isMine, !Http());
    ASSERT_TRUE(row->Watch->activeInHierarchy());
    row->Watch->GetComponent<Button>()->Press();

    RunTape& tape = *RunTape::Find();
    RunWatch& watch = *RunWatch::Find();
    for (int i = 0; i < 200 && !tape.replayStarted(); ++i) Step(*engine);
    ASSERT_TRUE(watch.watching()) << Notice();
    for (int i = 0; i < 200000 && !tape.replayFinished(); ++i) Step(*engine);
    EXPECT_TRUE(tape.Reproduces());
    EXPECT_EQ(tape.replayOutcome().score, run.score);
    for (int i = 0; i < 1000 && watch.watching(); ++i) Step(*engine);
    ASSERT_FALSE(watch.watching());
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Leaderboard);
    row = FirstRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->entry().Score, run.score);
    engine->StepFrames(30, kSceneFrame);  // the board's count, for the load-more row

    // A record the board no longer has, or a fetch that fails: one notice, the board as it was.
    const struct {
        int code;
        const char* notice;
    } refusals[] = {{404, "This entry has no run to watch."}, {0, "The run could not be fetched."}};
    for (const auto& refusal : refusals) {
        ServiceHub::Find()->controls().Inject("leaderboard.record", InjectedFailure::Fault,
                                              refusal.code);
        const int rows = Boards()->Container(LeaderboardType::Normal)->childCount();
        row->Watch->GetComponent<Button>()->Press();
        engine->StepFrames(30, kSceneFrame);
        EXPECT_FALSE(watch.watching());
        EXPECT_EQ(Notice(), refusal.notice);
        EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Leaderboard);
        EXPECT_EQ(Boards()->Container(LeaderboardType::Normal)->childCount(), rows);
        EXPECT_TRUE(row->gameObject().activeSelf());
        NoticePanel::Instance()->ClosePanel();
        engine->StepFrames(30, kSceneFrame);
    }
}

}  // namespace
}  // namespace kolvant
