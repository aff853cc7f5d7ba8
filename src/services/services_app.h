// The services' client: the dependency check every facility waits for, and analytics.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/task.h"

namespace kolvant {

/// Answer of the dependency check; only Available (0) lets the services be used.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* ToString(DependencyStatus status);

class ServicesApp {
public:
    virtual ~ServicesApp() = default;
    static ServicesApp& DefaultInstance();
    /// Checks (and fixes where it can) what the services need on this device.
    virtual Task<DependencyStatus> CheckAndFixDependenciesAsync() = 0;
};

struct AnalyticsEvent {
    std::string name;
    std::string parameters;  // compact JSON
    double time = 0;         // seconds since 1970
};

class Analytics {
public:
    virtual ~Analytics() = default;
    static Analytics& DefaultInstance();
    /// Kept across starts; events are recorded only while collection is on.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual bool IsCollectionEnabled() const = 0;
    virtual void LogEvent(const std::string& name,
                          const nlohmann::json& parameters = nlohmann::json::object()) = 0;
    /// The events kept on the device, oldest first.
    virtual std::vector<AnalyticsEvent> StoredEvents() = 0;
};

}  // namespace kolvant
