// The Daily run through the real game scene: the menu's Daily button plays Normal mode on the
// day's course, whatever the device's own seed, and its score goes to the day's board only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "player/db_manager.h"
#include "run/brick_controller.h"
#include "run/daily_run.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "scene_backends.h"
#include "scene_game.h"
#include "services/services.h"
#include "support/engine_fixture.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

// MakeGameEngine's clock starts at 2026-01-01T00:00:00Z plus the seed in seconds.
constexpr uint32_t kLateOnNewYearsDay = 86'400 - 300;

// Matches the label exactly against every Text below each button and returns the first button that
// has it, or null when none does, so callers must check before pressing.
Button* MenuButton(const std::string& label) {
    for (Button* b : GameObject::FindObjectsOfType<Button>())
        for (Text* t : b->gameObject().GetComponentsInChildren<Text>())
            if (t->text == label) return b;
    return nullptr;
}

// Where the pieces of the rows laid out for the run stand, in order.
std::vector<float> Course() {
    // Pairs hold y before x, so the sort below runs by row height first and by x within a row. The
    // order in which the objects are found therefore doesn't affect the result.
    std::vector<std::pair<float, float>> at;
    for (Platform* p : GameObject::FindObjectsOfType<Platform>()) {
        const Vector3 pos = p->transform().position();
        // Rounding to hundredths keeps tiny float differences from making two equal courses
        // compare unequal: a piece at x 1.234, y 5 becomes the pair (5, 1.23).
        at.emplace_back(std::round(pos.y * 100) / 100, std::round(pos.x * 100) / 100);
    }
    std::sort(at.begin(), at.end());
    std::vector<float> out;
    for (auto [y, x] : at) out.insert(out.end(), {y, x});
    return out;
}

// Fetches the player's own entry on the board `key`, stepping the engine for up to 200 frames
// until the answer arrives. The error handler does nothing, so a failed request and one that is
// never answered both end as an empty optional.
std::optional<LeaderboardEntry> Entry(Engine& engine, const std::string& key) {
    std::optional<LeaderboardEntry> got;
    ServiceHub::Find()->leaderboards().GetPersonalEntry(key).Then(
        [&](const LeaderboardEntry& e) { got = e; }, [](const ServiceError&) {});
    for (int i = 0; i < 200 && !got; ++i) engine.Step(testing::kSceneFrame);
    return got;
}

class DailyBoardTest : public testing::SceneBackendTest {};
KOLVANT_ON_BOTH_BACKENDS(DailyBoardTest);

