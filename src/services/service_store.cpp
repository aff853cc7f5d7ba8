#include "services/service_store.h"

#include <sqlite3.h>

#include "engine/core/log.h"

namespace kolvant {

ServiceStore::ServiceStore(const std::string& path) {
    const std::string file = path.empty() ? ":memory:" : path;
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        lastError_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        Log::Error("Service store could not open {0}: {1}", file, lastError_);
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

ServiceStore::~ServiceStore() {
    if (db_) sqlite3_close(db_);
}

sqlite3_stmt* ServiceStore::Prepare(const std::string& sql, const std::vector<Value>& params) {
    if (!db_) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db_);
        Log::Error("Service store: {0}", lastError_);
        return nullptr;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const int at = static_cast<int>(i + 1);
        const Value& v = params[i];
        if (std::holds_alternative<int64_t>(v)) {
            sqlite3_bind_int64(stmt, at, std::get<int64_t>(v));
        } else if (std::holds_alternative<double>(v)) {
            sqlite3_bind_double(stmt, at, std::get<double>(v));
        } else if (std::holds_alternative<std::string>(v)) {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt, at);
        }
    }
    return stmt;
}

bool ServiceStore::Exec(const std::string& sql, const std::vector<Value>& params) {
    return Query(sql, params).has_value();
}

std::optional<std::vector<ServiceStore::Row>> ServiceStore::Query(
    const std::string& sql, const std::vector<Value>& params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt) return std::nullopt;
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: row.emplace_back(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
                case SQLITE_NULL: row.emplace_back(nullptr); break;
                default: {
                    const auto* text = sqlite3_column_text(stmt, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        Log::Error("Service store: {0}", lastError_);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    sqlite3_finalize(stmt);
    return rows;
}

int64_t ServiceStore::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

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

std::string ServiceStore::AsText(const Value& v) {
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) return std::to_string(std::get<double>(v));
    return {};
}

int64_t ServiceStore::AsInt(const Value& v) {
    if (std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
    if (std::holds_alternative<double>(v)) return static_cast<int64_t>(std::get<double>(v));
    return 0;
}

}  // namespace kolvant
