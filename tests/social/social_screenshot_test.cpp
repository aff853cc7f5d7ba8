// The leaderboard screen and the profile panel drawn through an offscreen GL context and saved
// as PNGs for a person to look at; a few pixels are checked so a broken layout fails here too.
#include <cstdio>

#include <fmt/format.h>

#include "backend/run_records.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "run/palette.h"
#include "run/run_record.h"
#include "run/run_tape.h"
#include "social/avatar_art.h"
#include "social/social_screens.h"
#include "social_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

// A loose match for telling theme colours apart. ThePanelsHideTheMenuBeneath needs a much tighter
// one, because there a faint trace of white already counts.
bool Near(const Color& a, const Color& b) {
    return testing::ColorsNear(a, b, 0.08f);
}

// Each test arranges the real screens, calls Shoot, and then reads pixels of that picture through
// At, using positions taken from the live layout.
class SocialScreenshotTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Skipping here leaves SetUp at once, with the database, canvas and screens never built.
        // TearDown still runs, which is why it checks the context again before running frames.
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        PrefsStore::InstallInMemory(*engine);
        hub->controls().SetLatencyFrames(1);
        // Set before the screens are built, so that canvas positions match the picture that is
        // captured.
        UISystem::Get().SetScreenSize({testing::kShotWidth, testing::kShotHeight});
        db = &GameObject::Create("DB").AddComponent<DBManager>();
        // As the loader hands it over; an unloaded record is never stored.
        db->LoadPlayerDataInDB({});
        db->StopAllCoroutines();
        // At 13 characters the name is longer than the 8 allowed when a player edits it, so the
        // layout is seen with a long one.
        db->UpdatePlayerData("Id_123", 5, "Player_225621", 500, 40, 25, 7);

        // Built before the two screens so that it lies beneath them. ThePanelsHideTheMenuBeneath
        // looks it up by the name "Backdrop".
        canvas = &ui::Canvas("Screens")
                      .Children({ui::Image("Backdrop", Palette::backdrop).Stretch()})
                      .Build();
        profile = BuildProfileScreen(canvas->transform(), {});
        boards = BuildLeaderboardScreen(canvas->transform(), profile.profile);
        GameObject& gm = GameObject::Create("GameManager");
        gm.SetActive(false);
        game = &gm.AddComponent<GameManager>();
        game->userProfile = profile.profile;
        game->leaderboardManager = boards.manager;
        game->RankIcons = GenerateRankIcons();
        gm.SetActive(true);
        // Points the tape at the test's own directory, where the watch-button test saves its runs.
        RunTape::Install().folder = (dir / "replays").string();
        Frames(1);
    }
    void TearDown() override {
        if (testing::OffscreenContext()) Frames(40);
        ServicesTest::TearDown();
    }

    // Runs two frames so that changes just made reach the layout and the picture. The result is
    // kept in shot_ rather than returned, as gtest's ASSERT macros need a void function.
    void Shoot(const std::string& name) {
        Frames(2);
        shot_ = testing::Capture(name);
        ASSERT_TRUE(shot_.ok());
    }
    // Reads the last picture taken, not the live scene: after a change, call Shoot again before
    // reading.
    Color At(Vector2 canvasPoint) const { return shot_.AtCanvas(canvasPoint); }
    static Rect RectOf(GameObject& o) { return RectTransform::Of(o)->CanvasRect(); }
    Vector2 CenterOf(GameObject& o) { return RectOf(o).center(); }
    // True only when the overlap has both width and height. Boxes spanning x from 0 to 10 and from
    // 10 to 20 share an edge of width 0 and do not meet.
    static bool Meet(GameObject& a, GameObject& b) {
        const Rect both = Rect::Intersect(RectOf(a), RectOf(b));
        return both.width > 0 && both.height > 0;
    }

    testing::Capture shot_;
    DBManager* db = nullptr;
    GameManager* game = nullptr;
    GameObject* canvas = nullptr;
    ProfileScreen profile;
    LeaderboardScreen boards;
};

