// Where preference values live: the interface the store writes through, and the value and change
// types both sides share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace kolvant {

/// One stored value; the alternative is the type it was written as.
using PrefsValue = std::variant<int32_t, float, std::string>;

/// Outcome of a back-end operation: failures are values with a message for the log.
struct PrefsStatus {
    bool ok = true;
    std::string error;

    static PrefsStatus Ok() { return {}; }
    static PrefsStatus Fail(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

/// A set of changes applied as one unit: optionally everything removed first, then each key set
/// (a value) or deleted (no value).
struct PrefsChanges {
    bool clearFirst = false;
    std::map<std::string, std::optional<PrefsValue>> entries;

    bool empty() const { return !clearFirst && entries.empty(); }
    void Clear() {
        clearFirst = false;
        entries.clear();
    }
    /// `later` happened after these changes.
    void Merge(const PrefsChanges& later) {
        if (later.clearFirst) {
            entries.clear();
            clearFirst = true;
        }
        for (const auto& [key, value] : later.entries) entries[key] = value;
    }
    /// What these changes say about `key`: std::nullopt when they leave it to the layer below,
    /// otherwise the value (or no value: deleted).
    std::optional<std::optional<PrefsValue>> Lookup(const std::string& key) const {
        auto it = entries.find(key);
        if (it != entries.end()) return it->second;
        if (clearFirst) return std::optional<PrefsValue>{};
        return std::nullopt;
    }
};

class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    /// The stored value of `key`, or no value when it is missing (or unreadable: see status).
    virtual std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) = 0;
    /// Applies all changes or none; committed when this returns ok.
    virtual PrefsStatus Apply(const PrefsChanges& changes) = 0;
    /// Makes committed changes durable beyond a crash of the whole machine.
    virtual PrefsStatus Flush() = 0;
    /// For log lines: where the values are kept.
    virtual std::string Describe() const = 0;
    /// True when the values should be in a file but could not be: they last this session only.
    virtual bool StandsInForAFile() const { return false; }
};

}  // namespace kolvant
