/*
 * Keeps one JSON tree per user in a row of user_records and reads or changes it by path. Get and
 * Update first pass Check, which also guarantees that a path has the two leading keys the later
 * code indexes without testing. Update then hands its writes to Write, which loads each affected
 * tree, changes it in memory with Put and stores it again, all in one transaction. ValueAt skips
 * Check, so its caller must have been admitted already.
 */
#include "backend/user_data.h"

#include <map>

#include "backend/json_limits.h"

namespace kolvant::backend {

DataPath SplitDataPath(const std::string& path) {
    DataPath out;
    size_t start = 0;
    // The bound includes path.size() so that the last key is handled, after which start passes the
    // end. For "a/b" start goes 0, 2, 4 and the loop stops; an empty path gives no keys.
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
    // Writes compact JSON. Invalid UTF-8 is replaced, because the default handler would throw in
    // the middle of a write.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Nulls and empty objects are absence in this database.
void Prune(nlohmann::json& v) {
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end();) {
        // Children are pruned first, so a parent they leave empty goes in the same pass:
        // {"a":{"b":null}} becomes {}. Arrays are not entered, so nulls inside them stay.
        Prune(*it);
        if (it->is_null() || (it->is_object() && it->empty()))
            it = v.erase(it);
        else
            ++it;
    }
}

// Writes `value` at `rest` below a user's row value.
void Put(nlohmann::json& root, const DataPath& rest, const nlohmann::json& value) {
    // Wrapping the root under "v" lets it be replaced or pruned like any other child. With an
    // empty rest the path is just "v", and value replaces the whole tree.
    nlohmann::json holder = {{"v", root}};
    nlohmann::json* at = &holder;
    DataPath path = {"v"};
    path.insert(path.end(), rest.begin(), rest.end());
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // Anything on the way that is not an object gives way to one: writing 1 at a/b where a is
        // 5 drops the 5 and leaves {"a":{"b":1}}.
        if (!(*at)[path[i]].is_object()) (*at)[path[i]] = nlohmann::json::object();
        at = &(*at)[path[i]];
    }
    (*at)[path.back()] = value;
    Prune(holder);
    // When pruning removed "v" itself nothing is left, and the null root tells Write to delete the
    // row.
    root = holder.contains("v") ? holder["v"] : nlohmann::json();
}

// A missing key, or a step into something that is not an object, gives null, the same as absence.
// Array elements cannot be reached by path.
nlohmann::json Below(const nlohmann::json& root, DataPath::const_iterator from,
                     DataPath::const_iterator to) {
    const nlohmann::json* at = &root;
    for (auto it = from; it != to; ++it) {
        if (!at->is_object() || !at->contains(*it)) return nullptr;
        at = &(*at)[*it];
    }
    return *at;
}

}  // namespace

Error DatabaseFailure(DatabaseError code, std::string message) {
    return {static_cast<int>(code), std::move(message)};
}

// The limit of 768 counts bytes, not characters. Reading them as unsigned char keeps the bytes of
// non-ASCII UTF-8 above 0x20, so such keys pass.
bool UserData::IsValidKey(const std::string& k) {
    if (k.empty() || k.size() > 768) return false;
    for (unsigned char c : k)
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' ||
            c == '/')
            return false;
    return true;
}

// The value itself is at depth 0 and each object or array adds one, so a leaf 32 levels down
// passes and one at 33 is refused.
bool UserData::IsValidValue(const nlohmann::json& v, int depth) {
    if (depth > MaxDepth) return false;
    if (v.is_object()) {
        for (auto& [k, child] : v.items())
            if (!IsValidKey(k) || !IsValidValue(child, depth + 1)) return false;
    } else if (v.is_array()) {
        for (auto& child : v)
            if (!IsValidValue(child, depth + 1)) return false;
    }
    return true;
}

// Returns nullopt when access is allowed. Keys are checked before ownership, so a malformed path
// reports InvalidPath even for a user who is not signed in. The bare Users node is refused because
// it has no second key.
std::optional<Error> UserData::Check(const std::optional<std::string>& uid, const DataPath& path) {
    for (const auto& k : path)
        if (!IsValidKey(k)) return DatabaseFailure(DatabaseError::InvalidPath, "Invalid path");
    if (uid && path.size() >= 2 && path[0] == "Users" && path[1] == *uid) return std::nullopt;
    return DatabaseFailure(DatabaseError::PermissionDenied, "Permission denied");
}

// There are three outcomes besides a good tree: nullopt when the query failed, a null tree when
// the user has no row, and a null tree with damaged and raw set when the stored text cannot be
// used.
std::optional<UserData::Loaded> UserData::Load(const std::string& uid) {
    auto rows = store_.Query("SELECT tree FROM user_records WHERE uid = ?", {uid});
    if (!rows) return std::nullopt;
    Loaded out;
    if (rows->empty()) return out;
    std::string raw = Store::AsText((*rows)[0][0]);
    std::string why;
    if (auto parsed = ParseJsonWithin(raw, why, kStoredTreeLimits); !parsed) {
        out.damaged = "not readable: " + why;
    } else if (!IsValidValue(*parsed)) {
        out.damaged = "not a tree this store writes";
    } else {
        out.tree = std::move(*parsed);
        return out;
    }
    out.raw = std::move(raw);
    return out;
}

