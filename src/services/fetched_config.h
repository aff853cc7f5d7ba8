// What both back ends' remote configurations keep alike: the fetched and the active parameters,
// the last fetch's status, and activation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/remote_config.h"
#include "services/services.h"

namespace kolvant {

class FetchedConfig : public RemoteConfig {
public:
    explicit FetchedConfig(ServiceHub& hub) : hub_(hub) {}

    ConfigInfo Info() const override { return {status_, fetchTime_}; }

    Task<bool> ActivateAsync() override {
        return hub_.Answer<bool>("remoteConfig.activate", false, {},
                                 [this](TaskCompletionSource<bool>& t) {
                                     const bool changed = hasFetched_ && fetched_ != active_;
                                     if (changed) active_ = fetched_;
                                     t.SetResult(changed);
                                 });
    }

    ConfigValue GetValue(const std::string& key) const override {
        auto it = active_.find(key);
        return it == active_.end() ? ConfigValue{} : ConfigValue{it->second, true};
    }

    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        for (auto& [k, v] : active_) keys.push_back(k);
        return keys;
    }

protected:
    /// A fetch younger than `cacheExpirationSeconds` (0: none is) needs no new one.
    bool Fresh(double now, double cacheExpirationSeconds) const {
        return hasFetched_ && cacheExpirationSeconds > 0 &&
               now - fetchTime_ < cacheExpirationSeconds;
    }

    void Keep(std::map<std::string, std::string> params, double now) {
        fetched_ = std::move(params);
        hasFetched_ = true;
        fetchTime_ = now;
    }

    /// The fetch's status follows `task`; registered before any caller's continuation, so
    /// callers read the final status.
    Task<Unit> Tracked(Task<Unit> task) {
        status_ = FetchStatus::Pending;
        task.ContinueWith([this](const Task<Unit>& t) {
            status_ = t.IsCompletedSuccessfully() ? FetchStatus::Success : FetchStatus::Failure;
        });
        return task;
    }

    ServiceHub& hub_;

private:
    std::map<std::string, std::string> fetched_, active_;
    bool hasFetched_ = false;
    double fetchTime_ = 0;
    FetchStatus status_ = FetchStatus::Pending;
};

}  // namespace kolvant
