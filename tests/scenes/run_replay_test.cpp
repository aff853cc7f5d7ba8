// A run recorded in one game session plays back in another, bit for bit at every physics step,
// whatever that session's seed, services or screen.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "feedback/in_game_setting.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/run_tape.h"
#include "scene_game.h"

namespace kolvant {
namespace {

using testing::kSceneFrame;

struct Recorded {
    RunRecord record;
    std::vector<uint64_t> hashes;
};

// The bot plays `runs` runs of one session, taking its revive offers; the test pauses each run
// once mid-flight and lets the resume countdown hand it back.
std::vector<Recorded> RecordSession(GameMode mode, uint32_t seed, int runs) {
    SceneOptions scenes;
    scenes.autoplay = true;
    scenes.autoplayMode = mode;
    auto engine = testing::MakeGameEngine(seed, scenes);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    EXPECT_TRUE(testing::ReachGameScene(*engine));
    std::vector<Recorded> out;
    int paused = -1;
    for (int frame = 0; frame < 60000 * runs && tape.recordedRuns() < runs; ++frame) {
        Gameplay* g = Gameplay::Instance();
        BrickController* brick = g ? g->controller.get() : nullptr;
        auto* pause = GameObject::FindObjectOfType<InGameSetting>(true);
        if (brick && pause && paused < 0 && brick->_gameState == GameState::GameStart &&
            brick->CurrentScore > 0) {
            pause->PanelStatus(0);
            paused = frame;
        }
        if (pause && paused >= 0 && frame == paused + 40) pause->PanelStatus(0);
        engine->Step(kSceneFrame);
        if (tape.recordedRuns() > static_cast<int>(out.size())) {
            EXPECT_GE(paused, 0) << "run " << out.size() + 1;
            out.push_back({tape.lastRecord(), tape.stepHashes()});
            paused = -1;
        }
    }
    EXPECT_EQ(tape.recordedRuns(), runs);
    return out;
}

Recorded RecordRun(GameMode mode) {
    std::vector<Recorded> runs = RecordSession(mode, 11, 1);
    return runs.empty() ? Recorded{} : std::move(runs.front());
}

struct Replayed {
    RunTape::Outcome outcome;
    bool reproduces = false;
    std::vector<uint64_t> hashes;
};

Replayed Replay(const RunRecord& record) {
    // Another seed, no services and another screen than the session that played it.
    auto engine = testing::MakeGameEngine(99, {}, nullptr, true, 720, 1280);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    tape.Play(record);
    for (int frame = 0; frame < 200000 && !tape.replayFinished(); ++frame)
        engine->Step(tape.NextDelta(kSceneFrame));
    return {tape.replayOutcome(), tape.Reproduces(), tape.stepHashes()};
}

size_t CountEvents(const RunRecord& r, RunEventKind kind) {
    size_t n = 0;
    for (const RunFrame& f : r.frames)
        for (const RunEvent& e : f.events) n += e.kind == kind;
    return n;
}

void ExpectReplaysBitExact(const Recorded& played) {
    const RunRecord& r = played.record;
    ASSERT_FALSE(played.hashes.empty());
    // Through the bytes, as a record read back from disk would be.
    RunRecord read;
    std::string error;
    ASSERT_TRUE(DecodeRunRecord(EncodeRunRecord(r), read, error)) << error;
    const Replayed replayed = Replay(read);
    EXPECT_TRUE(replayed.reproduces);
    EXPECT_EQ(replayed.outcome.score, r.score);
    EXPECT_EQ(replayed.outcome.revives, r.revives);
    EXPECT_EQ(replayed.outcome.divergedAt, -1);
    ASSERT_EQ(replayed.hashes.size(), played.hashes.size());
    for (size_t i = 0; i < played.hashes.size(); ++i)
        ASSERT_EQ(replayed.hashes[i], played.hashes[i]) << "physics step " << i + 1;
}

TEST(RunReplayTest, EachModeReplaysBitExactWithRevivesAndAPause) {
    for (GameMode mode : {GameMode::Normal, GameMode::Color}) {
        SCOPED_TRACE(mode == GameMode::Color ? "color" : "normal");
        const Recorded played = RecordRun(mode);
        const RunRecord& r = played.record;
        ASSERT_FALSE(played.hashes.empty());
        EXPECT_GT(CountEvents(r, RunEventKind::Tap), 10u);
        EXPECT_GE(CountEvents(r, RunEventKind::Revive), 1u);
        EXPECT_GE(CountEvents(r, RunEventKind::State), 3u);  // paused, countdown, resumed

        ExpectReplaysBitExact(played);
    }
}

// A later run of a session starts from whatever the earlier ones left in the scene; its record
// must carry or reset all of it, so that it replays in a scene built afresh.
struct SessionCase {
    GameMode mode;
    uint32_t seed;
};

class RunReplaySessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(RunReplaySessionTest, EveryRunReplaysBitExactInAFreshEngine) {
    const std::vector<Recorded> runs = RecordSession(GetParam().mode, GetParam().seed, 4);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        EXPECT_GE(CountEvents(runs[i].record, RunEventKind::Revive), 1u);
        ExpectReplaysBitExact(runs[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SeedsAndModes, RunReplaySessionTest,
    ::testing::Values(SessionCase{GameMode::Normal, 7}, SessionCase{GameMode::Color, 7},
                      SessionCase{GameMode::Normal, 23}, SessionCase{GameMode::Color, 23}),
    [](const ::testing::TestParamInfo<SessionCase>& info) {
        return std::string(info.param.mode == GameMode::Color ? "Color" : "Normal") +
               std::to_string(info.param.seed);
    });

TEST(RunReplayTest, ARecordWithOneTapChangedStraysAtItsStep) {
    RunRecord r = RecordRun(GameMode::Normal).record;
    // The side of a tap well into the run.
    size_t seen = 0;
    bool changed = false;
    for (RunFrame& f : r.frames) {
        for (RunEvent& e : f.events)
            if (e.kind == RunEventKind::Tap && ++seen == 20 && !changed) {
                e.value = 1 - e.value;
                changed = true;
            }
        if (changed) break;
    }
    ASSERT_TRUE(changed);
    const Replayed replayed = Replay(r);
    EXPECT_FALSE(replayed.reproduces);
    EXPECT_GT(replayed.outcome.divergedAt, 0);
}

}  // namespace
}  // namespace kolvant
