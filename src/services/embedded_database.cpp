// Embedded realtime database: one JSON tree kept in the store, rules that confine each user
// to Users/<own uid>, and value-changed events.
#include <map>

#include "engine/core/log.h"
#include "services/embedded.h"
#include "services/json_limits.h"

namespace kolvant {

std::vector<std::string> SplitDatabasePath(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

namespace {
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string DataSnapshot::GetRawJsonValue() const { return Exists() ? Dump(value_) : std::string(); }

DataSnapshot DataSnapshot::Child(const std::string& path) const {
    const nlohmann::json* at = &value_;
    auto keys = SplitDatabasePath(path);
    for (const auto& k : keys) {
        if (!at->is_object() || !at->contains(k)) return {keys.empty() ? key_ : keys.back(), nullptr};
        at = &(*at)[k];
    }
    return {keys.empty() ? key_ : keys.back(), *at};
}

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

DatabaseReference DatabaseReference::Parent() const {
    auto p = path_;
    if (!p.empty()) p.pop_back();
    return {db_, std::move(p)};
}

Task<DataSnapshot> DatabaseReference::GetValueAsync() const { return db_->Get(path_); }

Task<Unit> DatabaseReference::SetRawJsonValueAsync(const std::string& json) const {
    std::string why;
    auto value = ParseJsonWithin(json, why);
    if (!value)
        return db_->Fail({static_cast<int>(DatabaseError::InvalidData), "Invalid JSON: " + why, {}});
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

void DatabaseReference::RemoveValueChanged(EventHandle handle) const { db_->Unlisten(handle); }

namespace embedded {
namespace {

using Path = std::vector<std::string>;

ServiceError DbFail(DatabaseError code, std::string message) {
    return {static_cast<int>(code), std::move(message), {}};
}

// Paths and the depth of each value are bounded; this only keeps a damaged file from
// exhausting the stack.
constexpr JsonLimits kTreeLimits{std::size_t(1) << 30, 1024};

bool IsValidKey(const std::string& k) {
    if (k.empty() || k.size() > 768) return false;
    for (unsigned char c : k)
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' ||
            c == '/')
            return false;
    return true;
}

bool IsValidValue(const nlohmann::json& v, int depth = 0) {
    if (depth > 32) return false;
    if (v.is_object()) {
        for (auto& [k, child] : v.items())
            if (!IsValidKey(k) || !IsValidValue(child, depth + 1)) return false;
    } else if (v.is_array()) {
        for (auto& child : v)
            if (!IsValidValue(child, depth + 1)) return false;
    }
    return true;
}

// Nulls and empty objects are absence in this database.
void Prune(nlohmann::json& v) {
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end();) {
        Prune(*it);
        if (it->is_null() || (it->is_object() && it->empty()))
            it = v.erase(it);
        else
            ++it;
    }
}

bool IsConnectedPath(const Path& p) { return p.size() == 2 && p[0] == ".info" && p[1] == "connected"; }

class EmbeddedDatabase final : public RealtimeDatabase {
public:
    explicit EmbeddedDatabase(ServiceHub& hub) : hub_(hub), store_(hub.store()) {
        store_.Exec("CREATE TABLE IF NOT EXISTS database_tree (id INTEGER PRIMARY KEY CHECK (id = 1), "
                    "tree TEXT NOT NULL)");
        tree_ = nlohmann::json::object();
        if (auto rows = store_.Query("SELECT tree FROM database_tree WHERE id = 1"); rows && !rows->empty()) {
            std::string why;
            auto parsed = ParseJsonWithin(ServiceStore::AsText((*rows)[0][0]), why, kTreeLimits);
            if (parsed && parsed->is_object())
                tree_ = std::move(*parsed);
            else
                Log::Error("Database file is damaged ({0}); starting empty",
                           parsed ? "not a JSON object" : why);
        }
        offlineHandle_ = hub_.controls().OfflineChanged.Add([this](bool) { ConnectionChanged(); });
    }
    ~EmbeddedDatabase() override { hub_.controls().OfflineChanged.Remove(offlineHandle_); }

    Task<DataSnapshot> Get(const Path& path) override {
        if (IsConnectedPath(path)) {
            return hub_.Answer<DataSnapshot>("database.get", false, {},
                                             [this](TaskCompletionSource<DataSnapshot>& t) {
                t.SetResult({"connected", Connected()});
            });
        }
        return hub_.Answer<DataSnapshot>("database.get", true, Disconnected(),
                                         [this, path](TaskCompletionSource<DataSnapshot>& t) {
            if (auto e = Check(path)) return void(t.SetError(*e));
            t.SetResult({path.empty() ? "" : path.back(), At(path)});
        });
    }

    Task<Unit> Set(const Path& path, nlohmann::json value) override {
        if (!IsValidValue(value)) return Fail(DbFail(DatabaseError::InvalidData, "Invalid key in data"));
        return hub_.Answer<Unit>("database.set", true, Disconnected(),
                                 [this, path, value](TaskCompletionSource<Unit>& t) {
            if (auto e = Check(path)) return void(t.SetError(*e));
            nlohmann::json next = tree_;
            Put(next, path, value);
            Commit(std::move(next), t);
        });
    }

    Task<Unit> Update(const Path& path, const std::map<std::string, nlohmann::json>& children) override {
        std::vector<std::pair<Path, nlohmann::json>> writes;
        for (const auto& [key, value] : children) {
            Path full = path;
            for (auto& k : SplitDatabasePath(key)) full.push_back(std::move(k));
            if (full.size() == path.size() || !IsValidValue(value))
                return Fail(DbFail(DatabaseError::InvalidData, "Invalid child in update"));
            writes.emplace_back(std::move(full), value);
        }
        return hub_.Answer<Unit>("database.update", true, Disconnected(),
                                 [this, writes](TaskCompletionSource<Unit>& t) {
            for (const auto& w : writes)
                if (auto e = Check(w.first)) return void(t.SetError(*e));
            nlohmann::json next = tree_;
            for (const auto& w : writes) Put(next, w.first, w.second);
            Commit(std::move(next), t);
        });
    }

    EventHandle Listen(const Path& path, std::function<void(const ValueChangedEventArgs&)> handler) override {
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
        nlohmann::json last;
        bool primed;
    };

    static ServiceError Disconnected() { return DbFail(DatabaseError::Disconnected, "The database is unreachable"); }
    bool Connected() const { return !hub_.controls().IsOffline(); }

    // Rules: a signed-in user may read and write only its own subtree.
    std::optional<ServiceError> Check(const Path& path) const {
        for (const auto& k : path)
            if (!IsValidKey(k)) return DbFail(DatabaseError::InvalidPath, "Invalid path");
        auto user = hub_.auth().CurrentUser();
        if (user && path.size() >= 2 && path[0] == "Users" && path[1] == user->UserId)
            return std::nullopt;
        return DbFail(DatabaseError::PermissionDenied, "Permission denied");
    }

    nlohmann::json At(const Path& path) const {
        const nlohmann::json* at = &tree_;
        for (const auto& k : path) {
            if (!at->is_object() || !at->contains(k)) return nullptr;
            at = &(*at)[k];
        }
        return *at;
    }

    static void Put(nlohmann::json& tree, const Path& path, const nlohmann::json& value) {
        if (path.empty()) {
            tree = value.is_object() ? value : nlohmann::json::object();
        } else {
            nlohmann::json* at = &tree;
            for (size_t i = 0; i + 1 < path.size(); ++i) {
                if (!(*at)[path[i]].is_object()) (*at)[path[i]] = nlohmann::json::object();
                at = &(*at)[path[i]];
            }
            (*at)[path.back()] = value;
        }
        Prune(tree);
    }

    void Commit(nlohmann::json next, TaskCompletionSource<Unit>& t) {
        if (!store_.Exec("INSERT INTO database_tree(id, tree) VALUES(1, ?) "
                         "ON CONFLICT(id) DO UPDATE SET tree = excluded.tree",
                         {Dump(next)})) {
            t.SetError(DbFail(DatabaseError::Disconnected, "The database could not store the write"));
            return;
        }
        tree_ = std::move(next);
        t.SetResult({});
        NotifyChanges();
    }

    nlohmann::json ValueFor(const Listener& l) const {
        return IsConnectedPath(l.path) ? nlohmann::json(Connected()) : At(l.path);
    }

    void Prime(EventHandle id) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        if (!IsConnectedPath(it->second.path)) {
            if (auto e = Check(it->second.path)) {
                auto handler = std::move(it->second.handler);
                listeners_.erase(it);  // a refused listener is cancelled
                handler({DataSnapshot(), e});
                return;
            }
        }
        it->second.primed = true;
        it->second.last = ValueFor(it->second);
        auto handler = it->second.handler;
        handler({DataSnapshot(it->second.path.empty() ? "" : it->second.path.back(), it->second.last),
                 std::nullopt});
    }

    void NotifyChanges() {
        std::vector<std::pair<std::function<void(const ValueChangedEventArgs&)>, DataSnapshot>> due;
        for (auto& [id, l] : listeners_) {
            if (!l.primed) continue;
            nlohmann::json now = ValueFor(l);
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
    ServiceStore& store_;
    nlohmann::json tree_;
    std::map<EventHandle, Listener> listeners_;
    EventHandle nextListener_ = 1;
    EventHandle offlineHandle_ = 0;
};

}  // namespace

std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub) {
    return std::make_unique<EmbeddedDatabase>(hub);
}

}  // namespace embedded
}  // namespace kolvant
