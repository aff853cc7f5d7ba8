#include "services/service_store.h"

#include "backend/schema.h"
#include "engine/core/log.h"

namespace kolvant {

ServiceStore::ServiceStore(const std::string& path) : backend::SqliteStore(path) {
    if (!IsOpen()) {
        Log::Error("Service store could not open {0}: {1}", path.empty() ? ":memory:" : path, LastError());
        return;
    }
    Exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    std::string error;
    if (!backend::Migrate(*this, &error)) Log::Error("Service store: {0}", error);
}

void ServiceStore::OnError(const std::string& message) { Log::Error("Service store: {0}", message); }

std::optional<std::string> ServiceStore::GetMeta(const std::string& key) {
    auto rows = Query("SELECT value FROM meta WHERE key = ?", {key});
    if (!rows || rows->empty()) return std::nullopt;
    return AsText((*rows)[0][0]);
}

bool ServiceStore::SetMeta(const std::string& key, const std::string& value) {
    return Exec("INSERT INTO meta(key, value) VALUES(?, ?) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                {key, value});
}

bool ServiceStore::DeleteMeta(const std::string& key) {
    return Exec("DELETE FROM meta WHERE key = ?", {key});
}

}  // namespace kolvant
