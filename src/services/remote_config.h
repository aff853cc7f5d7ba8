// Remote configuration: fetch the operator's parameters, activate them, read them by key.
#pragma once

#include <string>
#include <vector>

#include "services/task.h"

namespace kolvant {

enum class FetchStatus { Success = 0, Failure = 1, Pending = 2 };
const char* ToString(FetchStatus status);

struct ConfigInfo {
    FetchStatus LastFetchStatus = FetchStatus::Pending;
    double FetchTime = 0;  // seconds since 1970 of the last successful fetch
};

struct ConfigValue {
    std::string StringValue;
    bool Exists = false;
};

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    static RemoteConfig& DefaultInstance();

    /// Fetches unless the last successful fetch is younger than `cacheExpirationSeconds`
    /// (0: always ask anew). Fetched values apply only after ActivateAsync.
    virtual Task<Unit> FetchAsync(double cacheExpirationSeconds) = 0;
    virtual ConfigInfo Info() const = 0;
    /// True when fetched values were newly applied.
    virtual Task<bool> ActivateAsync() = 0;
    virtual ConfigValue GetValue(const std::string& key) const = 0;
    virtual std::vector<std::string> Keys() const = 0;
};

}  // namespace kolvant
