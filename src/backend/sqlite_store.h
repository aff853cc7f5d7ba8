// The SQLite store: one connection to one file, write-ahead log, prepared statements kept
// for reuse. Not shared between threads: a server opens one per worker.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backend/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kolvant::backend {

class SqliteStore : public Store {
public:
    /// Normal: a commit survives the process being killed; Full: it survives the machine
    /// losing power too (what a server acknowledges).
    enum class Durability { Normal, Full };

    /// Opens (or creates) `path`; an empty path keeps everything in memory.
    explicit SqliteStore(const std::string& path, Durability durability = Durability::Normal);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Dialect dialect() const override { return Dialect::SQLite; }
    bool IsOpen() const override { return db_ != nullptr; }
    const std::string& LastError() const override { return lastError_; }

    bool Exec(const std::string& sql, const std::vector<Value>& params = {}) override;
    std::optional<std::vector<Row>> Query(const std::string& sql,
                                          const std::vector<Value>& params = {}) override;
    int64_t Changes() const override;

    bool Begin() override;
    bool Commit() override;
    void Rollback() override;

    /// Connections of one process that share `lock` take turns for transactions among
    /// themselves, instead of backing off and polling the file's lock.
    void ShareWriteLock(std::shared_ptr<std::mutex> lock) { writeLock_ = std::move(lock); }

    /// Replaces everything in this store with a copy of the database at `uri` (a file: URI),
    /// opened read-only. False, with `error` saying why, when it could not be read.
    bool CopyFrom(const std::string& uri, std::string& error);

protected:
    /// Called with every failure's message (the game logs them).
    virtual void OnError(const std::string&) {}

private:
    sqlite3_stmt* Prepare(const std::string& sql, const std::vector<Value>& params);
    void Fail(const std::string& message);

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::string lastError_;
    std::shared_ptr<std::mutex> writeLock_;
    bool holdsWriteLock_ = false;
};

}  // namespace kolvant::backend
