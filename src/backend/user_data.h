// The realtime database's rule and storage: a JSON tree where a signed-in user reads and
// writes only under Users/<own uid>. Each user's part is one row, so writers of different
// users never touch the same data.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/database_error.h"
#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

using DataPath = std::vector<std::string>;

/// "a/b//c" as {"a", "b", "c"}: empty keys are skipped.
DataPath SplitDataPath(const std::string& path);

class UserData {
public:
    /// Deeper values are refused.
    static constexpr int MaxDepth = 32;

    /// Told once for each damaged row a write replaced: whose, and why it did not read.
    using DamageReport = std::function<void(const std::string& uid, const std::string& why)>;

    explicit UserData(Store& store, DamageReport onReplaced = {})
        : store_(store), onReplaced_(std::move(onReplaced)) {}

    static bool IsValidKey(const std::string& key);
    static bool IsValidValue(const nlohmann::json& value, int depth = 0);
    /// The rule: `uid` (the signed-in user, if any) may use `path`.
    static std::optional<Error> Check(const std::optional<std::string>& uid, const DataPath& path);

    Result<nlohmann::json> Get(const std::optional<std::string>& uid, const DataPath& path);
    /// Replaces the value at `path`; null removes it.
    Result<Done> Set(const std::optional<std::string>& uid, const DataPath& path,
                     const nlohmann::json& value);
    /// Several writes (full paths) applied together, or none of them.
    Result<Done> Update(const std::optional<std::string>& uid,
                        const std::vector<std::pair<DataPath, nlohmann::json>>& writes);

    /// The value at `path`, without the rule (for a listener the rule already admitted).
    nlohmann::json ValueAt(const DataPath& path);

private:
    struct Loaded {
        nlohmann::json tree;
        std::optional<std::string> damaged;  // why the stored row did not read
        std::string raw;                     // the row as stored, when damaged
    };
    /// The user's tree (a damaged row reads as empty); nullopt when the store failed.
    std::optional<Loaded> Load(const std::string& uid);
    Result<Done> Write(const std::vector<std::pair<DataPath, nlohmann::json>>& writes);

    Store& store_;
    DamageReport onReplaced_;
};

Error DatabaseFailure(DatabaseError code, std::string message);

}  // namespace kolvant::backend
