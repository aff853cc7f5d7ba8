// The profile panel: refreshing from the record, the name rules, saving to the record and both
// boards, the avatar picker, new bests and the closing flows.
#include "engine/prefs/player_prefs.h"
#include "social_fixture.h"

namespace kolvant {
namespace {

using testing::SocialTest;

class UserProfileTest : public SocialTest {
protected:
    // The keys come from the settings, so the tests read the same boards that the panel submits
    // to.
    const std::string& normal() const { return settings.normalBoardKey; }
    const std::string& color() const { return settings.colorBoardKey; }
};

// The body calls nothing on the panel: what it checks was put there by SetUp, when the record was
// written.
TEST_F(UserProfileTest, RefreshShowsTheRecordAndClosesTheNotice) {
    EXPECT_EQ(profile->UserName->text(), "Alice");
    EXPECT_EQ(profile->profilePicIndex, 3);
    // Loops over the addresses of the link fields, hence the extra dereference before the sprite
    // is read.
    for (auto* image :
         {&profile->MainProfilePic, &profile->MenuProfilePic, &profile->MenuButtonProfilePic})
        EXPECT_EQ((*image)->sprite, avatars[3]);
    EXPECT_EQ(profile->NormalScore->text, "40");
    EXPECT_EQ(profile->ColorScore->text, "25");
    EXPECT_EQ(profile->Multiplier->text, "7");
    EXPECT_EQ(profile->NormalScoreMM->text, "Best : 40");
    EXPECT_EQ(profile->ColorScoreMM->text, "Best : 25");
    // The last notice hides both the box and its close button, although it still carries a text.
    ASSERT_FALSE(notice->calls.empty());
    EXPECT_FALSE(notice->calls.back().panel);
    EXPECT_FALSE(notice->calls.back().closeB);
    EXPECT_EQ(notice->calls.back().text, "Successful..");
}

TEST_F(UserProfileTest, NameRulesCountUtf16UnitsAndRejectBlankNames) {
    struct Case {
        std::string name;
        const char* error;  // null: saved as typed
    };
    // The limit is 8 UTF-16 units. Four emoji take two units each and just fit; one more letter
    // makes 9 and is refused. Blank covers tabs and the wide space U+3000 too, while leading
    // spaces before a real name are kept.
    const Case cases[] = {
        {"Abcdefgh", nullptr},
        {"Abcdefghi", "Username cannot be more than 8 characters."},
        {"   ", "Username cannot be empty."},
        {"", "Username cannot be empty."},
        {"\t \u3000", "Username cannot be empty."},
        {"  Bob", nullptr},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", nullptr},  // 8 letters, 16 bytes
        {"\U0001F600\U0001F600\U0001F600\U0001F600", nullptr},          // 4 × 2 units
        {"\U0001F600\U0001F600\U0001F600\U0001F600a", "Username cannot be more than 8 characters."},
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts Alice back for each case, so a name saved by an earlier one cannot pass for the
        // result of this one.
        db->UpdatePlayerData("Id_123", 3, "Alice", 500, 40, 25, 7);
        // Cleared after the record update, because that update refreshes the panel and posts a
        // notice of its own.
        notice->calls.clear();
        profile->UserName->SetText(c.name);
        profile->UpdateProfile();
        ASSERT_FALSE(notice->calls.empty());
        if (c.error) {
            // A refusal posts one notice, with a close button so it can be dismissed, and leaves
            // both the record and the stored preferences alone.
            EXPECT_EQ(notice->calls.size(), 1u);
            EXPECT_TRUE(notice->calls[0].panel);
            EXPECT_TRUE(notice->calls[0].closeB);
            EXPECT_EQ(notice->calls[0].text, c.error);
            EXPECT_EQ(db->userName, "Alice");
            EXPECT_EQ(PlayerPrefs::GetString("UserName", ""), "Alice");
        } else {
            ++saved;
            EXPECT_TRUE(notice->calls[0].panel);
            // While saving, the notice has no close button. The final notice and the new name are
            // checked without running a frame, so both must be there when UpdateProfile returns.
            EXPECT_FALSE(notice->calls[0].closeB);
            EXPECT_EQ(notice->calls[0].text, "Updating User Profile...");
            EXPECT_EQ(notice->calls.back().text, "Successful..");
            EXPECT_EQ(db->userName, c.name);
            EXPECT_EQ(PlayerPrefs::GetString("UserName", ""), c.name);
            EXPECT_EQ(profile->UserName->text(), c.name);
        }
    }
    // Abcdefgh, the indented Bob, the eight accented letters and the four emoji.
    EXPECT_EQ(saved, 4);
}

TEST_F(UserProfileTest, LongGeneratedNameIsShownUnchangedAndRefusedUnchanged) {
    const std::string guest = "Guest_1234567890a";  // 17 characters
    db->UpdatePlayerData("Id_123", 3, guest, 500, 40, 25, 7);
    EXPECT_EQ(profile->UserName->text(), guest);
    // The length rule applies on saving only: a longer name already in the record is shown in
    // full, but cannot be saved again from the panel.
    profile->UpdateProfile();
    EXPECT_EQ(notice->calls.back().text, "Username cannot be more than 8 characters.");
    EXPECT_EQ(db->userName, guest);
}

TEST_F(UserProfileTest, RenameResubmitsBothBoardsWithTheAvatarAsExtraText) {
    // The order is needed: opening starts from the record's avatar 3, one step forward makes it 4,
    // SetProfilePicture accepts the pick, and UpdateProfile writes it to the record.
    profile->StatusProfilePicPanel(true);
    profile->ChangeProfilePicture(true);
    profile->SetProfilePicture();
    profile->UserName->SetText("Zed");
    profile->UpdateProfile();
    // The record is written at once, but the board submissions take frames to arrive.
    Settle();

    EXPECT_EQ(db->profilePictureIndex, 4);
    EXPECT_EQ(PlayerPrefs::GetInt("ProfilePic", 0), 4);
    EXPECT_EQ(game->myPlayerData.GetPlayerName(), "Zed");
    for (const std::string* key : {&normal(), &color()}) {
        auto entries = Board(*key);
        // Nothing else was seeded, so a second entry would mean that the rename had added a player
        // instead of updating one.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Username, "Zed");
        EXPECT_EQ(entries[0].Extra, "4");
    }
    // The rename sends the stored bests along unchanged.
    EXPECT_EQ(Board(normal())[0].Score, 40);
    EXPECT_EQ(Board(color())[0].Score, 25);
}

TEST_F(UserProfileTest, PickerWrapsAndAnUnsavedPickIsDiscardedOnReopen) {
    profile->StatusProfilePicPanel(true);
    EXPECT_TRUE(picker->activeSelf());
    EXPECT_EQ(profile->SelectionPP->sprite, avatars[3]);

    // Starts from the last of the 14 avatars, so one step forward must give 0 and one step back
    // from there 13.
    profile->profilePicIndex = 13;
    profile->ChangeProfilePicture(true);
    EXPECT_EQ(profile->profilePicIndex, 0);
    EXPECT_EQ(profile->SelectionPP->sprite, avatars[0]);
    profile->ChangeProfilePicture(false);
    EXPECT_EQ(profile->profilePicIndex, 13);
    EXPECT_EQ(profile->SelectionPP->sprite, avatars[13]);

    profile->SetProfilePicture();
    EXPECT_EQ(profile->MainProfilePic->sprite, avatars[13]);
    EXPECT_EQ(pickerPopUp->closes, 1);
    // Hidden without running a frame, because FakePopUp calls back at once.
    EXPECT_FALSE(picker->activeSelf());

    profile->OnDisableProfilePanel();
    EXPECT_EQ(panelPopUp->closes, 1);
    EXPECT_EQ(screens->states, std::vector<std::string>{"Menu"});
    // Accepting a picture changes only the panel; the record keeps 3 until UpdateProfile is
    // called.
    EXPECT_EQ(db->profilePictureIndex, 3);

    // Showing the profile screen again reloads the panel from the record, which drops the unsaved
    // 13.
    ScreenFlow::currentPanel.Invoke(PanelTypes::Profile);
    EXPECT_EQ(profile->profilePicIndex, 3);
    EXPECT_EQ(profile->MainProfilePic->sprite, avatars[3]);
}

TEST_F(UserProfileTest, PanelHiddenAndShownAgainStillRefreshesOnTheProfileScreen) {
    profile->gameObject().SetActive(false);
    profile->gameObject().SetActive(true);
    profile->UserName->SetText("Typed");
    // Another screen's event must leave the typed text alone; only the Profile one refreshes the
    // field.
    ScreenFlow::currentPanel.Invoke(PanelTypes::Settings);
    EXPECT_EQ(profile->UserName->text(), "Typed");
    ScreenFlow::currentPanel.Invoke(PanelTypes::Profile);
    EXPECT_EQ(profile->UserName->text(), "Alice");
    // Hiding and showing the panel must neither lose its handler nor add a second one.
    EXPECT_EQ(ScreenFlow::currentPanel.HandlerCount(), 1u);
}

TEST_F(UserProfileTest, NewBestWritesTheRecordAndSubmitsBothBoards) {
    // The multiplier is not a board score: both boards still hold the Normal and Color bests.
    profile->UpdateUserStats(7, UserStatsKey::Multiplier);  // equal to the stored best
    Settle();
    EXPECT_EQ(PlayerPrefs::GetInt("Multiplier", 0), 7);
    EXPECT_EQ(Board(normal())[0].Score, 40);
    EXPECT_EQ(Board(color())[0].Score, 25);

    // 60 beats the stored 25, so the record, the preferences, the Color board and the menu text
    // all follow, while the Normal best stays at 40.
    profile->UpdateUserStats(60, UserStatsKey::ColorScore);
    Settle();
    EXPECT_EQ(db->ColorScore, 60);
    EXPECT_EQ(PlayerPrefs::GetInt("ColorScore", 0), 60);
    EXPECT_EQ(PlayerPrefs::GetInt("NormalScore", 0), 40);
    EXPECT_EQ(Board(color())[0].Score, 60);
    EXPECT_EQ(profile->ColorScoreMM->text, "Best : 60");
}

TEST_F(UserProfileTest, StoredAvatarOutsideTheListShowsAvatarZero) {
    // Valid indices are 0 to 13, so 40 falls back to the first avatar, both in the panel and in
    // the player's own board row.
    db->UpdatePlayerData("Id_123", 40, "Alice", 500, 40, 25, 7);
    EXPECT_EQ(profile->MainProfilePic->sprite, avatars[0]);
    boards->PlayerInfo->LoadMineDefaultEntry();
    EXPECT_EQ(boards->PlayerInfo->ProfilePic->sprite, avatars[0]);
}

}  // namespace
}  // namespace kolvant
