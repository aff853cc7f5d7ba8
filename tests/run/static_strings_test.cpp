/*
 * Pins constants and a comparison that other code relies on: the exact wording and spacing of
 * prompts, the numbers behind enumerators, and how close two colours must be to count as equal.
 * The three tests share no state.
 */
#include <gtest/gtest.h>

#include "run/color_property.h"
#include "run/game_enums.h"
#include "run/static_strings.h"

namespace kolvant {
namespace {

TEST(StaticStrings, PromptTextsKeepTheirSpacing) {
    EXPECT_EQ(StaticStrings::QuitGame, "Are you sure you want to quit ?");
    EXPECT_EQ(StaticStrings::SignOut,
              "You're About to Sign Out ! \nAre you sure you want to proceed?");
    EXPECT_EQ(StaticStrings::ResetData,
              "<color=#F7A955>Warning !!</color>\n All data will be lost.\n Do you want to "
              "continue?");
    EXPECT_TRUE(StaticStrings::RateUs.empty());
    EXPECT_TRUE(StaticStrings::MoreGames.empty());
    EXPECT_FALSE(StaticStrings::PrivacyPolicy.empty());
}

// Reordering an enumeration shifts its numbers and fails here; each score key must also keep the
// same number as its game mode.
TEST(StaticStrings, StoredEnumerationValuesAreFixed) {
    EXPECT_EQ(static_cast<int>(GameState::GameOver), 6);
    EXPECT_EQ(static_cast<int>(GameState::GameRestart), 5);
    EXPECT_EQ(static_cast<int>(GameMode::Color), 1);
    EXPECT_EQ(static_cast<int>(UserStatsKey::ColorScore), static_cast<int>(GameMode::Color));
    EXPECT_EQ(static_cast<int>(UserStatsKey::NormalScore), static_cast<int>(GameMode::Normal));
    EXPECT_EQ(static_cast<int>(WallType::Animate), 6);
    EXPECT_EQ(static_cast<int>(PanelTypes::Leaderboard), 5);
    EXPECT_EQ(static_cast<int>(HapticType::Long), 3);
    EXPECT_EQ(static_cast<int>(QualityLevel::High), 2);
}

TEST(ColorsEqual, ThresholdOnSquaredDistance) {
    const Color base(0.5f, 0.25f, 0.75f, 1.0f);
    struct Case {
        float delta;
        bool equal;
    } cases[] = {{0.0f, true}, {5e-6f, true}, {1.1e-5f, false}, {0.01f, false}};
    // The distance is squared: a delta of 5e-6 gives 2.5e-11 and is equal, 1.1e-5 gives 1.21e-10
    // and is not. Both argument orders are tried, so the comparison must be symmetric.
    for (const Case& c : cases) {
        Color other = base;
        other.g += c.delta;
        EXPECT_EQ(ColorsEqual(base, other), c.equal) << c.delta;
        EXPECT_EQ(ColorsEqual(other, base), c.equal) << c.delta;
    }
    // Alpha counts like any other component.
    EXPECT_FALSE(ColorsEqual(Color::White(), Color(1, 1, 1, 0.5f)));
}

}  // namespace
}  // namespace kolvant
