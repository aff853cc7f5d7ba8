/*
 * Checks how the director lays rows, scales difficulty with the score and handles revives and
 * results. The fixture builds the real play area and plugs recording panels and player records
 * into it. Tests mostly set CurrentScore directly, because chances and speeds are worked out from
 * it at the moment of the call. Rows come from a pool of six, and a new run first takes them all
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "run/static_strings.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Stand-ins for the panels and the player's record.
struct Panels : Behaviour, ReviveOffer, RunResults, TitleLogo {
    int offers = 0;
    std::vector<int> results;
    bool logoVisible = true;
    void UpdateWatchPanel(bool) override { ++offers; }
    void OnEndGameResult(int score, GameMode, int) override { results.push_back(score); }
    void SetLogoVisible(bool status) override { logoVisible = status; }
};
// One stored best serves for the scores of both modes. A report is only noted and does not change
// the best, so a test sets the bests itself before each result.
struct Records : Behaviour, PlayerRecords {
    int bestScore = 0, bestMultiplier = 1;
    std::vector<std::pair<int, UserStatsKey>> reported;
    int StoredBest(UserStatsKey key) const override {
        return key == UserStatsKey::Multiplier ? bestMultiplier : bestScore;
    }
    void UpdateUserStats(int value, UserStatsKey key) override {
        reported.emplace_back(value, key);
    }
};

class GameplayTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        savedLives = StaticStrings::lifeInterval;
        area = BuildPlayArea();
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Panels");
        panels = &o.AddComponent<Panels>();
        records = &o.AddComponent<Records>();
        PlayerRecords::SetCurrent(records);
        director().adPanel = panels;
        director().endPanel = panels;
        director().gameName = panels;
    }
    // The revive count and the screen size are static and would leak into the next test, so both
    // are put back.
    void TearDown() override {
        StaticStrings::lifeInterval = savedLives;
        Camera::SetScreenSize(540, 1170);
        EngineTest::TearDown();
    }
    Gameplay& director() { return *area.gameplay; }
    // Heights come in pool order, not sorted. The null check lets this run after a test has
    // destroyed some of the rows.
    std::vector<float> ActiveRowHeights() {
        std::vector<float> ys;
        for (const auto& row : director().pooledPlatforms)
            if (row && row->gameObject().activeSelf()) ys.push_back(row->transform().position().y);
        return ys;
    }
    // How often a chance succeeds at a score.
    template <class F>
    float Frequency(int score, F draw) {
        // The score stays set after the call, and the speed checks in the difficulty test rely on
        // that. With 4000 draws the standard error is at most about 0.008, so a tolerance of 0.03
        // leaves room for chance.
        director().CurrentScore = score;
        int hits = 0;
        for (int i = 0; i < 4000; ++i) hits += draw() ? 1 : 0;
        return static_cast<float>(hits) / 4000.0f;
    }

    PlayArea area;
    Panels* panels = nullptr;
    Records* records = nullptr;
    int savedLives = 2;
};

TEST_F(GameplayTest, StartLaysFourRowsTenApartAndAnyOtherModeKeepsTheMode) {
    director().gameMode = GameMode::Color;
    // 0 selects Normal and 1 selects Color. 2 starts a run in the mode already set.
    director().SetGameplayMode(2);
    EXPECT_EQ(director().gameMode, GameMode::Color);
    EXPECT_EQ(ActiveRowHeights(), (std::vector<float>{27, 37, 47, 57}));
    EXPECT_FLOAT_EQ(director().nextSpawnDistance, 67.0f);
    EXPECT_FALSE(panels->logoVisible);
    EXPECT_EQ(director().currentLives, 2);

    // Four rows are active, so the fifth row of the pool goes to the next free height, 67.
    director().SpawnNextPlatform();
    EXPECT_EQ(ActiveRowHeights().back(), 67.0f);
    director().SetGameplayMode(0);
    EXPECT_EQ(director().gameMode, GameMode::Normal);
    EXPECT_EQ(ActiveRowHeights().size(), 4u);  // a new run recycles every row first
}

TEST_F(GameplayTest, AnExhaustedPoolWarnsWithTheRowsNotPlaced) {
    director().SetGameplayMode(0);
    director().SpawnNextPlatform();
    director().SpawnNextPlatform();  // all six active
    director().SpawnNextPlatform();
    EXPECT_TRUE(
        log.Contains("Not enough inactive platforms in pool. 1 platforms could not be spawned."));

    for (int i = 0; i < 3; ++i)
        Object::Destroy(director().pooledPlatforms[static_cast<size_t>(i)]->gameObject());
    // Destroyed objects go at the end of the frame, so one frame has to pass before the next
    // start.
    Frames(1);
    // The same message is expected again, so the earlier one must not be left to satisfy the
    // check. Three rows remain for the four a start needs, which leaves one unplaced.
    log.Clear();
    director().StartGame();
    EXPECT_EQ(ActiveRowHeights().size(), 3u);
    EXPECT_TRUE(
        log.Contains("Not enough inactive platforms in pool. 1 platforms could not be spawned."));
}

TEST_F(GameplayTest, NormalModeChangesColourOnlyAtMultiplesOfThePeriod) {
    director().SetGameplayMode(0);
    const Color kept(0.1f, 0.2f, 0.3f, 1);
    const Color fresh(0.9f, 0.8f, 0.7f, 1);
    // With one entry in the palette, any draw gives the fresh colour and the result does not
    // depend on chance.
    director().NormalMode = {{"Fresh", 0, fresh}};
    struct Case {
        int score;
        Color expected;
    } cases[] = {{13, kept}, {11, kept}, {20, fresh}, {0, fresh}};
    for (const Case& c : cases) {
        director().NewColor = kept;
        director().CurrentScore = c.score;
        // Frees the first row of the pool, so the spawn below takes it again and the check can
        // read its wall.
        director().pooledPlatforms[0]->NewGameInit();
        director().SpawnNextPlatform();
        EXPECT_EQ(director().pooledPlatforms[0]->LeftWall->Color_1, c.expected) << c.score;
    }
}

// The chances rise in a straight line up to a cap, and the speeds start later. The gap's chance is
// 0.4 at 50 and stays at 0.8 from 100. Its speed share fits (score - 100) / 900, so 550 gives 0.5;
// the orb's fits (score - 250) / 1750, so 550 gives 0.1714.
TEST_F(GameplayTest, DifficultyFollowsTheScore) {
    struct Case {
        int score;
        float gap, orb, both, gapSpeed, orbSpeed, colorChance, interval;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 3},
        {50, 0.4f, 0.14f, 0.06f, 0, 0, 0.3f, 3},
        {100, 0.8f, 0.28f, 0.12f, 0, 0, 0.6f, 3},
        {300, 0.8f, 0.7f, 0.36f, 0.2222f, 0.0286f, 0.6f, 2},
        {550, 0.8f, 0.7f, 0.6f, 0.5f, 0.1714f, 0.6f, 1},
        {2000, 0.8f, 0.7f, 0.6f, 1, 1, 0.6f, 1},
    };
    Gameplay& g = director();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_NEAR(Frequency(c.score, [&] { return g.GetMoveProbability(true); }), c.gap, 0.03f);
        EXPECT_NEAR(Frequency(c.score, [&] { return g.GetMoveProbability(false); }), c.orb, 0.03f);
        EXPECT_NEAR(Frequency(c.score, [&] { return g.GetBothOrbsProbability(); }), c.both, 0.03f);
        EXPECT_NEAR(g.GetSpeedProbability(true), c.gapSpeed, 1e-3f);
        EXPECT_NEAR(g.GetSpeedProbability(false), c.orbSpeed, 1e-3f);
        // Starts at a value no draw should leave behind, because a failed draw has to write 0. The
        // interval of the last success is kept apart, since the final draw may fail.
        float interval = -1;
        float lastInterval = 0;
        EXPECT_NEAR(Frequency(c.score,
                              [&] {
                                  const bool changed = g.TryGetColorChange(interval);
                                  if (changed) {
                                      lastInterval = interval;
                                  } else {
                                      EXPECT_EQ(interval, 0.0f);
                                  }
                                  return changed;
                              }),
                    c.colorChance, 0.03f);
        // At score 0 no draw succeeds, so there is no interval to compare.
        if (c.colorChance > 0) {
            EXPECT_NEAR(lastInterval, c.interval, 1e-4f);
        }
        // This is the scale of a side piece, and half the gap is 24 - 20 * s. A scale of 1 gives
        // the widest half gap, 4, and 1.12 the narrowest, 1.6.
        const float s = g.GetRandomGap();
        EXPECT_TRUE(s >= 1.0f && s <= 1.12f);
    }
}

// Each revive costs one life and lays the rows afresh from 27. With no lives left, the game over
// goes to the result panel instead of the offer.
TEST_F(GameplayTest, RevivesRunOutAndRefillAtTheNextRun) {
    director().SetGameplayMode(0);
    area.brick->CurrentScore = 12;
    director().CurrentScore = 12;
    for (int revive = 0; revive < 2; ++revive) {
        director().CheckGameOver();
        director().AdRestart();
        EXPECT_EQ(area.brick->CurrentScore, 12);  // a revive keeps the score
        EXPECT_EQ(ActiveRowHeights(), (std::vector<float>{27, 37, 47, 57}));
    }
    EXPECT_EQ(panels->offers, 2);
    EXPECT_EQ(director().currentLives, 0);
    director().CheckGameOver();
    EXPECT_EQ(panels->offers, 2);
    EXPECT_EQ(panels->results, std::vector<int>{12});

    director().StartGame();
    EXPECT_EQ(director().currentLives, 2);

    StaticStrings::lifeInterval = 0;  // takes effect at the next run
    EXPECT_EQ(director().currentLives, 2);
    director().StartGame();
    director().CheckGameOver();
    EXPECT_EQ(panels->offers, 2);
    EXPECT_EQ(panels->results.size(), 2u);
}

// The two rules differ at equality: a score of 40 against a best of 40 is not reported, a
// multiplier of 6 against 6 is.
TEST_F(GameplayTest, OnlyAStrictlyBetterScoreIsReportedButAnEqualMultiplierIs) {
    director().SetGameplayMode(1);
    records->bestScore = 40;
    records->bestMultiplier = 6;
    area.brick->bestMultiplier = 6;
    director().CurrentScore = 40;
    director().ShowEndResult();
    EXPECT_EQ(records->reported,
              (std::vector<std::pair<int, UserStatsKey>>{{6, UserStatsKey::Multiplier}}));
    records->reported.clear();
    director().CurrentScore = 41;
    area.brick->bestMultiplier = 5;
    director().ShowEndResult();
    EXPECT_EQ(records->reported,
              (std::vector<std::pair<int, UserStatsKey>>{{41, UserStatsKey::ColorScore}}));
}

TEST_F(GameplayTest, OnANarrowScreenTheGapRangeIsADistance) {
    Camera::SetScreenSize(90, 2340);  // half the width: about 0.46 units
    director().SetGameplayMode(0);
    director().CurrentScore = 1000;  // the gap moves at most chances
    int moved = 0, spread = 0;
    for (int i = 0; i < 200; ++i) {
        PlatformManager& row = *director().pooledPlatforms[0];
        row.NewGameInit();
        row.SetUpPlatforms(Color::White(), false);
        const float s = row.LeftWall->transform().localScale().x;
        // The gap needs more room than this screen has, so the difference is negative and its size
        // is the range. At scale 1 it is 0.46 - 4.5, a range of about 4.04.
        const float range = std::fabs(director().GetScreenWidthPos(0) - (24.5f - 20.0f * s));
        EXPECT_LE(std::fabs(row.GapPlatform->transform().position().x), range + 1e-4f);
        const Movement& mover = *row.MovingPlatform;
        if (!mover.Move) continue;
        ++moved;
        spread += mover.maxMovePos - mover.minMovePos > 0.1f;
        EXPECT_LE(mover.minMovePos, mover.maxMovePos);
        EXPECT_GE(mover.minMovePos, -range - 1e-4f);
        EXPECT_LE(mover.maxMovePos, range + 1e-4f);
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(spread, 0);  // the gap still swings round its centre
}

// A column that holds the gap but not the margin beside it: every layout and every place the
// gap's mover takes keeps both side pieces reaching into the column.
TEST_F(GameplayTest, OnAWindowThatJustHoldsTheGapBothSidePiecesReachIntoIt) {
    Camera::SetScreenSize(410, 1170);  // half the column: about 4.2 units, the widest half gap 4
    director().SetGameplayMode(0);
    director().CurrentScore = 1000;
    const float column = director().GetScreenWidthPos(0);
    int tight = 0;
    for (int i = 0; i < 300; ++i) {
        PlatformManager& row = *director().pooledPlatforms[0];
        row.NewGameInit();
        row.SetUpPlatforms(Color::White(), false);
        const float halfGap = 24.0f - 20.0f * row.LeftWall->transform().localScale().x;
        // Skips layouts that have the half-unit margin. With a column of about 4.2, those that
        // stay have a half gap above 3.7, a scale below about 1.015.
        if (halfGap + 0.5f <= column) continue;
        ++tight;
        const Movement& mover = *row.MovingPlatform;
        // A gap without a mover stays where it is, so its own position stands for both ends.
        const float lo = mover.Move ? mover.minMovePos : row.GapPlatform->transform().position().x;
        const float hi = mover.Move ? mover.maxMovePos : lo;
        // With a half gap of 4 in a column of 4.2, the centre can shift by only about 0.2 either
        // way before a side piece leaves the view.
        for (float x : {row.GapPlatform->transform().position().x, lo, hi}) {
            EXPECT_GE(x - halfGap, -column - 1e-4f) << "gap at " << x << ", half gap " << halfGap;
            EXPECT_LE(x + halfGap, column + 1e-4f) << "gap at " << x << ", half gap " << halfGap;
        }
    }
    EXPECT_GT(tight, 5) << "layouts whose gap just fits";
}

}  // namespace
}  // namespace kolvant
