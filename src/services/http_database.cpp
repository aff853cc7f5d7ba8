// The realtime database on the game's server: the signed-in player's own record, read and
// written by path. Value-changed listeners read their path when added and again after each
// write of this game's.
#include <map>

#include "backend/user_data.h"
#include "services/http_backend.h"

namespace kolvant::http {

namespace {

using Path = std::vector<std::string>;
using nlohmann::json;

ServiceError DbFail(DatabaseError code, std::string message) {
    return {static_cast<int>(code), std::move(message), {}};
}

// Serves both as the error for an offline device and for a request that got no answer, so callers
// handle one case.
ServiceError Disconnected() {
    return DbFail(DatabaseError::Disconnected, "The database is unreachable");
}

// Status 0 is caught first, which replaces the transport's own text with the common message. Other
// failures keep the server's code and message when it sent them.
ServiceError ToServiceError(const HttpReply& reply) {
    if (reply.status == 0) return Disconnected();
    return ReplyError(reply, static_cast<int>(DatabaseError::Disconnected));
}

// This path is answered on the device from the offline switch and is never sent to the server.
bool IsConnectedPath(const Path& p) {
    return p.size() == 2 && p[0] == ".info" && p[1] == "connected";
}

// Keys are encoded one by one, so a slash inside a key does not split it: {"a", "b/c"} gives
// "/v1/data/a/b%2Fc". An empty path gives "/v1/data".
std::string Encode(const Path& path) {
    std::string out = "/v1/data";
    for (const auto& key : path) out += "/" + EncodeComponent(key);
    return out;
}

std::string KeyOf(const Path& p) {
    return p.empty() ? std::string() : p.back();
}

// Reads and writes go through Backend::Call with the session's token, after a local check of the
// path. Listeners are kept by id, and work that finishes later looks the id up again instead of
// holding a reference, since a listener can be removed at any point in between.
class HttpDatabase final : public RealtimeDatabase {
public:
    HttpDatabase(ServiceHub& hub, Backend& backend) : hub_(hub), backend_(backend) {
        // Reported a frame later, with the state read at that moment: a quick switch off and on
        // again delivers nothing new.
        offlineHandle_ = hub_.controls().OfflineChanged.Add(
            [this](bool) { hub_.dispatcher().Post([this] { NotifyConnection(); }, 1); });
    }
    // The subscribed callback holds `this`, so it must go before the object does.
    ~HttpDatabase() override { hub_.controls().OfflineChanged.Remove(offlineHandle_); }

    Task<DataSnapshot> Get(const Path& path) override {
        if (IsConnectedPath(path)) {
            TaskCompletionSource<DataSnapshot> tcs(hub_.queue());
            hub_.dispatcher().Post(
                [tcs, connected = Connected()]() mutable {
                    tcs.SetResult({"connected", connected});
                },
                hub_.controls().LatencyFrames());
            return tcs.GetTask();
        }
        if (auto e = Check(path)) return Task<DataSnapshot>::FromError(hub_.queue(), *e);
        return backend_.Call<DataSnapshot>(
            "database.get", Disconnected(), {"GET", Encode(path), std::nullopt, {}, true},
            [path](const HttpReply& reply, TaskCompletionSource<DataSnapshot>& t) {
                if (!reply.Ok()) return void(t.SetError(ToServiceError(reply)));
                // A body that is not an object takes the same exit as one without "value". A
                // "value" of null is a valid answer and succeeds.
                auto value = reply.body.is_object() ? reply.body.find("value") : reply.body.end();
                if (value == reply.body.end())
                    return void(t.SetError(
                        DbFail(DatabaseError::Disconnected, "The server's answer is incomplete")));
                t.SetResult({KeyOf(path), *value});
            });
    }

    Task<Unit> Set(const Path& path, json value) override {
        // Tested before the path, so bad data is reported as InvalidData even where the path would
        // be refused too.
        if (!backend::UserData::IsValidValue(value))
            return Fail(DbFail(DatabaseError::InvalidData, "Invalid key in data"));
        if (auto e = Check(path)) return Task<Unit>::FromError(hub_.queue(), *e);
        return Write("database.set", {"PUT", Encode(path), std::move(value), {}, true});
    }

    Task<Unit> Update(const Path& path, const std::map<std::string, json>& children) override {
        json body = json::object();
        for (const auto& [key, value] : children) {
            // A child key may itself be a path, so the check runs on the joined one: two segments
            // plus a key that splits in two are checked as four. The first bad child returns
            // before anything is sent, so no part of the update is applied.
            Path full = path;
            for (auto& k : SplitDatabasePath(key)) full.push_back(std::move(k));
            // A key that adds no segment would name the parent itself.
            if (full.size() == path.size() || !backend::UserData::IsValidValue(value))
                return Fail(DbFail(DatabaseError::InvalidData, "Invalid child in update"));
            if (auto e = Check(full)) return Task<Unit>::FromError(hub_.queue(), *e);
            body[key] = value;
        }
        return Write("database.update", {"PATCH", Encode(path), std::move(body), {}, true});
    }

