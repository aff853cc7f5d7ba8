/*
 * Holds the player's record in three forms that have to agree: preferences, plain fields and a
 * keyed map. At start-up LoadPlayerDataInDB fills the fields from a ready record and, after a
 * delay, asks for the game scene. Later changes go through UpdatePlayerData or ResetData, which
 * write the preferences first, then the fields, then rebuild the map. PublishRecord ends each
 * rebuild by passing the keyed record to the GameManager, if there is one; a GameManager that
 * wakes later fetches DBPlayerData itself.
 */
#include "player/db_manager.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/prefs/player_prefs.h"
#include "player/game_manager.h"
#include "player/game_scene.h"
#include "player/login_manager.h"
#include "player/pref_keys.h"

namespace kolvant {

void DBManager::Awake() {
    if (!ClaimInstance(this)) return;
    Engine::Current().scenes().DontDestroyOnLoad(gameObject());
    PlayerRecords::SetCurrent(this);
}

// ReleaseInstance fails for a duplicate, which returns at once and so leaves the live instance
// registered as the current PlayerRecords.
void DBManager::OnDestroy() {
    if (!ReleaseInstance(this)) return;
    if (PlayerRecords::Current() == this) PlayerRecords::SetCurrent(nullptr);
}

void DBManager::LoadPlayerDataInDB(const Data& userData) {
    userId = userData.UserData.uid;
    userName = userData.UserData.UserName;
    profilePictureIndex = userData.UserData.ProfilePicIndex;
    money = userData.UserData.Money;
    NormalScore = userData.UserStats.NormalScore;
    ColorScore = userData.UserStats.ColorScore;
    Multiplier = userData.UserStats.Multiplier;
    // Opens the gate that MayStore checks; from here on changes to the record reach the
    // preferences.
    recordLoaded_ = true;
    RebuildRecord();
    StartCoroutine(LoadGameSceneAfterDelay());
}

// The form is polled once a frame after the delay, so the wait is at least sceneLoadDelay and has
// no upper limit while a player is signing in.
Routine DBManager::LoadGameSceneAfterDelay() {
    WaitForSeconds wait(sceneLoadDelay);
    co_await wait;
    // A player signing in on the start-up's form keeps it until they are done.
    while (LoginManager::FormInUse()) {
        NextFrame next;
        co_await next;
    }
    LoadGameSceneOnce();
}

void DBManager::UpdatePlayerData(const std::string& id, int profile, const std::string& name,
                                 int coins, int normal, int color, int multi) {
    if (!MayStore()) return;
    {
        // One transaction: a record is never left half written by a crash or a kill.
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString(prefkeys::UserId, id);
        PlayerPrefs::SetInt(prefkeys::ProfilePic, profile);
        PlayerPrefs::SetString(prefkeys::UserName, name);
        PlayerPrefs::SetInt(prefkeys::Money, coins);
        PlayerPrefs::SetInt(prefkeys::NormalScore, normal);
        PlayerPrefs::SetInt(prefkeys::ColorScore, color);
        PlayerPrefs::SetInt(prefkeys::Multiplier, multi);
    }
    // SetUserStat passes userId and userName themselves, so these can be self-assignments, which
    // std::string allows.
    userId = id;
    profilePictureIndex = profile;
    userName = name;
    money = coins;
    NormalScore = normal;
    ColorScore = color;
    Multiplier = multi;
    RebuildRecord();
}

// The multiplier goes back to 1, not 0, and the tutorial preference is cleared along with the
// results. The fields are reset before the panel is called, so it finds the new values in them.
void DBManager::ResetData() {
    if (!MayStore()) return;
    {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetInt(prefkeys::NormalScore, 0);
        PlayerPrefs::SetInt(prefkeys::ColorScore, 0);
        PlayerPrefs::SetInt(prefkeys::Multiplier, 1);
        PlayerPrefs::SetInt(prefkeys::Tutorial, 0);
    }
    NormalScore = 0;
    ColorScore = 0;
    Multiplier = 1;
    if (ProfilePanel* profile = profilePanel.get()) profile->ResetLeaderboardEntry();
    RebuildRecord();
}

// The field is set first because the call below passes on all the fields. With scores 10 and 20
// and multiplier 2, a ColorScore of 40 stores 10, 40 and 2. An unknown key stores the record
// unchanged.
void DBManager::SetUserStat(int statsValue, UserStatsKey key) {
    switch (key) {
        case UserStatsKey::Multiplier:
            Multiplier = statsValue;
            break;
        case UserStatsKey::ColorScore:
            ColorScore = statsValue;
            break;
        case UserStatsKey::NormalScore:
            NormalScore = statsValue;
            break;
        default:
            break;
    }
    UpdatePlayerData(userId, profilePictureIndex, userName, money, NormalScore, ColorScore,
                     Multiplier);
}

// Answers from the fields, not the preferences; a value outside the enum gives 0.
int DBManager::StoredBest(UserStatsKey key) const {
    switch (key) {
        case UserStatsKey::NormalScore:
            return NormalScore;
        case UserStatsKey::ColorScore:
            return ColorScore;
        case UserStatsKey::Multiplier:
            return Multiplier;
    }
    return 0;
}

void DBManager::UpdateUserStats(int value, UserStatsKey key) {
    SetUserStat(value, key);
    if (ProfilePanel* profile = profilePanel.get()) profile->OnBestStored();
}

// The flag limits the error to one line per instance, however many changes are refused.
bool DBManager::MayStore() {
    if (recordLoaded_) return true;
    if (!refusalLogged_) {
        refusalLogged_ = true;
        Log::Error("The player's record was not loaded; changes to it are not stored");
    }
    return false;
}

void DBManager::RebuildRecord() {
    UpdateUserRecord(userId, profilePictureIndex, userName, money, NormalScore, ColorScore,
                     Multiplier);
}

namespace {
// The order is a contract: UpdateUserRecord and UpdateDictionary both match values to these keys
// by position.
constexpr const char* kRecordKeys[] = {
    MyPlayerData::PlayerUserId, MyPlayerData::PlayerProfileIndex, MyPlayerData::PlayerUserName,
    MyPlayerData::PlayerMoney,  MyPlayerData::BestScore,          MyPlayerData::ColorScore,
    MyPlayerData::Multiplier,
};
}  // namespace

void DBManager::UpdateUserRecord(const std::string& userIdValue, int profile,
                                 const std::string& Username, int coins, int normal, int color,
                                 int multi) {
    // Every key is written, in place: the map keeps its nodes and each value its room (the
    // record is rebuilt at every game over).
    PlayerDataMap& map = *PlayerData;
    // Drops keys that are not in the list. The iterator is taken from erase() or std::next, since
    // an erased one can no longer be advanced.
    for (auto it = map.begin(); it != map.end();)
        it = std::find(std::begin(kRecordKeys), std::end(kRecordKeys), it->first) !=
                     std::end(kRecordKeys)
                 ? std::next(it)
                 : map.erase(it);
    size_t next = 0;
    // Each call takes the next key, so the seven puts below must follow the order of kRecordKeys;
    // an eighth would read past its end.
    auto put = [&](std::string_view value) { map[kRecordKeys[next++]].Value.assign(value); };
    auto putNumber = [&](int value) {
        // The longest 32-bit value, -2147483648, takes 11 characters. to_chars writes no
        // terminator, so the length comes from the returned end.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(std::string_view(digits, static_cast<size_t>(end - digits)));
    };
    put(userIdValue);
    putNumber(profile);
    put(Username);
    putNumber(coins);
    putNumber(normal);
    putNumber(color);
    putNumber(multi);
    PublishRecord();
}

// Fills the map by position and leaves fields and preferences alone. Three records set user id,
// profile index and user name, and the other keys stay absent; records beyond the seventh are
// ignored.
void DBManager::UpdateDictionary(const std::vector<UserDataRecord>& records) {
    PlayerData->clear();
    for (size_t i = 0; i < records.size() && i < std::size(kRecordKeys); ++i)
        (*PlayerData)[kRecordKeys[i]] = records[i];
    PublishRecord();
}

void DBManager::PublishRecord() {
    DBPlayerData = MyPlayerData(PlayerData);
    if (GameManager* manager = GameManager::Instance()) manager->UpdateMyPlayerData(*DBPlayerData);
}

}  // namespace kolvant
