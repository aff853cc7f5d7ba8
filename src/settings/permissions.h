// Runtime permissions: the notification permission, tested when the scene starts, and the
// storage permission the device's system version asks for.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace kolvant {

/// "android.permission.READ_MEDIA_IMAGES" when the description starts with "Android 13",
/// otherwise "android.permission.WRITE_EXTERNAL_STORAGE".
std::string StoragePermissionFor(const std::string& operatingSystem);

class Permissions : public Behaviour {
public:
#ifdef __ANDROID__
    bool isAndroid = true;
#else
    /// The storage permission is asked for only on Android.
    bool isAndroid = false;
#endif

    void RequestPermissions();
    void RequestAndroidPermissions();
    /// Writes "Notifications" 1 when held, else asks and writes 0; then saves.
    void RequestAndroidNotificationPermission();
    void RequestStoragePermission();
    std::string GetStoragePermission() const;

protected:
    void Start() override;
};

}  // namespace kolvant
