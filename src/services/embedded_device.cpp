// Device services on the desktop, through SDL when it is running (a headless run records only).
#include <sys/utsname.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "services/embedded.h"

namespace kolvant {

// Supplies the desktop's device services: system facts, haptics, permission answers, text sharing,
// link opening and quitting. Most actions leave an entry in history_ first and reach SDL only when
// the subsystem they need has been initialised, so a headless run still shows what was asked for.
// OpenURL puts every address through IsOpenableUrl before it is recorded or opened. Permission
// answers come from a table that SetPermissionAnswer fills, and callbacks go through the hub's
// dispatcher.
bool IsOpenableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    // Taking the byte as unsigned keeps UTF-8 bytes above 0x7f from turning negative and being
    // caught by the test for spaces and control characters.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return false;
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const auto hostEnd = url.find_first_of("/?#", colon + 3);
    const std::string authority = url.substr(
        colon + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - colon - 3);
    return !authority.empty() && authority.front() != ':' && authority.front() != '@';
}

namespace embedded {
namespace {

DeviceFacts DetectFacts() {
    DeviceFacts f;
    utsname u{};
    if (uname(&u) == 0)
        f.operatingSystem = std::string(u.sysname) + " " + u.release + " " + u.machine;
    // sysconf gives -1 for a value it cannot tell; the memory size then keeps its default. 4194304
    // pages of 4096 bytes come to 16384 MB.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        f.systemMemoryMB =
            static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    // hardware_concurrency may return 0 when the count is unknown, so at least one processor is
    // reported.
    f.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    f.graphicsDeviceName = "Unknown";
    return f;
}

class EmbeddedDevice final : public DeviceServices {
public:
    explicit EmbeddedDevice(ServiceHub& hub) : hub_(hub), facts_(DetectFacts()) {
        // Every jump adds one: the whole room now, not grown in play.
        history_.haptics.reserve(DeviceHistory::kMaxHaptics);
    }
    ~EmbeddedDevice() override {
        if (pad_) SDL_GameControllerClose(pad_);
    }

    // Strength is a share of 0xFFFF: light is about 19 percent, medium 44 and heavy 75, each also
    // lasting longer than the one before.
    void Impact(HapticImpact impact) override {
        switch (impact) {
            case HapticImpact::Light:
                Rumble("light", 0x3000, 40);
                break;
            case HapticImpact::Medium:
                Rumble("medium", 0x7000, 60);
                break;
            case HapticImpact::Heavy:
                Rumble("heavy", 0xC000, 90);
                break;
        }
    }
    void Vibrate() override { Rumble("vibrate", 0xFFFF, 400); }

    // A permission without a stored answer counts as granted; only SetPermissionAnswer with false
    // refuses one.
    bool HasUserAuthorizedPermission(const std::string& permission) const override {
        auto it = answers_.find(permission);
        return it == answers_.end() || it->second;
    }

    void RequestUserPermission(const std::string& permission,
                               std::function<void(bool)> onResult) override {
        history_.permissionRequests.push_back(permission);
        // The answer is settled at the time of the request, so a later SetPermissionAnswer does
        // not alter a callback already posted.
        const bool granted = HasUserAuthorizedPermission(permission);
        if (onResult) hub_.dispatcher().Post([onResult, granted] { onResult(granted); }, 1);
    }

    bool ShareText(const std::string& text, const std::string&) override {
        ServiceControls::Injection failure;
        // An injected failure returns before the text is recorded, so the history holds only
        // shares that got past this point.
        if (hub_.controls().TakeInjection("device.share", failure)) return false;
        history_.shared.push_back(text);
        // SDL reports success as 0. A failed clipboard call returns false, yet the text stays in
        // the history.
        if (SDL_WasInit(SDL_INIT_VIDEO)) return SDL_SetClipboardText(text.c_str()) == 0;
        return true;
    }
    bool SharesToClipboard() const override { return true; }

    DeviceFacts Facts() const override { return facts_; }
    void SetGraphicsDeviceName(const std::string& name) override {
        facts_.graphicsDeviceName = name;
    }
    void OverrideFacts(const DeviceFacts& facts) override { facts_ = facts; }

    bool OpenURL(const std::string& url) override {
        if (!IsOpenableUrl(url)) {
            Log::Warning("Refused to open an address that is not http or https");
            return false;
        }
        history_.openedUrls.push_back(url);
        if (SDL_WasInit(SDL_INIT_VIDEO)) return SDL_OpenURL(url.c_str()) == 0;
        return true;
    }

    void Quit() override {
        ++history_.quitRequests;
        if (Engine::Exists()) Application::Quit();
    }

    void SetPermissionAnswer(const std::string& permission, bool grant) override {
        answers_[permission] = grant;
    }
    const DeviceHistory& History() const override { return history_; }

private:
    void Rumble(const char* kind, Uint16 strength, Uint32 ms) {
        auto& haptics = history_.haptics;
        // Dropping the oldest entry at the limit keeps the list within the room reserved by the
        // constructor.
        if (haptics.size() >= DeviceHistory::kMaxHaptics) haptics.erase(haptics.begin());
        haptics.emplace_back(kind);
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
        // A pad that was unplugged is closed and cleared first, because the search below runs only
        // while pad_ is null.
        if (pad_ && !SDL_GameControllerGetAttached(pad_)) {
            SDL_GameControllerClose(pad_);
            pad_ = nullptr;
        }
        // The search goes on to the next joystick if one cannot be opened, and the pad found stays
        // open for later rumbles.
        for (int i = 0; !pad_ && i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
        if (pad_) SDL_GameControllerRumble(pad_, strength, strength, ms);
    }

    ServiceHub& hub_;
    DeviceFacts facts_;
    DeviceHistory history_;
    std::map<std::string, bool> answers_;
    SDL_GameController* pad_ = nullptr;
};

}  // namespace

std::unique_ptr<DeviceServices> MakeDevice(ServiceHub& hub) {
    return std::make_unique<EmbeddedDevice>(hub);
}

}  // namespace embedded
}  // namespace kolvant
