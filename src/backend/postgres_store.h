// The PostgreSQL store: one connection (a server holds one per worker), statements with `?`
// placeholders turned into numbered ones. Transactions read one snapshot and fail (to be tried
// again) when a row they change was changed meanwhile, so concurrent servers never lose a
// rule's read-modify-write.
#pragma once

#include <memory>
#include <string>

#include "backend/store.h"

namespace kolvant::backend {

class PostgresStore : public Store {
public:
    /// `address` is a libpq connection URI (postgresql://...).
    explicit PostgresStore(const std::string& address);
    ~PostgresStore() override;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    bool IsOpen() const override;
    const std::string& LastError() const override { return lastError_; }

    bool Exec(const std::string& sql, const std::vector<Value>& params = {}) override;
    std::optional<std::vector<Row>> Query(const std::string& sql,
                                          const std::vector<Value>& params = {}) override;
    int64_t Changes() const override { return changes_; }
    bool LastFailureRetryable() const override { return retryable_; }

    bool Begin() override;
    bool Commit() override;
    void Rollback() override;

    /// `?` placeholders as $1, $2, ... (outside quoted text).
    static std::string Numbered(const std::string& sql);

private:
    struct Connection;
    std::unique_ptr<Connection> db_;
    std::string lastError_;
    int64_t changes_ = 0;
    bool retryable_ = false;
};

}  // namespace kolvant::backend
