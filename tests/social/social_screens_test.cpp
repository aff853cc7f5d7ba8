// The built screens: the generated pictures, a board shown through the real rows, and the
// profile's buttons driving the panel.
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "social/avatar_art.h"
#include "social/social_callbacks.h"
#include "social/social_screens.h"
#include "social_fixture.h"

namespace kolvant {
namespace {

// Hashes the pixel data, so two separate sprites with the same picture give the same value, which
// comparing pointers would not reveal. A missing sprite or texture gives 0.
size_t PixelHash(const SpritePtr& sprite) {
    if (!sprite || !sprite->texture) return 0;
    const auto& p = sprite->texture->pixels();
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
}

TEST(AvatarArtTest, FourteenDistinctAvatarsAndThreeDistinctMedals) {
    const auto& avatars = GenerateAvatars();
    ASSERT_EQ(avatars.size(), 14u);
    // A set drops repeats, so a size of 14 at the end means that no two avatars share a hash.
    std::set<size_t> distinct;
    for (const auto& a : avatars) {
        ASSERT_TRUE(a && a->texture);
        EXPECT_EQ(a->shape, SpriteShape::Texture);
        const Texture2D& t = *a->texture;
        EXPECT_EQ(t.GetPixel(0, 0).a, 0.0f);  // round: the corners are clear
        // The middle column, 20 rows in from the last one, must lie inside the disc and be fully
        // opaque.
        EXPECT_EQ(t.GetPixel(t.width() / 2, t.height() - 20).a, 1.0f);
        distinct.insert(PixelHash(a));
    }
    EXPECT_EQ(distinct.size(), 14u);
    const auto& medals = GenerateRankIcons();
    ASSERT_EQ(medals.size(), 3u);
    EXPECT_NE(PixelHash(medals[0]), PixelHash(medals[1]));
    EXPECT_NE(PixelHash(medals[1]), PixelHash(medals[2]));
}

// Uses the real screen builders where SocialTest links its panels by hand, so these tests also
// cover the wiring of buttons and fields.
class SocialScreensTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PrefsStore::InstallInMemory(*engine);
        hub->controls().SetLatencyFrames(1);
        notice = &GameObject::Create("Notice").AddComponent<testing::FakeNotice>();
        NoticeBox::SetCurrent(notice);
        db = &GameObject::Create("DB").AddComponent<DBManager>();
        // As the loader hands it over; an unloaded record is never stored.
        db->LoadPlayerDataInDB({});
        db->StopAllCoroutines();
        // Avatar 2 is the starting point: the tests expect picture 2 at first and 3 after one step
        // forward.
        db->UpdatePlayerData("Id_123", 2, "Alice", 500, 40, 25, 7);

        canvas = &ui::Canvas("Screens").Build();
        Image* menuPic = &GameObject::Create("MenuPic", &canvas->transform()).AddComponent<Image>();
        Text* normalMM = &testing::AddText(&canvas->transform(), "NormalMM");
        // Only the menu picture and the Normal best text are linked. The null links make the panel
        // work without the other menu parts.
        profileScreen =
            BuildProfileScreen(canvas->transform(), {menuPic, nullptr, normalMM, nullptr, nullptr});
        // Takes the profile, so the profile screen has to be built first.
        boardsScreen = BuildLeaderboardScreen(canvas->transform(), profileScreen.profile);

        flow = &GameObject::Create("Flow").AddComponent<ScreenFlowCallbacks>();
        // Records each requested state in place of a real screen change.
        flow->setCanvasState = [this](const std::string& s) { states.push_back(s); };

        GameObject& gm = GameObject::Create("GameManager");
        gm.SetActive(false);
        game = &gm.AddComponent<GameManager>();
        game->userProfile = profileScreen.profile;
        game->leaderboardManager = boardsScreen.manager;
        game->RankIcons = GenerateRankIcons();
        gm.SetActive(true);
        Frames(1);
    }
    void TearDown() override {
        // Lets requests still in flight end while the notice box is in place.
        Frames(40);
        NoticeBox::SetCurrent(nullptr);
        ServicesTest::TearDown();
    }

    testing::FakeNotice* notice = nullptr;
    DBManager* db = nullptr;
    GameManager* game = nullptr;
    GameObject* canvas = nullptr;
    ProfileScreen profileScreen;
    LeaderboardScreen boardsScreen;
    ScreenFlowCallbacks* flow = nullptr;
    std::vector<std::string> states;
};

