// Embedded realtime database: one JSON tree kept in the store, rules that confine each user
// to Users/<own uid>, and value-changed events.
#include <map>

#include "backend/json_limits.h"
#include "backend/user_data.h"
#include "engine/core/log.h"
#include "services/embedded.h"

namespace kolvant {

// Delegates to the backend's splitter, so references and stored data agree on what the keys of a
// path are.
std::vector<std::string> SplitDatabasePath(const std::string& path) {
    return backend::SplitDataPath(path);
}

namespace {
// Writes compact JSON. Invalid UTF-8 is replaced, where the library's default would throw an
// exception.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

// A missing value gives an empty string, not the text "null".
std::string DataSnapshot::GetRawJsonValue() const {
    return Exists() ? Dump(value_) : std::string();
}

// Walks down by pointer and copies only the value it ends on. If a step is missing or is not an
// object, the result is a null snapshot that still bears the last key asked for: asking {"a": 1}
// for a, then b, gives key b with null. An empty path returns this snapshot's own key and value.
DataSnapshot DataSnapshot::Child(const std::string& path) const {
    const nlohmann::json* at = &value_;
    auto keys = SplitDatabasePath(path);
    for (const auto& k : keys) {
        if (!at->is_object() || !at->contains(k))
            return {keys.empty() ? key_ : keys.back(), nullptr};
        at = &(*at)[k];
    }
    return {keys.empty() ? key_ : keys.back(), *at};
}

// Keys are joined with slashes, so Users and u1 give "Users/u1"; the root gives an empty string.
std::string DatabaseReference::Path() const {
    std::string out;
    for (const auto& k : path_) out += (out.empty() ? "" : "/") + k;
    return out;
}

DatabaseReference DatabaseReference::Child(const std::string& path) const {
    auto p = path_;
    for (auto& k : SplitDatabasePath(path)) p.push_back(std::move(k));
    return {db_, std::move(p)};
}

// The parent of the root is the root itself.
DatabaseReference DatabaseReference::Parent() const {
    auto p = path_;
    if (!p.empty()) p.pop_back();
    return {db_, std::move(p)};
}

Task<DataSnapshot> DatabaseReference::GetValueAsync() const {
    return db_->Get(path_);
}

Task<Unit> DatabaseReference::SetRawJsonValueAsync(const std::string& json) const {
    std::string why;
    auto value = ParseJsonWithin(json, why);
    if (!value)
        return db_->Fail(
            {static_cast<int>(DatabaseError::InvalidData), "Invalid JSON: " + why, {}});
    return db_->Set(path_, std::move(*value));
}

Task<Unit> DatabaseReference::SetValueAsync(const nlohmann::json& value) const {
    return db_->Set(path_, value);
}

Task<Unit> DatabaseReference::UpdateChildrenAsync(
    const std::map<std::string, nlohmann::json>& children) const {
    return db_->Update(path_, children);
}

EventHandle DatabaseReference::AddValueChanged(
    std::function<void(const ValueChangedEventArgs&)> handler) const {
    return db_->Listen(path_, std::move(handler));
}

// The handle alone selects the listener; this reference's path plays no part.
void DatabaseReference::RemoveValueChanged(EventHandle handle) const {
    db_->Unlisten(handle);
}

namespace embedded {
namespace {

using Path = std::vector<std::string>;

ServiceError DbFail(DatabaseError code, std::string message) {
    return {static_cast<int>(code), std::move(message), {}};
}

ServiceError ToServiceError(const backend::Error& e) {
    return {e.code, e.message, {}};
}

bool IsConnectedPath(const Path& p) {
    return p.size() == 2 && p[0] == ".info" && p[1] == "connected";
}

// Reads and writes go through the hub's Answer to data_, which applies the rules for the signed-in
// user. A successful write, or a switch of the connection, leads to NotifyChanges, which compares
// each primed listener's value with the last one it was given.
class EmbeddedDatabase final : public RealtimeDatabase {
public:
    explicit EmbeddedDatabase(ServiceHub& hub)
        : hub_(hub), data_(hub.store(), [](const std::string& uid, const std::string& why) {
              Log::Warning(
                  "The saved record of player {0} was damaged ({1}); a copy of it is kept in the "
                  "services' store (damaged_user_records) and a new record replaced it",
                  uid, why);
          }) {
        // The callback holds this object's address, so the destructor has to remove it by the
        // saved handle.
        offlineHandle_ = hub_.controls().OfflineChanged.Add([this](bool) { ConnectionChanged(); });
    }
    ~EmbeddedDatabase() override { hub_.controls().OfflineChanged.Remove(offlineHandle_); }

    Task<DataSnapshot> Get(const Path& path) override {
        // The connection state is readable offline too, so this branch passes no offline error and
        // skips the user rules.
        if (IsConnectedPath(path)) {
            return hub_.Answer<DataSnapshot>("database.get", false, {},
                                             [this](TaskCompletionSource<DataSnapshot>& t) {
                                                 t.SetResult({"connected", Connected()});
                                             });
        }
        return hub_.Answer<DataSnapshot>(
            "database.get", true, Disconnected(),
            [this, path](TaskCompletionSource<DataSnapshot>& t) {
                // The user is looked up when the answer is produced, so a sign-out after the call
                // still counts.
                auto value = data_.Get(Uid(), path);
                if (!value) return void(t.SetError(ToServiceError(value.error())));
                t.SetResult({path.empty() ? "" : path.back(), value.value()});
            });
    }

    Task<Unit> Set(const Path& path, nlohmann::json value) override {
        // Checked before the write is queued, so invalid data fails the same way whether online or
        // offline.
        if (!backend::UserData::IsValidValue(value))
            return Fail(DbFail(DatabaseError::InvalidData, "Invalid key in data"));
        return hub_.Answer<Unit>("database.set", true, Disconnected(),
                                 [this, path, value](TaskCompletionSource<Unit>& t) {
                                     Commit(data_.Set(Uid(), path, value), t);
                                 });
    }

