/*
 * Asks the device for the notification and storage permissions through the ServiceHub. The scene
 * start and both general request methods lead to the same notification check, which also records
 * the outcome in the preferences; the storage request stands apart and records nothing.
 */
#include "settings/permissions.h"

#include "engine/prefs/player_prefs.h"
#include "services/services.h"
#include "settings/settings.h"

namespace kolvant {

std::string StoragePermissionFor(const std::string& operatingSystem) {
    return operatingSystem.starts_with("Android 13") ? "android.permission.READ_MEDIA_IMAGES"
                                                     : "android.permission.WRITE_EXTERNAL_STORAGE";
}

void Permissions::Start() {
    RequestAndroidNotificationPermission();
}

void Permissions::RequestPermissions() {
    RequestAndroidNotificationPermission();
}

void Permissions::RequestAndroidPermissions() {
    RequestAndroidNotificationPermission();
}

void Permissions::RequestAndroidNotificationPermission() {
    ServiceHub* hub = ServiceHub::Find();
    if (hub && hub->device().HasUserAuthorizedPermission(Settings::NotificationPermission)) {
        PlayerPrefs::SetInt(Settings::NotificationsKey, 1);
    } else {
        // The request's answer is not waited for: 0 is stored even if the player then agrees, and
        // a later call that finds the permission held stores 1.
        if (hub) hub->device().RequestUserPermission(Settings::NotificationPermission);
        PlayerPrefs::SetInt(Settings::NotificationsKey, 0);
    }
    PlayerPrefs::Save();
}

void Permissions::RequestStoragePermission() {
    if (!isAndroid) return;
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    const std::string permission = GetStoragePermission();
    // Asks only when the permission is not held yet, so repeated calls after a grant make no
    // further request.
    if (!hub->device().HasUserAuthorizedPermission(permission))
        hub->device().RequestUserPermission(permission);
}

std::string Permissions::GetStoragePermission() const {
    ServiceHub* hub = ServiceHub::Find();
    return StoragePermissionFor(hub ? hub->device().OperatingSystem() : std::string());
}

}  // namespace kolvant
