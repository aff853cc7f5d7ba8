/*
 * Stores named events with their parameters as JSON text and reads them back in id order.
 */
#include "backend/analytics_events.h"

namespace kolvant::backend {

Result<Done> AnalyticsEvents::Record(const std::string& name, const nlohmann::json& parameters,
                                     double time) {
    if (!IsValidName(name)) return Error{400, "Invalid event name"};
    // The replace handler swaps invalid UTF-8 for a replacement character, where dump would
    // otherwise throw.
    if (!store_.Exec(
            "INSERT INTO analytics_events(name, parameters, time) VALUES(?, ?, ?)",
            {name, parameters.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
             time}))
        return Error{500, "The event could not be stored"};
    return Done{};
}

std::vector<StoredEvent> AnalyticsEvents::All() {
    std::vector<StoredEvent> out;
    // A failed query gives the same empty list as a table without events.
    if (auto rows = store_.Query("SELECT name, parameters, time FROM analytics_events ORDER BY id"))
        for (auto& r : *rows)
            out.push_back({Store::AsText(r[0]), Store::AsText(r[1]), Store::AsReal(r[2])});
    return out;
}

}  // namespace kolvant::backend
