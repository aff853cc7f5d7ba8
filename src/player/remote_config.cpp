/*
 * Downloads the remote configuration and copies its values into the game's static settings. Awake
 * starts a chain: the connectivity check, the fetch, then FetchComplete, which requests activation
 * only after a successful fetch, and last OnActivated, which parses and applies the document.
 * Being offline, a missing hub, a failed fetch or a bad document ends the chain early and leaves
 * the earlier settings in place. The hub is looked up again at each stage instead of being kept
 * across a wait.
 */
#include "player/remote_config.h"

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "player/internet_checker.h"
#include "player/pref_keys.h"
#include "run/static_strings.h"
#include "services/services.h"

namespace kolvant {

namespace {
constexpr size_t kLoggedRawLength = 512;
}  // namespace

void remoteConfig::Awake() {
    StartCoroutine(FetchSequence());
}

Routine remoteConfig::FetchSequence() {
    Log::Info("json:{0}", allConfigData ? ToJson(*allConfigData) : std::string());
    Task<bool> online = InternetChecker::IsInternetAvailable();
    co_await online;
    if (!online.Result()) co_return;
    Routine fetch = CheckRemoteConfigValues();
    co_await std::move(fetch);
}

Routine remoteConfig::CheckRemoteConfigValues() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) co_return;
    Log::Info("Fetching data...");
    Task<Unit> fetch = hub->remoteConfig().FetchAsync(0);
    co_await fetch;
    FetchComplete(fetch);
}

void remoteConfig::FetchComplete(const Task<Unit>& fetchTask) {
    if (!fetchTask.IsCompleted()) {
        Log::Error("Retrieval hasn't finished.");
        return;
    }
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    RemoteConfig& rc = hub->remoteConfig();
    const FetchStatus status = rc.Info().LastFetchStatus;
    // The service's status decides success, not the task. The task only supplies the reason, and
    // an empty one selects the shorter log line.
    if (status != FetchStatus::Success) {
        // The service's reason (which file, what is wrong with it) goes on the same line.
        const std::string reason = fetchTask.IsCanceled()  ? std::string("Cancelled")
                                   : fetchTask.IsFaulted() ? fetchTask.Error().message
                                                           : std::string();
        if (reason.empty()) {
            Log::Error("{0} was unsuccessful\n{1}: {2}", "FetchComplete", "LastFetchStatus",
                       ToString(status));
        } else {
            Log::Error("{0} was unsuccessful\n{1}: {2}\n{3}", "FetchComplete", "LastFetchStatus",
                       ToString(status), reason);
        }
        return;
    }
    // Activation may end after this component is gone, so the continuation holds a Ref and tests
    // it instead of capturing a bare this.
    Ref<remoteConfig> self(this);
    rc.ActivateAsync().ContinueWith([self](const Task<bool>&) {
        if (self) self->OnActivated();
    });
}

void remoteConfig::OnActivated() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    Log::Info("Remote config data activated.");
    const std::string raw = hub->remoteConfig().GetValue("Game_Data").StringValue;
    // Only the log is shortened: a text of 600 bytes logs its first 512 and "...", while the
    // parser gets all of it.
    Log::Info("Raw Config Data: {0}",
              raw.size() > kLoggedRawLength ? raw.substr(0, kLoggedRawLength) + "..." : raw);

    // Checked whole before anything is applied, so a bad document changes no constant.
    ConfigParse parsed = ParseConfigData(raw);
    if (!parsed.error.empty()) {
        Log::Error("Error processing config data: {0}", parsed.error);
        return;
    }
    if (!parsed.data) {
        Log::Error("Failed to parse config data.");
        return;
    }
    allConfigData = parsed.data;
    const ConfigData& data = *allConfigData;
    StaticStrings::RateUs = data.KolvantUrl;
    StaticStrings::AdInterval = data.AdInterval;
    StaticStrings::lifeInterval = data.liveInterval;
    StaticStrings::MoreGames = data.MoreGamesUrl;
    Log::Info("{0}", data.Version);
    // Needs an exact text match: "1.2" against an installed "1.2.0" stores 0, and so does a
    // document without a version. The early returns above leave the stored flag as it was.
    const bool current = !data.Version.empty() && data.Version == Application::version();
    PlayerPrefs::SetInt(prefkeys::Update, current ? 1 : 0);
}

}  // namespace kolvant
