// Remote configuration and push messaging on the game's server: the published parameters,
// fetched and activated as the embedded back end's are, and this device's registration token.
#include "backend/messaging_tokens.h"
#include "engine/core/log.h"
#include "services/device_messaging.h"
#include "services/fetched_config.h"
#include "services/http_backend.h"

namespace kolvant::http {

namespace {

using nlohmann::json;

// Code 1 means the server gave no answer; FetchAsync uses 2 for an answer that came but cannot be
// used.
ServiceError ConfigUnreachable(std::string why = {}) {
    ServiceError e{1, "The remote configuration service is unreachable", {}};
    if (!why.empty()) e.inner.push_back({0, std::move(why), {}});
    return e;
}

// Adds only the transport. Whether a fetch is due, and what becomes of the fetched values, is left
// to the base class through Fresh, Keep and Tracked.
class HttpRemoteConfig final : public FetchedConfig {
public:
    HttpRemoteConfig(ServiceHub& hub, Backend& backend) : FetchedConfig(hub), backend_(backend) {}

    // Both the cached and the real fetch pass through Tracked, so the base class sees every fetch
    // whichever way it was answered. The reply handler captures this, so the object must still
    // exist when the reply is handled.
    Task<Unit> FetchAsync(double cacheExpirationSeconds) override {
        Task<Unit> task =
            Fresh(RealNow(), cacheExpirationSeconds)
                ? Cached()
                : backend_.Call<Unit>(
                      "remoteConfig.fetch", ConfigUnreachable(),
                      {"GET", "/v1/config", std::nullopt, {}},
                      [this](const HttpReply& reply, TaskCompletionSource<Unit>& t) {
                          // Tested before Ok(), because a reply with status 0 would otherwise be
                          // reported with code 2, as if the server had answered.
                          if (reply.status == 0)
                              return void(t.SetError(ConfigUnreachable(reply.error)));
                          if (!reply.Ok()) return void(t.SetError(ReplyError(reply, 2)));
                          // The whole answer is checked before Keep is called, so a malformed one
                          // leaves the values from the last good fetch in place.
                          auto params = Parameters(reply.body);
                          if (!params)
                              return void(t.SetError(
                                  {2,
                                   "The server's remote configuration answer is malformed",
                                   {}}));
                          // Kept before the task completes, so code waiting on the fetch finds the
                          // new values there. The time is taken when the reply is handled, not
                          // when the request was sent, so the cache age counts from then.
                          Keep(std::move(*params), RealNow());
                          t.SetResult({});
                      });
        return Tracked(std::move(task));
    }

private:
    // Succeeds without asking the server and without calling Keep, so a cached answer does not
    // make the last fetch look younger.
    Task<Unit> Cached() {
        return hub_.Answer<Unit>("remoteConfig.fetch", true, ConfigUnreachable(),
                                 [](TaskCompletionSource<Unit>& t) { t.SetResult({}); });
    }

    // Refuses the whole set if one value is not a string: {"speed": "3"} passes, while {"speed":
    // 3} gives nullopt, as numbers are not converted. An empty "parameters" object is valid and
    // gives an empty map.
    static std::optional<std::map<std::string, std::string>> Parameters(const json& body) {
        auto params = body.is_object() ? body.find("parameters") : body.end();
        if (params == body.end() || !params->is_object()) return std::nullopt;
        std::map<std::string, std::string> out;
        for (auto& [key, value] : params->items()) {
            if (!value.is_string()) return std::nullopt;
            out[key] = value.get<std::string>();
        }
        return out;
    }

