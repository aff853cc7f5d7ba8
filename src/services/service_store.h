// The embedded back end's SQLite file: one connection, WAL, prepared statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kolvant {

class ServiceStore {
public:
    using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;
    using Row = std::vector<Value>;

    /// Opens (or creates) `path`; an empty path keeps everything in memory.
    explicit ServiceStore(const std::string& path);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    const std::string& LastError() const { return lastError_; }

    /// Runs one statement with bound parameters (never spliced into the text).
    bool Exec(const std::string& sql, const std::vector<Value>& params = {});
    /// Runs a query and returns its rows; nullopt on failure.
    std::optional<std::vector<Row>> Query(const std::string& sql,
                                          const std::vector<Value>& params = {});
    int64_t Changes() const;

    bool Begin() { return Exec("BEGIN IMMEDIATE"); }
    bool Commit() { return Exec("COMMIT"); }
    void Rollback() { Exec("ROLLBACK"); }

    /// Small key-value table for the device's own facts (player identity, session, flags).
    std::optional<std::string> GetMeta(const std::string& key);
    bool SetMeta(const std::string& key, const std::string& value);
    bool DeleteMeta(const std::string& key);

    static std::string AsText(const Value& v);
    static int64_t AsInt(const Value& v);

private:
    sqlite3_stmt* Prepare(const std::string& sql, const std::vector<Value>& params);

    sqlite3* db_ = nullptr;
    std::string lastError_;
};

}  // namespace kolvant