// Unlike Get, this has no way to report failure: a query that fails gives null, just like a
// missing value.
nlohmann::json UserData::ValueAt(const DataPath& path) {
    if (path.size() < 2 || path[0] != "Users") {
        if (path.size() != 1 || path[0] != "Users") return nullptr;
        // The whole Users node: only listeners admitted earlier get here, never a rule check.
        nlohmann::json all = nlohmann::json::object();
        if (auto rows = store_.Query("SELECT uid, tree FROM user_records"))
            for (auto& r : *rows) {
                std::string why;
                // A row that does not parse is left out, so one damaged user does not hide the
                // others.
                if (auto tree = ParseJsonWithin(Store::AsText(r[1]), why, kStoredTreeLimits))
                    all[Store::AsText(r[0])] = std::move(*tree);
            }
        return all.empty() ? nlohmann::json() : all;
    }
    auto root = Load(path[1]);
    return root ? Below(root->tree, path.begin() + 2, path.end()) : nlohmann::json();
}

Result<nlohmann::json> UserData::Get(const std::optional<std::string>& uid, const DataPath& path) {
    if (auto e = Check(uid, path)) return *e;
    auto root = Load(path[1]);
    // Only a failed query is an error here. A missing or damaged row reads as null.
    if (!root)
        return DatabaseFailure(DatabaseError::Disconnected,
                               "The database could not read the value");
    return Below(root->tree, path.begin() + 2, path.end());
}

Result<Done> UserData::Set(const std::optional<std::string>& uid, const DataPath& path,
                           const nlohmann::json& value) {
    return Update(uid, {{path, value}});
}

Result<Done> UserData::Update(const std::optional<std::string>& uid,
                              const std::vector<std::pair<DataPath, nlohmann::json>>& writes) {
    // Every write is checked before the first one is applied, so a single bad entry refuses the
    // whole batch without opening a transaction.
    for (const auto& [path, value] : writes) {
        if (auto e = Check(uid, path)) return *e;
        if (!IsValidValue(value))
            return DatabaseFailure(DatabaseError::InvalidData, "Invalid key in data");
    }
    // Each attempt runs Write from the start, so the trees are loaded again and not reused from
    // the attempt that clashed. Retrying stops after ten attempts.
    return Retrying(store_, [&] { return Write(writes); });
}

Result<Done> UserData::Write(const std::vector<std::pair<DataPath, nlohmann::json>>& writes) {
    auto failed = [] {
        return DatabaseFailure(DatabaseError::Disconnected,
                               "The database could not store the write");
    };
    // Opened before the loads, so reading, changing and storing a tree belong to one transaction.
    // Each early return below rolls back through the destructor.
    Transaction tx(store_);
    if (!tx.IsOpen()) return failed();
    // One tree per user, shared by all writes in the batch. Writes to a and then a/b build on each
    // other in the order given, and the row is stored once.
    std::map<std::string, Loaded> roots;
    for (const auto& [path, value] : writes) {
        auto it = roots.find(path[1]);
        if (it == roots.end()) {
            auto loaded = Load(path[1]);
            if (!loaded) return failed();
            it = roots.emplace(path[1], std::move(*loaded)).first;
        }
        Put(it->second.tree, DataPath(path.begin() + 2, path.end()), value);
    }
    for (const auto& [owner, root] : roots) {
        // What the write replaces is kept, in the same transaction, so nothing is lost unseen.
        if (root.damaged &&
            !store_.Exec("INSERT INTO damaged_user_records(uid, tree, why) VALUES(?, ?, ?)",
                         {owner, root.raw, *root.damaged}))
            return failed();
        // A null tree means the user has nothing left, so the row is deleted and no "null" text is
        // stored.
        const bool ok = root.tree.is_null()
                            ? store_.Exec("DELETE FROM user_records WHERE uid = ?", {owner})
                            : store_.Exec(
                                  "INSERT INTO user_records(uid, tree) VALUES(?, ?) "
                                  "ON CONFLICT(uid) DO UPDATE SET tree = excluded.tree",
                                  {owner, Dump(root.tree)});
        if (!ok) return failed();
    }
    if (!tx.Commit()) return failed();
    // Reported only after the commit, so an attempt that failed or is run again reports nothing.
    if (onReplaced_)
        for (const auto& [owner, root] : roots)
            if (root.damaged) onReplaced_(owner, *root.damaged);
    return Result<Done>(Done{});
}

}  // namespace kolvant::backend