    // Every child is checked before the write is requested, so one bad child rejects the whole
    // update. A key may reach several levels down: two keys below Users/u1 make a path of four.
    Task<Unit> Update(const Path& path,
                      const std::map<std::string, nlohmann::json>& children) override {
        std::vector<std::pair<Path, nlohmann::json>> writes;
        for (const auto& [key, value] : children) {
            Path full = path;
            for (auto& k : SplitDatabasePath(key)) full.push_back(std::move(k));
            // An equal length means the key named no child, and the write would replace the parent
            // node itself.
            if (full.size() == path.size() || !backend::UserData::IsValidValue(value))
                return Fail(DbFail(DatabaseError::InvalidData, "Invalid child in update"));
            writes.emplace_back(std::move(full), value);
        }
        return hub_.Answer<Unit>("database.update", true, Disconnected(),
                                 [this, writes](TaskCompletionSource<Unit>& t) {
                                     Commit(data_.Update(Uid(), writes), t);
                                 });
    }

    // The listener is registered at once but stays silent until Prime delivers its first value
    // after the latency.
    EventHandle Listen(const Path& path,
                       std::function<void(const ValueChangedEventArgs&)> handler) override {
        const EventHandle id = nextListener_++;
        listeners_[id] = {path, std::move(handler), nullptr, false};
        hub_.dispatcher().Post([this, id] { Prime(id); }, hub_.controls().LatencyFrames());
        return id;
    }

    void Unlisten(EventHandle handle) override { listeners_.erase(handle); }

    Task<Unit> Fail(ServiceError error) override {
        return hub_.Answer<Unit>("database.set", false, {},
                                 [error](TaskCompletionSource<Unit>& t) { t.SetError(error); });
    }

private:
    struct Listener {
        Path path;
        std::function<void(const ValueChangedEventArgs&)> handler;
        // The value most recently handed to the handler; NotifyChanges reports only differences
        // from it.
        nlohmann::json last;
        // False until Prime has run. NotifyChanges skips such listeners, so the initial value is
        // not preceded by a change event.
        bool primed;
    };

    static ServiceError Disconnected() {
        return DbFail(DatabaseError::Disconnected, "The database is unreachable");
    }
    bool Connected() const { return !hub_.controls().IsOffline(); }

    std::optional<std::string> Uid() const {
        auto user = hub_.auth().CurrentUser();
        return user ? std::optional<std::string>(user->UserId) : std::nullopt;
    }

    std::optional<ServiceError> Check(const Path& path) const {
        if (auto e = backend::UserData::Check(Uid(), path)) return ToServiceError(*e);
        return std::nullopt;
    }

    void Commit(const backend::Result<backend::Done>& written, TaskCompletionSource<Unit>& t) {
        if (!written) return void(t.SetError(ToServiceError(written.error())));
        // The writer's result is set before the listeners hear of the change.
        t.SetResult({});
        NotifyChanges();
    }

    nlohmann::json ValueFor(const Listener& l) const {
        return IsConnectedPath(l.path) ? nlohmann::json(Connected()) : data_.ValueAt(l.path);
    }

    void Prime(EventHandle id) {
        auto it = listeners_.find(id);
        // Removed before its first value was due, so there is nothing to deliver.
        if (it == listeners_.end()) return;
        if (!IsConnectedPath(it->second.path)) {
            if (auto e = Check(it->second.path)) {
                // Moved out first, because erasing the entry destroys the handler stored in it.
                auto handler = std::move(it->second.handler);
                listeners_.erase(it);  // a refused listener is cancelled
                handler({DataSnapshot(), e});
                return;
            }
        }
        it->second.primed = true;
        it->second.last = ValueFor(it->second);
        // Called through a copy, since the handler may remove its own listener and so destroy the
        // stored function while it runs. The last value is already recorded, so a write made
        // inside the handler is compared with it.
        auto handler = it->second.handler;
        handler(
            {DataSnapshot(it->second.path.empty() ? "" : it->second.path.back(), it->second.last),
             std::nullopt});
    }

    // Works in two passes: changed values are collected first and handlers run afterwards, because
    // a handler may add or remove listeners while the map would still be being walked.
    void NotifyChanges() {
        std::vector<std::pair<std::function<void(const ValueChangedEventArgs&)>, DataSnapshot>> due;
        for (auto& [id, l] : listeners_) {
            if (!l.primed) continue;
            nlohmann::json now = ValueFor(l);
            // Writing 5 over 5 stays silent; writing 7 over 5 is reported once with 7. Writes
            // elsewhere in the tree do not wake this listener.
            if (now == l.last) continue;
            l.last = now;
            due.emplace_back(l.handler, DataSnapshot(l.path.empty() ? "" : l.path.back(), now));
        }
        for (auto& [handler, snap] : due) handler({snap, std::nullopt});
    }

    void ConnectionChanged() {
        // Follows the switch a frame later, as a real connection would report it.
        hub_.dispatcher().Post([this] { NotifyChanges(); }, 1);
    }

    ServiceHub& hub_;
    // Mutable so that the const ValueFor can read values through it.
    mutable backend::UserData data_;
    std::map<EventHandle, Listener> listeners_;
    // Handles start at 1 and are not reused, so an old handle cannot remove a newer listener.
    EventHandle nextListener_ = 1;
    EventHandle offlineHandle_ = 0;
};

}  // namespace

std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub) {
    return std::make_unique<EmbeddedDatabase>(hub);
}

}  // namespace embedded
}  // namespace kolvant