TEST_F(SocialScreenshotTest, LeaderboardWithRowsAndThePlayersRow) {
    // Both screens are built on the same canvas, so the one not under test is hidden to keep it
    // out of the picture.
    profile.root->SetActive(false);
    // Scores fall by 60 from 900 to 420, all above the player's 40, and the names run from
    // Player_100 in steps of 37.
    for (int i = 0; i < 9; ++i)
        hub->store().Exec(
            "INSERT INTO leaderboard_entries VALUES(?, ?, ?, ?, ?, 0, ?)",
            {settings.normalBoardKey, fmt::format("p{}", i), fmt::format("Player_{}", 100 + 37 * i),
             int64_t(900 - 60 * i), std::to_string(i), int64_t(i)});
    // The second entry's run can be watched.
    ASSERT_TRUE(backend::RunRecords(hub->store())
                    .Keep(settings.normalBoardKey, "p1", "Player_137", 840, "a run"));
    boards.manager->Submit(true, false);
    Frames(20);
    boards.levelTab->Press();
    Frames(20);
    Shoot("social_leaderboard.png");

    // The open tab in the Normal accent, the other in the card colour.
    EXPECT_TRUE(
        Near(At(CenterOf(boards.levelTab->gameObject()) + Vector2(-180, 0)), ui::Theme::accent));
    EXPECT_FALSE(Near(At(CenterOf(boards.streakTab->gameObject()) + Vector2(-180, 0)),
                      ui::Theme::accentColorMode));
    // The first row's medal is gold at its centre's left, where no pip is.
    LeaderboardCell* first = boards.manager->LevelRankingParent->GetChild(0)
                                 ->gameObject()
                                 .GetComponent<LeaderboardCell>();
    // Must hold before the pixel is read: a hidden icon would leave some other colour at that
    // point.
    ASSERT_TRUE(first->RankIcon->gameObject().activeInHierarchy());
    const Color gold = Color::FromBytes(0xF5, 0xC5, 0x18);
    // Canvas y grows upwards, so this reads 30 units below the medal's centre.
    EXPECT_TRUE(Near(At(CenterOf(first->RankIcon->gameObject()) + Vector2(0, -30)), gold));

    // Only the row with a kept run offers it, in the accent, clear of its name and score.
    EXPECT_FALSE(first->Watch->activeInHierarchy());
    LeaderboardCell* second = boards.manager->LevelRankingParent->GetChild(1)
                                  ->gameObject()
                                  .GetComponent<LeaderboardCell>();
    ASSERT_TRUE(second->Watch->activeInHierarchy());
    EXPECT_TRUE(Near(At(CenterOf(*second->Watch) + Vector2(-40, 30)), ui::Theme::accent));
    EXPECT_FALSE(Meet(*second->Watch, second->Name->gameObject()));
    EXPECT_FALSE(Meet(*second->Watch, second->Score->gameObject()));
}

TEST_F(SocialScreenshotTest, ProfilePanelAndAvatarPicker) {
    boards.root->SetActive(false);
    Shoot("social_profile.png");
    EXPECT_TRUE(
        Near(At(CenterOf(profile.saveButton->gameObject()) + Vector2(-200, 0)), ui::Theme::accent));

    profile.avatarButton->Press();
    // The picker needs a picture of its own, since the earlier one was taken before the press.
    Shoot("social_avatar_picker.png");
    EXPECT_TRUE(profile.profile->profilePicPanel->activeSelf());
}

