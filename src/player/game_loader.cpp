/*
 * Runs the start-up chain: check the services, choose between a new and a stored player, build the
 * record and give it to DBManager. Awake begins the check, and its completion either stops in Fail
 * or goes on to LoadGameScene. That method does not load a scene itself; DBManager does so some
 * seconds after it takes the record.
 */
#include "player/game_loader.h"

#include <cmath>
#include <cstdint>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "player/db_manager.h"
#include "player/player_links.h"
#include "player/pref_keys.h"
#include "services/services.h"

namespace kolvant {

void GameLoader::Awake() {
    Application::SetTargetFrameRate(100);
    CheckServiceDependencies();
}

void GameLoader::CheckServiceDependencies() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) {
        Fail("The game's services are not installed.");
        return;
    }
    // The check may finish after this object is destroyed, so the continuation holds a Ref and
    // gives up when it is empty.
    Ref<GameLoader> self(this);
    hub->app().CheckAndFixDependenciesAsync().ContinueWith([self](const Task<DependencyStatus>& t) {
        GameLoader* loader = self.get();
        if (!loader) return;
        // Has to come before Result() is read, as a cancelled or failed task has no status to
        // give.
        if (!t.IsCompletedSuccessfully()) {
            loader->Fail(t.IsCanceled()
                             ? std::string("The check of the game's services was cancelled.")
                             : "The check of the game's services failed: " + t.Error().ToString());
            return;
        }
        if (t.Result() != DependencyStatus::Available) {
            loader->Fail(std::string("The game's services are not usable on this device (") +
                         ToString(t.Result()) + ").");
            return;
        }
        // The hub is looked up again because it may have gone while the check ran; start-up goes
        // on without analytics then.
        if (ServiceHub* h = ServiceHub::Find()) h->analytics().SetAnalyticsCollectionEnabled(true);
        loader->LoadGameScene();
    });
}

// The fields are set before the event, so handlers can read them, and a screen that subscribes too
// late for the event still finds the reason there.
void GameLoader::Fail(const std::string& reason) {
    startupFailed = true;
    startupFailure = reason;
    Log::Error("Start-up stopped: {0}", reason);
    StartupFailed.Invoke(reason);
}

void GameLoader::LoadGameScene() {
    // The flag is only read here. GameManager::Awake clears it once the game scene runs, so
    // quitting before then makes the next launch a new player again.
    if (PlayerPrefs::GetInt(prefkeys::NewUser, prefkeys::DefaultNewUser) != 0) {
        InitializeNewUser();
    } else {
        LoadExistingUser();
    }
    // The log says why; the player is told once that this session is not kept.
    if (!PlayerPrefs::SavesProgress()) NoticeBox::ShowError(ProgressNotSavedText);
}

// Writes the preferences itself because LoadPlayerDataInDB does not. The batch and the record
// below must carry the same values, or the session would differ from what is stored.
void GameLoader::InitializeNewUser() {
    const std::string id = GenerateUniqueName(DefaultUserIdPrefix);
    const std::string name = GenerateUniqueName(DefaultUserNamePrefix);
    {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString(prefkeys::UserId, id);
        PlayerPrefs::SetString(prefkeys::UserName, name);
        PlayerPrefs::SetInt(prefkeys::ProfilePic, 0);
        PlayerPrefs::SetInt(prefkeys::NormalScore, 0);
        PlayerPrefs::SetInt(prefkeys::ColorScore, 0);
        PlayerPrefs::SetInt(prefkeys::Multiplier, 1);
        PlayerPrefs::SetInt(prefkeys::Money, FirstLoadMoney);
    }
    Data data;
    data.UserData = {id, name, 0, FirstLoadMoney};
    data.UserStats = {0, 0, 1};
    HandToStore(data);
}

void GameLoader::LoadExistingUser() {
    // Defaults taken here are not written back; the next change of the record stores them.
    Data data;
    // HasKey tells a missing id from a stored empty one, and a name is generated only when the key
    // is missing.
    data.UserData.uid = PlayerPrefs::HasKey(prefkeys::UserId)
                            ? PlayerPrefs::GetString(prefkeys::UserId)
                            : GenerateUniqueName(DefaultUserIdPrefix);
    data.UserData.UserName = PlayerPrefs::HasKey(prefkeys::UserName)
                                 ? PlayerPrefs::GetString(prefkeys::UserName)
                                 : GenerateUniqueName(DefaultUserNamePrefix);
    data.UserData.ProfilePicIndex =
        PlayerPrefs::GetInt(prefkeys::ProfilePic, prefkeys::DefaultProfilePic);
    data.UserData.Money = PlayerPrefs::GetInt(prefkeys::Money, prefkeys::DefaultMoney);
    data.UserStats.NormalScore =
        PlayerPrefs::GetInt(prefkeys::NormalScore, prefkeys::DefaultNormalScore);
    data.UserStats.ColorScore =
        PlayerPrefs::GetInt(prefkeys::ColorScore, prefkeys::DefaultColorScore);
    data.UserStats.Multiplier =
        PlayerPrefs::GetInt(prefkeys::Multiplier, prefkeys::DefaultMultiplier);
    HandToStore(data);
}

// DBManager must have claimed its instance by now, as it also starts the delay that leads to the
// game scene.
void GameLoader::HandToStore(const Data& data) {
    if (DBManager* db = DBManager::Instance()) {
        db->LoadPlayerDataInDB(data);
    } else {
        Log::Error("No local store to take the player's record");
    }
}

// At 1,700,123,456 seconds "Id_" gives "Id_123456"; at 1,700,000,042 it gives "Id_42", without
// padding. Calls within one second return the same number, and numbers come round again after
// 1,000,000 seconds, about 11.6 days.
std::string GameLoader::GenerateUniqueName(const std::string& prefix) {
    const auto seconds = static_cast<int64_t>(std::floor(Application::UnixTime()));
    return prefix + std::to_string(seconds % 1'000'000);
}

}  // namespace kolvant
