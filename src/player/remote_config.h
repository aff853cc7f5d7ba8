// The operator's remote configuration: fetched once per start when online, it may replace the
// advert interval, the lives per run, the store links, and mark the installed version as out
// of date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "services/task.h"

namespace kolvant {

/// The "Game_Data" document; members it lacks read as 0 or empty.
struct ConfigData {
    std::string Version;
    int32_t AdInterval = 0;
    int32_t liveInterval = 0;
    std::string KolvantUrl;
    std::string MoreGamesUrl;
};

struct ConfigParse {
    std::optional<ConfigData> data;
    /// Empty when the text held no record at all.
    std::string error;
};

/// Reads the document strictly: an object whose known members have their types; longer texts
/// than any address or version are refused.
ConfigParse ParseConfigData(const std::string& text);
std::string ToJson(const ConfigData& data);

class remoteConfig : public Behaviour {
public:
    static constexpr size_t kMaxTextLength = 2048;
    static constexpr size_t kMaxDocumentBytes = 1 << 20;
    static constexpr int kMaxDocumentDepth = 16;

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
