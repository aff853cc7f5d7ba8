// The services of one engine: settings, controls, the main-thread queue, the embedded back
// end's store, and every facility. Install once per engine; facilities' DefaultInstance()
// reach the current engine's hub.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "services/account_sign_in.h"
#include "services/ads.h"
#include "services/auth.h"
#include "services/database.h"
#include "services/device.h"
#include "services/dispatcher.h"
#include "services/leaderboards.h"
#include "services/messaging.h"
#include "services/remote_config.h"
#include "services/service_controls.h"
#include "services/service_settings.h"
#include "services/service_store.h"
#include "services/services_app.h"
#include "services/task.h"
#include "services/web.h"

namespace kolvant {

class IdentityTokens;
namespace http {
class Backend;
}

struct ServiceOptions {
    ServiceSettings settings;
    /// Where services.db and remote_config.json live; empty: the engine's data directory
    /// (and, when that is empty too, memory only).
    std::string dataDir;
    /// Holds remote_config.template.json.
    std::string configDir = DefaultConfigDir();
    bool offline = false;
};

class ServiceHub : public EngineSystem {
public:
    // Answers that came in between frames are handed out before the frame reads its input.
    static constexpr SystemOrder kOrder{FramePhase::Input, 10};

    /// Adds the hub to `engine` (once).
    static ServiceHub& Install(Engine& engine, ServiceOptions options = {});
    /// The current engine's hub; asserts that one is installed.
    static ServiceHub& Current();
    static ServiceHub* Find();

    explicit ServiceHub(ServiceOptions options);
    ~ServiceHub() override;

    ServiceControls& controls() { return controls_; }
    const ServiceSettings& settings() const { return options_.settings; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& configDir() const { return options_.configDir; }
    std::weak_ptr<DispatchQueue> queue() const { return queue_; }
    DispatchQueue& dispatcher() { return *queue_; }
    ServiceStore& store() { return *store_; }
    IdentityTokens& tokens() { return *tokens_; }

    ServicesApp& app() { return *app_; }
    Analytics& analytics() { return *analytics_; }
    AuthService& auth() { return *auth_; }
    AccountSignIn& accountSignIn() { return *accountSignIn_; }
    RealtimeDatabase& database() { return *database_; }
    RemoteConfig& remoteConfig() { return *remoteConfig_; }
    Messaging& messaging() { return *messaging_; }
    Leaderboards& leaderboards() { return *leaderboards_; }
    MobileAds& ads() { return *ads_; }
    DeviceServices& device() { return *device_; }
    WebRequests& web() { return *web_; }

    /// The dependency check's answer (tests make the services unusable with it).
    DependencyStatus dependencyStatus = DependencyStatus::Available;

    /// Answers a request `LatencyFrames()` frames later through `work`, unless a failure is
    /// injected for `operation` or (for network facilities) the device is offline, at the
    /// request or at the answer, which fails it with `offlineError`.
    template <class T>
    Task<T> Answer(std::string_view operation, bool networked, ServiceError offlineError,
                   PooledFunction<void(TaskCompletionSource<T>&)> work) {
        return Answer<T>(
            operation, networked,
            PooledFunction<ServiceError()>([e = std::move(offlineError)] { return e; }),
            std::move(work));
    }
    /// The same, with the offline error made only when it is given (its text is not copied
    /// into every request); null gives an empty error.
    template <class T>
    Task<T> Answer(std::string_view operation, bool networked, ServiceError (*offlineError)(),
                   PooledFunction<void(TaskCompletionSource<T>&)> work) {
        return Answer<T>(operation, networked, PooledFunction<ServiceError()>(offlineError),
                         std::move(work));
    }

    /// Per-frame work of facilities (the ads' countdown), with the real frame time.
    void AddTicker(std::function<void(float)> ticker) { tickers_.push_back(std::move(ticker)); }

    void BeginFrame() override;

private:
    template <class T>
    Task<T> Answer(std::string_view operation, bool networked,
                   PooledFunction<ServiceError()> offlineError,
                   PooledFunction<void(TaskCompletionSource<T>&)> work);

    ServiceOptions options_;
    std::string dataDir_;
    ServiceControls controls_;
    std::shared_ptr<DispatchQueue> queue_;
    std::unique_ptr<ServiceStore> store_;
    std::unique_ptr<IdentityTokens> tokens_;
    std::vector<std::function<void(float)>> tickers_;
    std::unique_ptr<http::Backend> http_;  // the server's client, with backend.kind "http"

    std::unique_ptr<ServicesApp> app_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<AccountSignIn> accountSignIn_;
    std::unique_ptr<RealtimeDatabase> database_;
    std::unique_ptr<RemoteConfig> remoteConfig_;
    std::unique_ptr<Messaging> messaging_;
    std::unique_ptr<Leaderboards> leaderboards_;
    std::unique_ptr<MobileAds> ads_;
    std::unique_ptr<DeviceServices> device_;
    std::unique_ptr<WebRequests> web_;
};

template <class T>
Task<T> ServiceHub::Answer(std::string_view operation, bool networked,
                           PooledFunction<ServiceError()> offlineError,
                           PooledFunction<void(TaskCompletionSource<T>&)> work) {
    TaskCompletionSource<T> tcs(queue_);
    const int frames = controls_.LatencyFrames();
    if (auto injection = controls_.TakeInjection(operation)) {
        switch (injection->kind) {
            case InjectedFailure::Fault:
                queue_->Post(
                    [tcs, injection = *injection]() mutable {
                        tcs.SetError({injection.code, injection.message, {}});
                    },
                    frames);
                break;
            case InjectedFailure::Cancel:
                queue_->Post([tcs]() mutable { tcs.SetCancelled(); }, frames);
                break;
            case InjectedFailure::NeverAnswer:
                break;
        }
        return tcs.GetTask();
    }
    auto offline = [this, networked] { return networked && controls_.IsOffline(); };
    if (offline()) {
        queue_->Post(
            [tcs, offlineError = std::move(offlineError)]() mutable {
                tcs.SetError(offlineError ? offlineError() : ServiceError{});
            },
            frames);
        return tcs.GetTask();
    }
    queue_->Post(
        [tcs, offline, offlineError = std::move(offlineError), work = std::move(work)]() mutable {
            if (offline()) {
                tcs.SetError(offlineError ? offlineError() : ServiceError{});
            } else {
                work(tcs);
            }
        },
        frames);
    return tcs.GetTask();
}

}  // namespace kolvant
