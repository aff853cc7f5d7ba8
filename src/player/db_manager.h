// The working copy of the player's record. Every change of the record goes through here: it
// writes the preferences, updates the fields and rebuilds the keyed record. Survives scene loads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "player/player_data.h"
#include "player/player_links.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

/// Also the run director's view of the stored bests: new ones are stored here, then the profile
/// panel hears of them.
class DBManager : public Behaviour, public Singleton<DBManager>, public PlayerRecords {
public:
    /// Seconds between loading the record at start-up and loading the game scene.
    float sceneLoadDelay = 3.0f;

    // The working copy; other screens read these directly.
    std::string userId;
    std::string userName;
    int32_t profilePictureIndex = 0;
    int32_t money = 0;
    int32_t NormalScore = 0;
    int32_t ColorScore = 0;
    int32_t Multiplier = 0;

    /// Told of new bests and resets, for the boards; set by the game scene, null without one.
    Link<ProfilePanel> profilePanel;

    /// The map the keyed record is built on; refilled in place on every change.
    std::shared_ptr<PlayerDataMap> PlayerData = std::make_shared<PlayerDataMap>();
    /// The keyed record built last; absent until the first load.
    std::optional<MyPlayerData> DBPlayerData;

    /// Makes `userData` the working copy and loads the game scene `sceneLoadDelay` later.
    /// Writes no preferences: the loader already has.
    void LoadPlayerDataInDB(const Data& userData);
    /// False until the loader hands over the record. Until then nothing is stored: the working
    /// copy is empty, and writing it would replace the player's saved record.
    bool RecordLoaded() const { return recordLoaded_; }
    /// Stores a changed record; callers pass the current values for what they keep.
    void UpdatePlayerData(const std::string& id, int profile, const std::string& name, int coins,
                          int normal, int color, int multi);
    /// Clears the three results (sign-out and deletion); id, name, avatar and coins stay.
    void ResetData();

    /// Sets the one result named by `key` and stores the whole record.
    void SetUserStat(int statsValue, UserStatsKey key);

    int StoredBest(UserStatsKey key) const override;
    /// A new best: stored, then told to the profile panel, which submits the boards.
    void UpdateUserStats(int value, UserStatsKey key) override;

    void UpdateUserRecord(const std::string& userId, int profile, const std::string& Username,
                          int coins, int normal, int color, int multi);
    void UpdateDictionary(const std::vector<UserDataRecord>& records);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    /// Hands the refilled map on as the keyed record.
    void PublishRecord();
    Routine LoadGameSceneAfterDelay();
    void RebuildRecord();
    /// Whether the record may be stored; says once when it may not.
    bool MayStore();

    bool recordLoaded_ = false;
    bool refusalLogged_ = false;
};

}  // namespace kolvant