TEST_F(SocialScreensTest, BoardTabsFillTheScrollListAndThePlayersRow) {
    // Scores run from 100 down to 94, all above Alice's Color best of 25, so she comes eighth of
    // eight.
    for (int i = 0; i < 7; ++i)
        hub->store().Exec("INSERT INTO leaderboard_entries VALUES(?, ?, ?, ?, '1', 0, ?)",
                          {settings.colorBoardKey, fmt::format("p{}", i), fmt::format("P{}", i),
                           int64_t(100 - i), int64_t(i)});
    // Puts Alice's own entry on the board; the frames that follow let it be stored before the tab
    // asks for the list.
    boardsScreen.manager->Submit(true, true);
    Frames(20);
    boardsScreen.streakTab->Press();
    // Checked before any frame runs: the overlay must appear with the press itself, and be gone
    // once the rows have arrived.
    EXPECT_TRUE(boardsScreen.loader->gameObject().activeSelf());
    Frames(20);

    LeaderboardManager& m = *boardsScreen.manager;
    EXPECT_FALSE(m.LevelRankingPanel->activeSelf());
    EXPECT_TRUE(m.StreakRankingPanel->activeSelf());
    Transform* rows = m.StreakRankingParent.get();
    // The first page is five entries plus the load-more row.
    ASSERT_EQ(rows->childCount(), 6);
    auto* first = rows->GetChild(0)->gameObject().GetComponent<LeaderboardCell>();
    EXPECT_EQ(first->RankIcon->sprite, GenerateRankIcons()[0]);
    // The avatar stored as the text '1' selects index 1 of the generated pictures.
    EXPECT_EQ(first->ProfilePic->sprite, GenerateAvatars()[1]);
    EXPECT_EQ(m.PlayerInfo->Rank->text, "8th");
    EXPECT_EQ(m.PlayerInfo->Name->text, "Alice (YOU)");
    EXPECT_EQ(m.PlayerInfo->ProfilePic->sprite, GenerateAvatars()[2]);
    EXPECT_FALSE(boardsScreen.loader->gameObject().activeSelf());

    // The load-more row's own button asks for the next five.
    auto* more = rows->GetChild(5)->gameObject().GetComponent<LeaderboardCell>();
    ASSERT_TRUE(more->LoadMore->activeSelf());
    // Only three of the eight entries are left after the first five, so the list grows from 6 rows
    // to 9.
    more->LoadMore->GetComponent<Button>()->Press();
    Frames(20);
    EXPECT_EQ(rows->childCount(), 9);  // 8 entries and the load-more row
}

TEST_F(SocialScreensTest, ProfileButtonsPickAvatarRenameAndClose) {
    UserProfile& p = *profileScreen.profile;
    EXPECT_EQ(profileScreen.nameField->text(), "Alice");
    EXPECT_EQ(p.MenuProfilePic->sprite, GenerateAvatars()[2]);
    EXPECT_EQ(p.NormalScoreMM->text, "Best : 40");

    profileScreen.avatarButton->Press();
    EXPECT_TRUE(p.profilePicPanel->activeSelf());
    // The picker's buttons are found by object name, so renaming "Next" or "SELECT" in the built
    // screen breaks this test.
    for (Button* b : p.profilePicPanel->GetComponentsInChildren<Button>()) {
        if (b->gameObject().name() == "Next") b->Press();
    }
    EXPECT_EQ(p.SelectionPP->sprite, GenerateAvatars()[3]);
    for (Button* b : p.profilePicPanel->GetComponentsInChildren<Button>()) {
        if (b->gameObject().name() == "SELECT") {
            b->Press();
            // One press is enough, and it closes the picker whose buttons are being walked.
            break;
        }
    }
    EXPECT_FALSE(p.profilePicPanel->activeSelf());
    profileScreen.nameField->SetText("Bo");
    // Saving writes the typed name and the picked avatar to the record together.
    profileScreen.saveButton->Press();
    EXPECT_EQ(db->userName, "Bo");
    EXPECT_EQ(db->profilePictureIndex, 3);

    profileScreen.closeButton->Press();
    // The whole list is compared, so a second request for a screen would fail as well.
    EXPECT_EQ(states, std::vector<std::string>{"Menu"});
}

}  // namespace
}  // namespace kolvant
