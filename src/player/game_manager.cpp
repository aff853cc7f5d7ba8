/*
 * Connects the game scene to the player's record and to the device's haptics. Awake pulls the
 * record that DBManager built before this scene existed; later changes are pushed in through
 * UpdateMyPlayerData. LogOutUser closes the circle: it resets DBManager, whose rebuilt record
 * comes back through that same method.
 */
#include "player/game_manager.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/prefs/player_prefs.h"
#include "player/db_manager.h"
#include "player/pref_keys.h"
#include "services/services.h"

namespace kolvant {

void GameManager::Awake() {
    Application::SetTargetFrameRate(100);
    if (!ClaimInstance(this)) return;
    HapticPlayer::SetCurrent(this);
    // The switch's stored state holds from the first jump, before any panel shows it.
    canVibrate = PlayerPrefs::GetInt(prefkeys::Vibrations, prefkeys::DefaultVibrations) == 1;

    DBManager* db = DBManager::Instance();
    // Without a DBManager or a loaded record, a default MyPlayerData stands in, so the fields are
    // still filled.
    UpdateMyPlayerData(db && db->DBPlayerData ? *db->DBPlayerData : MyPlayerData());
    PlayerPrefs::SetInt(prefkeys::NewUser, 0);
    if (PlayerPrefs::GetInt(prefkeys::Update, prefkeys::DefaultUpdate) == 0 && VersionCanvas)
        VersionCanvas->SetActive(true);
}

// A duplicate returns here and leaves the live manager's haptics registered.
void GameManager::OnDestroy() {
    if (!ReleaseInstance(this)) return;
    if (HapticPlayer::Current() == this) HapticPlayer::SetCurrent(nullptr);
}

void GameManager::UpdateMyPlayerData(const MyPlayerData& data) {
    myPlayerData = data;
    // Taken from the member just assigned, so the id and the record agree before the panel
    // refreshes.
    UserId.assign(myPlayerData.UserIdText());
    if (userProfile) userProfile->UpdateFields();
}

void GameManager::Vibrate(HapticType type) {
    if (!canVibrate) return;
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    DeviceServices& device = hub->device();
    switch (type) {
        case HapticType::Light:
            device.Impact(HapticImpact::Light);
            break;
        case HapticType::Medium:
            device.Impact(HapticImpact::Medium);
            break;
        case HapticType::Heavy:
            device.Impact(HapticImpact::Heavy);
            break;
        case HapticType::Long:
            // Long is the one type that uses the device's plain vibration instead of an impact.
            device.Vibrate();
            break;
        default:
            break;
    }
}

void GameManager::LogOutUser(bool /*deleteAccount*/) {
    Log::Info("Data Reset !!");
    if (DBManager* db = DBManager::Instance()) db->ResetData();
}

}  // namespace kolvant