    EventHandle Listen(const Path& path,
                       std::function<void(const ValueChangedEventArgs&)> handler) override {
        const EventHandle id = nextListener_++;
        listeners_[id] = {path, std::move(handler), nullptr, false};
        // Posted, so the handler cannot run before the caller has the id. If Unlisten comes first,
        // Read finds no entry and stops.
        hub_.dispatcher().Post([this, id] { Read(id); }, hub_.controls().LatencyFrames());
        return id;
    }

    void Unlisten(EventHandle handle) override { listeners_.erase(handle); }

    Task<Unit> Fail(ServiceError error) override {
        return Task<Unit>::FromError(hub_.queue(), std::move(error));
    }

private:
    struct Listener {
        Path path;
        std::function<void(const ValueChangedEventArgs&)> handler;
        json last;
        // Tells "nothing delivered yet" from "the last value was null". Since `last` starts as
        // null, a first value of null would otherwise pass for unchanged and never be reported.
        bool primed;
    };

    bool Connected() const { return !hub_.controls().IsOffline(); }

    std::optional<ServiceError> Check(const Path& path) const {
        // With nobody signed in the uid is empty, and UserData::Check decides on that.
        auto user = hub_.auth().CurrentUser();
        auto uid = user ? std::optional<std::string>(user->UserId) : std::nullopt;
        if (auto e = backend::UserData::Check(uid, path))
            return ServiceError{e->code, e->message, {}};
        return std::nullopt;
    }

    Task<Unit> Write(const char* operation, HttpRequest request) {
        return backend_.Call<Unit>(operation, Disconnected(), std::move(request),
                                   [this](const HttpReply& reply, TaskCompletionSource<Unit>& t) {
                                       if (!reply.Ok())
                                           return void(t.SetError(ToServiceError(reply)));
                                       t.SetResult({});
                                       // Primed listeners are read again whatever their path,
                                       // because a write to a parent or a child can change their
                                       // value too; Deliver drops those that did not change.
                                       // Unprimed ones are still waiting for their first read.
                                       for (auto& [id, l] : listeners_)
                                           if (l.primed && !IsConnectedPath(l.path)) Read(id);
                                   });
    }

    /// Reads a listener's value and reports it when it is new; a refused or failed first
    /// read is reported once and ends the listener.
    void Read(EventHandle id) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        if (IsConnectedPath(it->second.path)) return Deliver(id, Connected());
        Get(it->second.path).ContinueWith([this, id](const Task<DataSnapshot>& t) {
            // Looked up again because Unlisten may have run while the read was under way.
            auto l = listeners_.find(id);
            if (l == listeners_.end()) return;
            if (t.IsCompletedSuccessfully()) return Deliver(id, t.Result().Value());
            if (l->second.primed) return;  // a later read failing leaves the last value standing
            // Moved out and the entry erased before the call, so the handler may add or remove
            // listeners freely.
            auto handler = std::move(l->second.handler);
            listeners_.erase(l);
            handler({DataSnapshot(), t.Error()});
        });
    }

    void Deliver(EventHandle id, json value) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        Listener& l = it->second;
        if (l.primed && value == l.last) return;
        l.primed = true;
        l.last = std::move(value);
        // Called through a copy: a handler that unlistens itself erases the map entry, and with it
        // the stored function. Nothing reads `l` after the call.
        auto handler = l.handler;
        handler({DataSnapshot(KeyOf(l.path), l.last), std::nullopt});
    }

    void NotifyConnection() {
        // The ids are collected first because a handler may erase entries and break the loop's
        // iterator. Deliver skips an id that has gone by then.
        std::vector<EventHandle> due;
        for (auto& [id, l] : listeners_)
            if (l.primed && IsConnectedPath(l.path)) due.push_back(id);
        for (EventHandle id : due) Deliver(id, Connected());
    }

    ServiceHub& hub_;
    Backend& backend_;
    std::map<EventHandle, Listener> listeners_;
    // Ids only count up, so a late read for a removed listener cannot reach a newer one.
    EventHandle nextListener_ = 1;
    EventHandle offlineHandle_ = 0;
};

}  // namespace

// The database keeps references to both arguments, so they must outlive it.
std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpDatabase>(hub, backend);
}

}  // namespace kolvant::http
