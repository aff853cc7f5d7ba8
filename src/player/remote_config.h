// The operator's remote configuration: fetched once per start when online, it may replace the
// advert interval, the lives per run, the store links, and mark the installed version as out
// of date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/config_document.h"
#include "engine/core/component.h"
#include "services/task.h"

namespace kolvant {

/// Reads "Game_Data" (its record and reader are the back end's, so a published document
/// passes the same check).
class remoteConfig : public Behaviour {
public:
    static constexpr size_t kMaxTextLength = backend::kMaxConfigTextLength;

    std::optional<ConfigData> allConfigData;

    Routine CheckRemoteConfigValues();
    void FetchComplete(const Task<Unit>& fetchTask);

protected:
    void Awake() override;

private:
    Routine FetchSequence();
    void OnActivated();
};

}  // namespace kolvant
