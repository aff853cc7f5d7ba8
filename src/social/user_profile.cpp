/*
 * Keeps the profile's views in step with the stored record and carries the player's edits back to
 * it. Edits live in the name field and in profilePicIndex until UpdateProfile checks the name and
 * calls SaveProfileChanges, which stores them, submits to the boards and refreshes. UpdateFields
 * is that full refresh, also run at Start and when the Profile screen opens, and it replaces
 * unsaved edits with the record. UpdateStatsUI is the lighter one, for scores and watch buttons.
 */
#include "social/user_profile.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "player/db_manager.h"
#include "player/game_manager.h"
#include "run/run_watch.h"
#include "social/leaderboard_manager.h"

namespace kolvant {

namespace {
// The range in the default case, U+2000 to U+200A, holds the typographic spaces from en quad to
// hair space.
bool IsWhiteSpace(char32_t c) {
    switch (c) {
        case U' ':
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}
}  // namespace

// Characters above U+FFFF take a surrogate pair in UTF-16 and count as 2: the letter A and one
// emoji from that range give 1 + 2 = 3, although they are 5 bytes of UTF-8.
int Utf16Length(const std::string& utf8) {
    int n = 0;
    for (char32_t c : DecodeUtf8(utf8)) n += c > 0xFFFF ? 2 : 1;
    return n;
}

// True for an empty string too, as the loop then finds nothing to reject.
bool IsNullOrWhiteSpace(const std::string& utf8) {
    for (char32_t c : DecodeUtf8(utf8))
        if (!IsWhiteSpace(c)) return false;
    return true;
}

void UserProfile::OnEnable() {
    // Subscribed whenever enabled (not only once), so a panel hidden and shown again still
    // refreshes when the Profile screen opens.
    panelHandle_ = ScreenFlow::currentPanel.Add(
        [this](PanelTypes panel) {
            if (panel == PanelTypes::Profile) UpdateFields();
        },
        this);
}

// The subscribed function holds `this`, so it must not stay on the shared event after the
// component is gone.
void UserProfile::OnDisable() {
    ScreenFlow::currentPanel.Remove(panelHandle_);
    panelHandle_ = 0;
}

void UserProfile::Start() {
    UpdateFields();
}

// An index outside the list falls back to the first picture, so a stored index that does not fit
// still shows a face. An empty list gives null.
SpritePtr UserProfile::AvatarAt(int index) const {
    if (profilePics.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(profilePics.size())) index = 0;
    return profilePics[static_cast<size_t>(index)];
}

void UserProfile::ShowAvatar(const Ref<Image>& image, int index) const {
    if (image) image->sprite = AvatarAt(index);
}

// Null when there is no GameManager or its manager is of another type, so callers test the result.
LeaderboardManager* UserProfile::Boards() const {
    GameManager* game = GameManager::Instance();
    return game ? dynamic_cast<LeaderboardManager*>(game->leaderboardManager.get()) : nullptr;
}

void UserProfile::UpdateFields() {
    GameManager* game = GameManager::Instance();
    // Without a GameManager a default record stands in, so the views are still filled.
    const MyPlayerData record = game ? game->myPlayerData : MyPlayerData();
    if (UserName) {
        shownName_.assign(record.PlayerNameText());  // kept room: refreshed at every game over
        UserName->SetTextWithoutNotify(shownName_);
    }
    profilePicIndex = record.GetProfileIndex();
    ShowAvatar(MainProfilePic, profilePicIndex);
    ShowAvatar(MenuProfilePic, profilePicIndex);
    ShowAvatar(MenuButtonProfilePic, profilePicIndex);
    UpdateStatsUI();
    // Ends the busy notices of signing in and saving; an error shown meanwhile (an advert that
    // could not be shown, over the results) is not this refresh's to close.
    NoticeBox::CloseProgress();
}

void UserProfile::UpdateStatsUI() {
    DBManager* db = DBManager::Instance();
    if (!db) return;
    OnStatsUpdated(db->NormalScore, db->ColorScore, db->Multiplier);
}

void UserProfile::OnStatsUpdated(int normal, int color, int multiplier) {
    if (NormalScore) NormalScore->SetText(std::to_string(normal));
    if (ColorScore) ColorScore->SetText(std::to_string(color));
    if (Multiplier) Multiplier->SetText(std::to_string(multiplier));
    if (NormalScoreMM) NormalScoreMM->SetText("Best : " + std::to_string(normal));
    if (ColorScoreMM) ColorScoreMM->SetText("Best : " + std::to_string(color));
    // Only the yes or no of LoadBest counts here, so one record serves both calls.
    RunRecord kept;
    const bool normalKept = RunWatch::LoadBest(GameMode::Normal, kept);
    const bool colorKept = RunWatch::LoadBest(GameMode::Color, kept);
    if (WatchNormal) WatchNormal->SetActive(normalKept);
    if (WatchColor) WatchColor->SetActive(colorKept);
    const char* watchText =
        normalKept || colorKept ? "WATCH YOUR BEST RUN" : "Your best runs can be watched here";
    if (WatchLabel && WatchLabel->text != watchText) WatchLabel->SetText(watchText);
}

void UserProfile::WatchBest(GameMode mode) {
    RunWatch* watch = RunWatch::Find();
    // The game scene is built afresh when the watch ends: the way back is by name.
    if (watch && !watch->WatchBest(mode, [] {
            if (ScreenFlow* flow = ScreenFlow::Current()) flow->SetCanvasState("Profile");
        }))
        Log::Warning("That run cannot be watched");
}

void UserProfile::StatusProfilePicPanel(bool value) {
    if (profilePicPanel) profilePicPanel->SetActive(value);
    GameManager* game = GameManager::Instance();
    profilePicIndex = game ? game->myPlayerData.GetProfileIndex() : 0;
    ShowAvatar(SelectionPP, profilePicIndex);
}

// Adding AvatarCount keeps the index from going negative, as % keeps the sign in C++. With 14
// avatars, left from 0 gives -1, then 13; right from 13 gives 14 % 14 = 0.
void UserProfile::ChangeProfilePicture(bool right) {
    const int step = right ? 1 : -1;
    profilePicIndex = ((profilePicIndex + step) % AvatarCount + AvatarCount) % AvatarCount;
    ShowAvatar(SelectionPP, profilePicIndex);
}

void UserProfile::SetProfilePicture() {
    ShowAvatar(MainProfilePic, profilePicIndex);
    OnDisableAvatarSelectionPanel();
}

// The popup is handed the hiding as a function; without a popup it runs at once. It holds a Ref to
// the panel and not `this`.
void UserProfile::OnDisableAvatarSelectionPanel() {
    Ref<GameObject> panel = profilePicPanel;
    auto hide = [panel](bool) {
        if (panel) panel->SetActive(false);
    };
    if (AvatarSelectionPopup) {
        AvatarSelectionPopup->Disable(hide);
    } else {
        hide(false);
    }
}

void UserProfile::OnDisableProfilePanel() {
    auto toMenu = [](bool) {
        if (ScreenFlow* flow = ScreenFlow::Current()) flow->SetCanvasState("Menu");
    };
    if (ProfilePanelPopup) {
        ProfilePanelPopup->Disable(toMenu);
    } else {
        toMenu(false);
    }
}

// The checks come before the progress notice, so a refused name leaves no busy notice open.
void UserProfile::UpdateProfile() {
    const std::string name = UserName ? UserName->text() : std::string();
    if (IsNullOrWhiteSpace(name)) {
        NoticeBox::ShowError("Username cannot be empty.");
        return;
    }
    if (Utf16Length(name) > userNameMaxLength) {
        NoticeBox::ShowError(
            fmt::format("Username cannot be more than {0} characters.", userNameMaxLength));
        return;
    }
    NoticeBox::ShowProgress("Updating User Profile...");
    SaveProfileChanges(profilePicIndex, name);
}

// Money and scores are passed back as they are because UpdatePlayerData takes them along with the
// name and picture. UpdateFields comes last and closes the progress notice UpdateProfile opened.
void UserProfile::SaveProfileChanges(int ppIndex, const std::string& userN) {
    if (DBManager* db = DBManager::Instance()) {
        db->UpdatePlayerData(db->userId, ppIndex, userN, db->money, db->NormalScore, db->ColorScore,
                             db->Multiplier);
    }
    if (LeaderboardManager* boards = Boards()) boards->Submit(true, true);
    UpdateFields();
}

void UserProfile::UpdateUserStats(int statsValue, UserStatsKey key) {
    if (DBManager* db = DBManager::Instance()) db->SetUserStat(statsValue, key);
    OnBestStored();
}

// Refreshes the scores without UpdateFields, so a name being typed is left alone.
void UserProfile::OnBestStored() {
    if (LeaderboardManager* boards = Boards()) boards->Submit(true, true);
    UpdateStatsUI();
}

void UserProfile::ResetLeaderboardEntry() {
    if (LeaderboardManager* boards = Boards()) boards->DeleteEntry();
}

void UserProfile::UpdateMoneyUI(int value) {
    if (MenuMoney) MenuMoney->SetText(std::to_string(value));
}

// UpdateFields closes this notice through CloseProgress.
void UserProfile::ReadUserProfileData() {
    NoticeBox::ShowProgress("Fetching User Data...");
}

}  // namespace kolvant
