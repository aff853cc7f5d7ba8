// The realtime JSON database: references by path, one-shot reads, writes and merges, and
// value-changed events. A signed-in user reads and writes only under Users/<own uid>.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/database_error.h"
#include "engine/core/event.h"
#include "services/task.h"

namespace kolvant {

class DataSnapshot {
public:
    DataSnapshot() = default;
    DataSnapshot(std::string key, nlohmann::json value)
        : key_(std::move(key)), value_(std::move(value)) {}

    const std::string& Key() const { return key_; }
    bool Exists() const { return !value_.is_null(); }
    const nlohmann::json& Value() const { return value_; }
    /// Compact JSON text of the value; empty when nothing exists there.
    std::string GetRawJsonValue() const;
    DataSnapshot Child(const std::string& path) const;
    bool HasChild(const std::string& path) const { return Child(path).Exists(); }
    size_t ChildrenCount() const { return value_.is_object() ? value_.size() : 0; }

private:
    std::string key_;
    nlohmann::json value_;
};

struct ValueChangedEventArgs {
    DataSnapshot Snapshot;
    std::optional<ServiceError> DatabaseError;  // set once when the listener was refused
};

class RealtimeDatabase;

class DatabaseReference {
public:
    DatabaseReference() = default;
    DatabaseReference(RealtimeDatabase* db, std::vector<std::string> path)
        : db_(db), path_(std::move(path)) {}

    bool IsValid() const { return db_ != nullptr; }
    /// The last key; empty for the root.
    std::string Key() const { return path_.empty() ? std::string() : path_.back(); }
    /// "a/b/c"; empty for the root.
    std::string Path() const;
    const std::vector<std::string>& Segments() const { return path_; }
    DatabaseReference Child(const std::string& path) const;
    DatabaseReference Parent() const;
    DatabaseReference Root() const { return {db_, {}}; }

    Task<DataSnapshot> GetValueAsync() const;
    /// Replaces the value with parsed JSON text; null removes it.
    Task<Unit> SetRawJsonValueAsync(const std::string& json) const;
    Task<Unit> SetValueAsync(const nlohmann::json& value) const;
    Task<Unit> RemoveValueAsync() const { return SetValueAsync(nullptr); }
    /// Merges children (keys may be paths) into this location in one write.
    Task<Unit> UpdateChildrenAsync(const std::map<std::string, nlohmann::json>& children) const;

    /// Raised with the current value once, then after every change of it.
    EventHandle AddValueChanged(std::function<void(const ValueChangedEventArgs&)> handler) const;
    void RemoveValueChanged(EventHandle handle) const;

    bool operator==(const DatabaseReference& o) const { return db_ == o.db_ && path_ == o.path_; }

private:
    RealtimeDatabase* db_ = nullptr;
    std::vector<std::string> path_;
};

class RealtimeDatabase {
public:
    virtual ~RealtimeDatabase() = default;
    static RealtimeDatabase& DefaultInstance();

    DatabaseReference RootReference() { return {this, {}}; }
    DatabaseReference GetReference(const std::string& path) { return RootReference().Child(path); }

    virtual Task<DataSnapshot> Get(const std::vector<std::string>& path) = 0;
    virtual Task<Unit> Set(const std::vector<std::string>& path, nlohmann::json value) = 0;
    virtual Task<Unit> Update(const std::vector<std::string>& path,
                              const std::map<std::string, nlohmann::json>& children) = 0;
    virtual EventHandle Listen(const std::vector<std::string>& path,
                               std::function<void(const ValueChangedEventArgs&)> handler) = 0;
    virtual void Unlisten(EventHandle handle) = 0;
    /// Reports a parse failure of SetRawJsonValueAsync as a faulted task.
    virtual Task<Unit> Fail(ServiceError error) = 0;
};

/// Splits "a/b/c" into keys, dropping empty segments.
std::vector<std::string> SplitDatabasePath(const std::string& path);

}  // namespace kolvant
