// The remote configuration: the operator's document, checked whole before anyone sees it.
// A service document is a JSON object of parameters; the game's parameter "Game_Data" is the
// record below, read strictly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant {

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

/// Reads the record strictly: an object whose known members have their types; longer texts
/// than any address or version are refused.
ConfigParse ParseConfigData(const std::string& text);
std::string ToJson(const ConfigData& data);

}  // namespace kolvant

namespace kolvant::backend {

constexpr size_t kMaxConfigTextLength = 2048;
constexpr size_t kMaxConfigDocumentSize = 64 * 1024;
constexpr size_t kMaxConfigRecordBytes = 1 << 20;
constexpr int kMaxConfigRecordDepth = 16;

/// A document's parameters as the service hands them out (texts as they are, anything else
/// as compact JSON); an error saying why unless it is a JSON object within the JSON limits.
Result<std::map<std::string, std::string>> ConfigParameters(const std::string& document);

/// What publishing demands: the parameters above, and a "Game_Data" the game reads without
/// an error.
std::optional<Error> CheckPublishable(const std::string& document);

class PublishedConfig {
public:
    explicit PublishedConfig(Store& store) : store_(store) {}
    /// Stores the document when it passes the whole check; nothing changes otherwise.
    Result<Done> Publish(const std::string& document, double now);
    /// The last published document, if any.
    std::optional<std::string> Current();

private:
    Store& store_;
};

}  // namespace kolvant::backend