// The watch buttons of the kept bests have a row of their own between the cards and the save
// button, centred whichever are shown, on a tall phone's screen, at 9:16 and narrower.
TEST_F(SocialScreenshotTest, TheProfilesWatchButtonsHaveARowOfTheirOwn) {
    boards.root->SetActive(false);
    UserProfile& p = *profile.profile;
    // Saves a small run, with the running version and a single frame, under the file name RunTape
    // gives to that mode's best.
    auto keep = [&](GameMode mode) {
        RunRecord kept;
        kept.version = engine->options().version;
        kept.mode = mode;
        kept.screenWidth = 540;
        kept.screenHeight = 1170;
        kept.frames.push_back({0.01f, {}});
        std::string error;
        ASSERT_TRUE(
            SaveRunRecord((dir / "replays" / RunTape::BestFileName(mode)).string(), kept, error))
            << error;
    };
    // The folder has to exist before keep saves into it. The first check then runs with no kept
    // run at all.
    std::filesystem::create_directories(dir / "replays");
    p.UpdateFields();
    Frames(2);
    EXPECT_FALSE(p.WatchNormal->activeSelf());
    EXPECT_EQ(p.WatchLabel->text, "Your best runs can be watched here");

    keep(GameMode::Normal);
    // The test refreshes the panel after each saved run, before it looks at the buttons.
    p.UpdateFields();
    Frames(2);
    ASSERT_TRUE(p.WatchNormal->activeInHierarchy());
    EXPECT_FALSE(p.WatchColor->activeSelf());
    // A lone button must sit in the middle of the dialog, to within one unit, and not keep a gap
    // for the hidden one.
    EXPECT_NEAR(CenterOf(*p.WatchNormal).x, CenterOf(*profile.dialog).x, 1);

    keep(GameMode::Color);
    p.UpdateFields();
    // The cards are reached as the parents of their texts, so an extra object between a text and
    // its card would change what is measured.
    GameObject& card = p.NormalScore->transform().parent()->gameObject();
    GameObject& multiplierCard = p.Multiplier->transform().parent()->gameObject();
    // Width to height is 0.5625 for 720 by 1280 and 0.4 for 540 by 1350, the narrowest shape
    // tried.
    for (Vector2 screen : {Vector2(testing::kShotWidth, testing::kShotHeight), Vector2(720, 1280),
                           Vector2(540, 1350)}) {
        UISystem::Get().SetScreenSize(screen);
        // The layout has to follow the new screen size before any box is measured.
        Frames(2);
        const Rect dialog = RectOf(*profile.dialog);
        for (GameObject* watch : {&*p.WatchNormal, &*p.WatchColor}) {
            EXPECT_TRUE(watch->activeInHierarchy());
            const Rect r = RectOf(*watch);
            // Two opposite corners inside the dialog mean that the whole upright box is inside.
            EXPECT_TRUE(dialog.Contains(r.min()) && dialog.Contains(r.max())) << screen.x;
            EXPECT_LT(r.max().y, RectOf(card).min().y) << "under the cards at " << screen.x;
            EXPECT_GT(r.min().y, RectOf(profile.saveButton->gameObject()).max().y) << screen.x;
            EXPECT_FALSE(Meet(*watch, multiplierCard));
            EXPECT_GE(r.height, 120) << "a touch target";
        }
        EXPECT_FALSE(Meet(*p.WatchNormal, *p.WatchColor));
    }
    // Back to the size of the capture, since the loop ended on 540 by 1350.
    UISystem::Get().SetScreenSize({testing::kShotWidth, testing::kShotHeight});
    Shoot("social_profile_watch.png");
    EXPECT_TRUE(Near(At(CenterOf(*p.WatchColor) + Vector2(-170, 0)), ui::Theme::accentColorMode));
    EXPECT_EQ(p.WatchLabel->text, "WATCH YOUR BEST RUN");
}

// Both open over the menu: a bright stand-in for its buttons and texts must not show through
// where the rows are read.
TEST_F(SocialScreenshotTest, ThePanelsHideTheMenuBeneath) {
    Transform* backdrop = canvas->transform().Find("Backdrop");
    ASSERT_TRUE(backdrop);
    // Its parent is the backdrop, not the canvas, so the white sheet covers the backdrop but stays
    // beneath both panels.
    ui::Image("MenuStandIn", Color::White()).Stretch().Build(backdrop);
    auto plainPanel = [](const Color& c) {
        // If 5% of the white came through a channel at 0.2, it would rise by 0.05 * 0.8 = 0.04:
        // too much for 0.015, yet within the 0.08 of Near.
        return testing::ColorsNear(c, ui::Theme::panel, 0.015f);
    };

    boards.root->SetActive(false);
    Shoot("social_profile_over_menu.png");
    EXPECT_TRUE(plainPanel(At(CenterOf(*profile.dialog) + Vector2(-420, 0))));

    // The screens swap places, so each is judged alone against the white sheet.
    profile.root->SetActive(false);
    boards.root->SetActive(true);
    Shoot("social_leaderboard_over_menu.png");
    EXPECT_TRUE(plainPanel(At({25, 1170})));
}

}  // namespace
}  // namespace kolvant
