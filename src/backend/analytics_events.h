// Analytics: named events with their parameters, kept in the order they came.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

struct StoredEvent {
    std::string name;
    std::string parameters;  // JSON text
    double time = 0;
};

class AnalyticsEvents {
public:
    static constexpr size_t MaxNameLength = 40;

    explicit AnalyticsEvents(Store& store) : store_(store) {}

    static bool IsValidName(const std::string& name) {
        return !name.empty() && name.size() <= MaxNameLength;
    }
    Result<Done> Record(const std::string& name, const nlohmann::json& parameters, double time);
    std::vector<StoredEvent> All();

private:
    Store& store_;
};

}  // namespace kolvant::backend
