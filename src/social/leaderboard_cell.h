// One row of a leaderboard list: an entry (rank or rank icon, avatar, name, best score) or, at
// the end of a list, the button that loads more.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "run/game_enums.h"
#include "services/leaderboards.h"

namespace kolvant {

class LeaderboardManager;
class UserProfile;

class LeaderboardCell : public Behaviour {
public:
    LeaderboardType LType = LeaderboardType::Normal;
    Ref<Text> Rank;
    Ref<Text> Name;
    Ref<Text> Score;
    Ref<Image> ProfilePic;
    Ref<Image> RankIcon;
    Ref<GameObject> Entry;
    Ref<GameObject> LoadMore;
    /// The button that watches the entry's run, shown when the board keeps its record.
    Ref<GameObject> Watch;
    /// While the watch button shows: how far the score moves in and the name narrows.
    Vector2 watchRoom{0, 0};
    /// Whose list this row is in (for the load-more button) and where the avatars come from;
    /// set by the manager when it makes the row.
    Ref<LeaderboardManager> manager;
    Ref<UserProfile> profile;

    void UpdateLeaderboardCell(const LeaderboardEntry& EntryData, LeaderboardType type);
    /// The player's own row before the board has answered.
    void LoadMineDefaultEntry();
    void ShowLoadButton();
    void LoadNewEntries();
    /// Plays the run of the entry shown (the row's watch button).
    void WatchEntry();

    const LeaderboardEntry& entry() const { return entry_; }

private:
    void ShowAvatar(int index);
    LeaderboardManager* Boards() const;

    void ShowWatch(bool shown);

    LeaderboardEntry entry_;
    // The score's place and the name's size as built, before any room was made.
    std::optional<Vector2> scoreAt_;
    std::optional<Vector2> nameSize_;
};

/// The avatar index carried in an entry's extra text; anything but a plain decimal number in
/// 0..count-1 gives 0, since the text comes from the board, not from us.
int ParseAvatarIndex(const std::string& extra, int count);

}  // namespace kolvant