TEST_P(DailyBoardTest, EveryPlayerGetsTheDaysCourseAndItsScoreGoesToTheDaysBoardOnly) {
    LogCapture log;
    std::vector<std::vector<float>> courses;
    // Device seeds seven seconds apart, 23:55:00 and 23:55:07 on the same UTC day, so only the
    // seed differs and not the date.
    for (uint32_t deviceSeed : {kLateOnNewYearsDay, kLateOnNewYearsDay + 7}) {
        // Destroys the old engine first; assigning alone would build the new one while the old one
        // still existed.
        engine.reset();
        engine = MakeGame(deviceSeed);
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        Gameplay& director = *Gameplay::Instance();
        Button* daily = MenuButton("DAILY");
        ASSERT_TRUE(daily);
        daily->Press();
        ASSERT_TRUE(director.dailyRun);
        EXPECT_EQ(director.gameMode, GameMode::Normal);
        EXPECT_EQ(director.dailyDate, "2026-01-01");
        engine->Step(testing::kSceneFrame);
        courses.push_back(Course());
        // The second device is there only for its course; the score and board checks need just the
        // first.
        if (courses.size() > 1) break;

        // A score of 42, then the brick falls; the revive offers run out to the results.
        DBManager& db = *DBManager::Instance();
        // Read before the run, so that a Daily score written to Normal's best would show up in the
        // comparison below.
        const int normalBest = db.NormalScore;
        BrickController& brick = *director.controller;
        brick.HandleInput({10, testing::kSceneHeight / 2.0f});
        director.CurrentScore = 42;
        // Waits for both the game over and the panel's change away from Game, giving up after 3000
        // frames.
        for (int i = 0; i < 3000 && !(brick._gameState == GameState::GameOver &&
                                      PanelManager::Instance()->selectedPanel != PanelTypes::Game);
             ++i) {
            engine->Step(testing::kSceneFrame);
            // Set again after each frame until the game is over, so whatever the brick earns on
            // its way down doesn't alter the expected 42.
            if (brick._gameState != GameState::GameOver) director.CurrentScore = 42;
        }
        engine->RunFor(3.0f, testing::kSceneFrame);
        EXPECT_EQ(director.dailyBest, 42);
        EXPECT_EQ(db.NormalScore, normalBest) << "Normal's best is for Normal runs";
        const std::string normalKey = ServiceHub::Find()->settings().normalBoardKey;
        auto today = Entry(*engine, daily::BoardKey(normalKey, "2026-01-01"));
        ASSERT_TRUE(today);
        EXPECT_EQ(today->Score, 42);
        EXPECT_EQ(today->Rank, 1);
        auto normal = Entry(*engine, normalKey);
        ASSERT_TRUE(normal);
        // The lookup itself has to succeed; a rank of 0 in the entry is what tells that no score
        // is there.
        EXPECT_EQ(normal->Rank, 0) << "nothing went to Normal's board";
    }
    // Checked before indexing. The non-empty check after it matters too, since two empty courses
    // would compare equal.
    ASSERT_EQ(courses.size(), 2u);
    EXPECT_FALSE(courses[0].empty());
    EXPECT_EQ(courses[0], courses[1]) << "devices of other seeds lay out the same rows";
}

TEST(DailyRunSceneTest, AfterMidnightUtcTheDailyRunIsTheNextDays) {
    std::vector<float> before, after;
    // The seeds set the clock to 23:55:00 on 1 January and 00:01:00 on 2 January.
    for (uint32_t deviceSeed : {kLateOnNewYearsDay, 86'400u + 60}) {
        auto engine = testing::MakeGameEngine(deviceSeed);
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        Gameplay& director = *Gameplay::Instance();
        director.StartDaily();
        engine->Step(testing::kSceneFrame);
        (before.empty() ? before : after) = Course();
        EXPECT_EQ(director.dailyDate, deviceSeed < 86'400 ? "2026-01-01" : "2026-01-02");
    }
    EXPECT_NE(before, after);
}

TEST(DailyRunSceneTest, RunsPlayedBeforeDoNotChangeTheDaysCourse) {
    auto colours = [](const Gameplay& g) {
        std::vector<int> ids;
        for (const ColorProperty& c : g.NormalMode) ids.push_back(c.colorId);
        return ids;
    };
    std::vector<float> first, later;
    std::vector<int> firstColours, laterColours;
    // Both passes use the same seed, so the state left by earlier play is the only difference
    // between them.
    for (bool playedBefore : {false, true}) {
        auto engine = testing::MakeGameEngine(kLateOnNewYearsDay);
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        Gameplay& director = *Gameplay::Instance();
        if (playedBefore) {
            // What earlier runs leave: movers turned back, the colours drawn in another order.
            for (const Ref<PlatformManager>& row : director.pooledPlatforms)
                for (const Ref<Movement>& m :
                     {row->MovingPlatform, row->MovingOrb_1, row->MovingOrb_2})
                    if (m) m->direction = -1;
            std::reverse(director.NormalMode.begin(), director.NormalMode.end());
        }
        // Comes after the leftovers are planted, as starting the Daily run is what must clear
        // their effect.
        director.StartDaily();
        director.controller->HandleInput({10, testing::kSceneHeight / 2.0f});
        // Two seconds of play give a leftover direction time to show as different positions.
        engine->RunFor(2.0f, testing::kSceneFrame);
        (playedBefore ? later : first) = Course();
        (playedBefore ? laterColours : firstColours) = colours(director);
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, later);
    EXPECT_EQ(firstColours, laterColours);
}

}  // namespace
}  // namespace kolvant
