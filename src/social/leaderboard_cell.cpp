/*
 * Fills a leaderboard row from a board entry, from the player's stored profile, or as a load
 * button. UpdateLeaderboardCell keeps the entry and its board, and WatchEntry later passes both to
 * the manager found by Boards. The manager reuses rows, so that fill sets both sides of each
 * switch: entry or load button, rank text or medal.
 */
#include "social/leaderboard_cell.h"

#include "engine/ui/rect_transform.h"
#include "player/db_manager.h"
#include "player/game_manager.h"
#include "run/run_watch.h"
#include "social/leaderboard_manager.h"
#include "social/user_profile.h"

namespace kolvant {

namespace {
void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}
}  // namespace

int ParseAvatarIndex(const std::string& extra, int count) {
    // Nine digits at most keep the value within a 32-bit int: 999999999 fits, while a longer text
    // could overflow in the loop.
    if (extra.empty() || extra.size() > 9) return 0;
    int value = 0;
    for (char c : extra) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    // With 14 avatars "12" gives 1 * 10 + 2 = 12 and "14" gives 0; a count of 0 also gives 0.
    return value < count ? value : 0;
}

void LeaderboardCell::UpdateLeaderboardCell(const LeaderboardEntry& EntryData,
                                            LeaderboardType type) {
    LType = type;
    entry_ = EntryData;
    SetActive(Entry, true);
    SetActive(LoadMore, false);
    ShowWatch(EntryData.hasRecord && EntryData.Rank > 0 && RunWatch::Find());
    if (Rank) Rank->SetText(EntryData.RankSuffix());
    if (Name) Name->SetText(EntryData.Username + (EntryData.IsMine() ? " (YOU)" : ""));
    const int avatars = profile ? static_cast<int>(profile->profilePics.size()) : 0;
    ShowAvatar(ParseAvatarIndex(EntryData.Extra, avatars));

    const int rank = EntryData.Rank;
    std::vector<SpritePtr> icons;
    if (GameManager* game = GameManager::Instance()) icons = game->RankIcons;
    // Ranks 1 to 3 map to icons 0 to 2, so rank 2 shows icons[1]; the bounds check covers a list
    // that is short, or empty because no GameManager exists.
    if (rank >= 1 && rank <= 3) {
        if (RankIcon) {
            RankIcon->gameObject().SetActive(true);
            const size_t i = static_cast<size_t>(rank - 1);
            RankIcon->sprite = i < icons.size() ? icons[i] : nullptr;
            // Sized to the icon's own pixels, as a native-size image would be.
            if (RankIcon->sprite && RankIcon->sprite->texture) {
                RankIcon->rectTransform().SetSizeDelta(
                    Vector2(static_cast<float>(RankIcon->sprite->texture->width()),
                            static_cast<float>(RankIcon->sprite->texture->height())));
            }
        }
        if (Rank) Rank->gameObject().SetActive(false);
    } else {
        if (Rank) Rank->gameObject().SetActive(true);
        if (RankIcon) RankIcon->gameObject().SetActive(false);
    }
    if (Score) Score->SetText("Best Score \n" + std::to_string(EntryData.Score));
}

void LeaderboardCell::LoadMineDefaultEntry() {
    // An empty entry replaces the previous one, so entry() no longer returns an earlier answer.
    entry_ = LeaderboardEntry{};
    ShowWatch(false);
    if (Rank) Rank->gameObject().SetActive(true);
    if (RankIcon) RankIcon->gameObject().SetActive(false);
    if (Score) Score->SetText("Best Score");
    DBManager* db = DBManager::Instance();
    if (Name) Name->SetText((db ? db->userName : std::string()) + " (YOU)");
    if (Rank) Rank->SetText("N/A");
    ShowAvatar(db ? db->profilePictureIndex : 0);
}

void LeaderboardCell::ShowLoadButton() {
    SetActive(Entry, false);
    SetActive(LoadMore, true);
}

LeaderboardManager* LeaderboardCell::Boards() const {
    // The manager that made the row comes first; a row that was given none falls back on the
    // GameManager's.
    if (manager) return manager.get();
    GameManager* game = GameManager::Instance();
    return game ? dynamic_cast<LeaderboardManager*>(game->leaderboardManager.get()) : nullptr;
}

void LeaderboardCell::LoadNewEntries() {
    if (LeaderboardManager* boards = Boards()) boards->Load();
}

void LeaderboardCell::WatchEntry() {
    LeaderboardManager* boards = Boards();
    if (boards && entry_.hasRecord) boards->WatchEntry(entry_, LType);
}

void LeaderboardCell::ShowWatch(bool shown) {
    SetActive(Watch, shown);
    if (RectTransform* r = Score ? RectTransform::Of(Score->gameObject()) : nullptr) {
        // Saved on first use, before any shift. With x 200 and watchRoom.x 60, showing sets 140
        // each time and hiding sets 200 again, so repeated fills do not add up.
        if (!scoreAt_) scoreAt_ = r->anchoredPosition();
        r->SetAnchoredPosition(*scoreAt_ - Vector2(shown ? watchRoom.x : 0, 0));
    }
    if (RectTransform* r = Name ? RectTransform::Of(Name->gameObject()) : nullptr) {
        if (!nameSize_) nameSize_ = r->sizeDelta();
        r->SetSizeDelta(*nameSize_ - Vector2(shown ? watchRoom.y : 0, 0));
    }
}

void LeaderboardCell::ShowAvatar(int index) {
    if (!ProfilePic) return;
    ProfilePic->sprite = profile ? profile->AvatarAt(index) : nullptr;
}

}  // namespace kolvant
