// The two online boards (Normal and Color scores): opening a tab loads its top entries into a
// list that grows by five rows per load, with the player's own row beside it; the player's
// stored bests are submitted with name and avatar, and replaced after a reset.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/transform.h"
#include "engine/ui/scroll_rect.h"
#include "run/game_enums.h"
#include "services/leaderboards.h"
#include "social/leaderboard_cell.h"
#include "social/leaderboard_loader.h"

namespace kolvant {

class UserProfile;

class LeaderboardManager : public Behaviour {
public:
    /// Raised with the LeaderboardType value of a tab when it opens.
    inline static Event<int> OnPanelOpen;

    LeaderboardType selectedLeaderboardType = LeaderboardType::Normal;
    int levelEntries = 5;
    int streakEntries = 5;
    static constexpr int incrementalEntries = 5;
    bool isLoading = false;
    float scrollThreshold = 0.1f;
    float delayBeforeNewLoad = 3.0f;

    /// The boards' public keys; empty takes the services' settings.
    std::string normalBoardKey;
    std::string colorBoardKey;

    Prefab<LeaderboardCell> LCell;
    Ref<GameObject> LevelRankingPanel;
    Ref<GameObject> StreakRankingPanel;
    Ref<ScrollRect> LevelRankingScrollRect;
    Ref<ScrollRect> StreakRankingScrollRect;
    Ref<Transform> LevelRankingParent;
    Ref<Transform> StreakRankingParent;
    Ref<LeaderboardCell> PlayerInfo;
    Ref<LeaderboardLoader> LoadingPanel;
    /// Holds the avatar list the rows show.
    Ref<UserProfile> userProfile;

    void OnLevelRankingLoad();
    void OnStreakRankingLoad();
    void OnLevelScroll(Vector2 position);
    void OnStreakScroll(Vector2 position);
    void Load();
    void Submit(bool level, bool streak);
    void DeleteEntry();
    /// Fetches the record of `entry`'s run and plays it in the game scene; the board of `type`
    /// is back when the watch ends. A missing, damaged or foreign record, or a failed fetch, is
    /// one error notice, and the board stays as it was.
    void WatchEntry(const LeaderboardEntry& entry, LeaderboardType type);

    void GetPersonalEntry(LeaderboardType type);
    void OnLeaderboardLoaded(const std::vector<LeaderboardEntry>& entries, LeaderboardType type);
    void OnPersonalEntryLoaded(const LeaderboardEntry& entry, LeaderboardType type);
    void LoadMoreEntry(LeaderboardType type);
    void UpdateEntryDisplay(Transform& parent, int index, const LeaderboardEntry& entry,
                            LeaderboardType type);
    void CreateEntryDisplay(Transform& parent, const LeaderboardEntry& entry, LeaderboardType type);
    void ResetPlayerEntry(bool success);
    void Callback(bool success);
    void ErrorCallback(const std::string& error);

    const std::string& BoardKey(LeaderboardType type) const;
    Transform* Container(LeaderboardType type) const;

protected:
    void Awake() override;

private:
    void OpenTab(LeaderboardType type);
    void OnScroll(const Ref<ScrollRect>& view);
    LeaderboardCell* NewRow(Transform& parent);
    Routine LoadRoutine();
    /// A failed load: its two requests report once between them, and scrolling may load again
    /// (the player asks, nothing retries by itself).
    void LoadFailed(const ServiceError& error, const std::shared_ptr<bool>& reported);
    void RequestPersonalEntry(LeaderboardType type, std::shared_ptr<bool> reported);
    Routine SubmitRoutine(bool level, bool streak);
    Routine ClearLoading();
    void PlayFetchedRun(const std::string& bytes, const LeaderboardEntry& entry,
                        LeaderboardType type);

    RoutineHandle clearLoading_;
    /// What each board last took or refused of a verified best (name, avatar, score): the
    /// same best sent again costs the server a replay and would report a refusal twice.
    std::map<std::string, std::string> verifiedSent_;
    bool fetchingRun_ = false;
};

/// The services' leaderboard client, or null when no services are installed.
Leaderboards* LeaderboardClient();

}  // namespace kolvant
