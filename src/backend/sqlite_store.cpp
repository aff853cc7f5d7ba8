/*
 * Runs SQL text with bound values over a single SQLite connection. Exec goes through Query, which
 * takes a bound statement from Prepare, steps it to the end and resets it, so the statement can be
 * kept in statements_ for the next call with the same text. A failure while preparing or stepping
 * leaves its message in lastError_ and passes it to OnError. Begin, Commit and Rollback are plain
 * SQL around an optional mutex shared with other connections, and holdsWriteLock_ records whether
 * this one has it.
 */
#include "backend/sqlite_store.h"

#include <sqlite3.h>

namespace kolvant::backend {

SqliteStore::SqliteStore(const std::string& path, Durability durability) {
    const std::string file = path.empty() ? ":memory:" : path;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use this
    // object at once.
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message has to be read
        // before that handle is closed, and a null handle means it could not be allocated.
        lastError_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Other connections (server workers, a second process) wait for a writer instead of failing.
    sqlite3_busy_timeout(db_, 5000);
    // Follows the busy timeout because changing the journal mode can itself have to wait for
    // another connection's lock.
    Exec("PRAGMA journal_mode=WAL");
    Exec(durability == Durability::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
}

SqliteStore::~SqliteStore() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

void SqliteStore::Fail(const std::string& message) {
    lastError_ = message;
    OnError(message);
}

sqlite3_stmt* SqliteStore::Prepare(const std::string& sql, const std::vector<Value>& params) {
    if (!db_) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The key is the whole SQL text, so values belong in params; text that differs by a value
    // would add another entry. A reused statement must be reset before it accepts new bindings,
    // and clearing them makes an unsupplied parameter NULL instead of the previous call's value.
    if (auto it = statements_.find(sql); it != statements_.end()) {
        stmt = it->second;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(sqlite3_errmsg(db_));
            return nullptr;
        }
        statements_[sql] = stmt;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1, so params[0] fills the first placeholder.
        const int at = static_cast<int>(i + 1);
        const Value& v = params[i];
        if (std::holds_alternative<int64_t>(v)) {
            sqlite3_bind_int64(stmt, at, std::get<int64_t>(v));
        } else if (std::holds_alternative<double>(v)) {
            sqlite3_bind_double(stmt, at, std::get<double>(v));
        } else if (std::holds_alternative<std::string>(v)) {
            const auto& s = std::get<std::string>(v);
            // TRANSIENT makes SQLite copy the bytes, since the cached statement outlives params.
            // The explicit size keeps zero bytes inside the string.
            sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt, at);
        }
    }
    return stmt;
}

bool SqliteStore::Exec(const std::string& sql, const std::vector<Value>& params) {
    // Success means the statement ran to its end; an empty row list still counts.
    return Query(sql, params).has_value();
}

std::optional<std::vector<Store::Row>> SqliteStore::Query(const std::string& sql,
                                                          const std::vector<Value>& params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt) return std::nullopt;
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back(nullptr);
                    break;
                // Text and blobs both arrive as strings. The text is fetched before the byte count
                // so that the count describes the converted form.
                default: {
                    const auto* text = sqlite3_column_text(stmt, c);
                    row.emplace_back(
                        std::string(reinterpret_cast<const char*>(text),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    const bool done = rc == SQLITE_DONE;
    // The message is taken before the reset below. Rows read before the failure are dropped, so a
    // caller does not get a partial result.
    if (!done) Fail(sqlite3_errmsg(db_));
    // Reset now so a finished read holds no lock on the file.
    sqlite3_reset(stmt);
    if (!done) return std::nullopt;
    return rows;
}

bool SqliteStore::Begin() {
    // The mutex is taken before the file's lock, so connections sharing it queue here. IMMEDIATE
    // claims the write lock at once, which makes a busy database fail at this point and not at the
    // first write.
    if (writeLock_ && !holdsWriteLock_) {
        writeLock_->lock();
        holdsWriteLock_ = true;
    }
    if (Exec("BEGIN IMMEDIATE")) return true;
    if (holdsWriteLock_) {
        holdsWriteLock_ = false;
        writeLock_->unlock();
    }
    return false;
}

bool SqliteStore::Commit() {
    const bool ok = Exec("COMMIT");
    // A failed commit stays open until the caller rolls it back.
    if (ok && holdsWriteLock_) {
        holdsWriteLock_ = false;
        writeLock_->unlock();
    }
    return ok;
}

// Releases the mutex even when ROLLBACK fails, or the connections sharing it would wait forever.
// After a failed Commit, which keeps the mutex, this is the call that frees it.
void SqliteStore::Rollback() {
    Exec("ROLLBACK");
    if (holdsWriteLock_) {
        holdsWriteLock_ = false;
        writeLock_->unlock();
    }
}

bool SqliteStore::CopyFrom(const std::string& uri, std::string& error) {
    if (!db_) {
        error = lastError_;
        return false;
    }
    // Statements kept for reuse would hold the old schema.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3* from = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* copy = sqlite3_backup_init(db_, "main", from, "main")) {
            // A page count of -1 copies the whole database in one step. That ends with
            // SQLITE_DONE, which is turned into OK for the checks below.
            rc = sqlite3_backup_step(copy, -1);
            sqlite3_backup_finish(copy);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        } else {
            // sqlite3_backup_init leaves its error on the destination connection, hence db_ and
            // not from.
            rc = sqlite3_errcode(db_);
        }
    }
    if (rc != SQLITE_OK) error = sqlite3_errstr(rc);
    sqlite3_close(from);
    return rc == SQLITE_OK;
}

int64_t SqliteStore::Changes() const {
    // SQLite counts only INSERT, UPDATE and DELETE here, so a later SELECT or COMMIT leaves the
    // number as it was.
    return db_ ? sqlite3_changes(db_) : 0;
}

}  // namespace kolvant::backend