    Backend& backend_;
};

class HttpMessaging final : public DeviceMessaging {
public:
    HttpMessaging(ServiceHub& hub, Backend& backend) : DeviceMessaging(hub), backend_(backend) {
        // Called here and not from the base constructor, where a virtual call would not yet reach
        // this class's Register and backend_ would not be set.
        Start();
    }

private:
    // Once a start: the token is announced when the server has it, else left for the next start.
    void Register() override {
        // The flag stays set after a success, so it bars a second registration as well as one
        // under way. Being offline returns before it is set, which leaves a later call free to
        // try.
        if (registering_ || hub_.controls().IsOffline()) return;
        // Set before the call, because a continuation that ran at once on failure would clear the
        // flag, and setting it afterwards would block every later try.
        registering_ = true;
        backend_
            .Call<Unit>("messaging.register", {1, "The messaging service is unreachable", {}},
                        {"POST", "/v1/messaging/tokens", json{{"token", token_}}, {}, true},
                        [](const HttpReply& reply, TaskCompletionSource<Unit>& t) {
                            if (!reply.Ok()) return void(t.SetError(ReplyError(reply, 1)));
                            t.SetResult({});
                        })
            .ContinueWith([this](const Task<Unit>& t) {
                // Success returns with the flag still set; a fault or a cancellation clears it.
                // Error() is read only for a faulted task, as a cancelled one has no error to
                // show.
                if (t.IsCompletedSuccessfully()) return AnnounceToken();
                registering_ = false;
                Log::Warning("The messaging token was not registered: {0}",
                             t.IsFaulted() ? t.Error().ToString() : std::string("cancelled"));
            });
    }

    Backend& backend_;
    bool registering_ = false;
};

/// Events are kept on the device as the embedded back end keeps them, and each one is also
/// sent to the server; a lost one is not sent again.
class HttpAnalytics final : public Analytics {
public:
    // Takes ownership of the device's store, which must not be null: the methods below use it
    // unchecked.
    HttpAnalytics(ServiceHub& hub, Backend& backend, std::unique_ptr<Analytics> onDevice)
        : hub_(hub), backend_(backend), device_(std::move(onDevice)) {}

    // The switch is kept by the device's store alone, so LogEvent reads the same setting for both
    // the stored and the sent copy.
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        device_->SetAnalyticsCollectionEnabled(enabled);
    }
    bool IsCollectionEnabled() const override { return device_->IsCollectionEnabled(); }
    void LogEvent(const std::string& name, const json& parameters) override {
        // With collection off an event is neither stored nor sent. Otherwise it is stored first,
        // so being offline or failing to send costs only the server's copy.
        if (!device_->IsCollectionEnabled()) return;
        device_->LogEvent(name, parameters);
        if (hub_.controls().IsOffline()) return;
        backend_
            .Call<Unit>("analytics.send", {},
                        {"POST",
                         "/v1/analytics/events",
                         json{{"name", name}, {"parameters", parameters}},
                         {}},
                        [](const HttpReply& reply, TaskCompletionSource<Unit>& t) {
                            if (!reply.Ok()) return void(t.SetError(ReplyError(reply, 1)));
                            t.SetResult({});
                        })
            .ContinueWith([this](const Task<Unit>& t) {
                // One line per outage, not one per event.
                if (t.IsCompletedSuccessfully()) return void(failing_ = false);
                // Five failures in a row log one line; the next success clears the flag, so a
                // failure after it logs again.
                if (failing_) return;
                failing_ = true;
                Log::Warning("Analytics events are not reaching the server: {0}",
                             t.IsFaulted() ? t.Error().ToString() : std::string("cancelled"));
            });
    }
    std::vector<AnalyticsEvent> StoredEvents() override { return device_->StoredEvents(); }

private:
    ServiceHub& hub_;
    Backend& backend_;
    std::unique_ptr<Analytics> device_;
    bool failing_ = false;
};

}  // namespace

std::unique_ptr<RemoteConfig> MakeRemoteConfig(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpRemoteConfig>(hub, backend);
}
std::unique_ptr<Messaging> MakeMessaging(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpMessaging>(hub, backend);
}
// The store moves into the new object; the hub and the back end are only referred to and must
// outlive it.
std::unique_ptr<Analytics> MakeAnalytics(ServiceHub& hub, Backend& backend,
                                         std::unique_ptr<Analytics> onDevice) {
    return std::make_unique<HttpAnalytics>(hub, backend, std::move(onDevice));
}

}  // namespace kolvant::http
