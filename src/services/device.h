// Device services: haptics, permissions, sharing, device facts, opening addresses, quitting.
// On the desktop: sharing copies to the clipboard, permissions are granted, haptics rumble an
// attached controller; a headless run only records what was asked.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kolvant {

enum class HapticImpact { Light, Medium, Heavy };

struct DeviceFacts {
    std::string operatingSystem;
    int systemMemoryMB = 0;
    int processorCount = 0;
    std::string graphicsDeviceName;
};

/// What the device was asked to do, in order (tests and headless runs read it).
struct DeviceHistory {
    /// Every jump and knock adds one, so a long session keeps only the latest.
    static constexpr size_t kMaxHaptics = 256;
    std::vector<std::string> haptics;  // "light", "medium", "heavy", "vibrate"; oldest first
    std::vector<std::string> permissionRequests;
    std::vector<std::string> shared;
    std::vector<std::string> openedUrls;
    int quitRequests = 0;
};

class DeviceServices {
public:
    virtual ~DeviceServices() = default;
    static DeviceServices& DefaultInstance();

    virtual void Impact(HapticImpact impact) = 0;
    /// The device's standard vibration.
    virtual void Vibrate() = 0;

    virtual bool HasUserAuthorizedPermission(const std::string& permission) const = 0;
    /// Asks the user; `onResult` runs on the main thread with the answer.
    virtual void RequestUserPermission(const std::string& permission,
                                       std::function<void(bool granted)> onResult = {}) = 0;

    /// The share sheet with plain text; false when nothing could take it.
    virtual bool ShareText(const std::string& text, const std::string& title) = 0;
    /// Whether ShareText puts the text on the clipboard (the desktop) rather than in a sheet
    /// the player sees.
    virtual bool SharesToClipboard() const = 0;

    virtual DeviceFacts Facts() const = 0;
    std::string OperatingSystem() const { return Facts().operatingSystem; }
    int SystemMemorySizeMB() const { return Facts().systemMemoryMB; }
    int ProcessorCount() const { return Facts().processorCount; }
    std::string GraphicsDeviceName() const { return Facts().graphicsDeviceName; }
    /// The renderer reports its device; tests stand in other hardware.
    virtual void SetGraphicsDeviceName(const std::string& name) = 0;
    virtual void OverrideFacts(const DeviceFacts& facts) = 0;

    /// Hands only http and https addresses to the system; false for anything else.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual void Quit() = 0;

    /// Tests: the answer the user gives to a permission request.
    virtual void SetPermissionAnswer(const std::string& permission, bool grant) = 0;
    virtual const DeviceHistory& History() const = 0;
};

/// True for an absolute http/https address with a host and no spaces or control bytes.
bool IsOpenableUrl(const std::string& url);

}  // namespace kolvant
