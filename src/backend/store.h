// The store every back-end rule runs on: parameterised statements (never text spliced into
// SQL) and transactions. SQLite and PostgreSQL implement it; statements use `?` placeholders
// and the SQL both understand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kolvant::backend {

class Store {
public:
    using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;
    using Row = std::vector<Value>;
    enum class Dialect { SQLite, PostgreSQL };

    virtual ~Store() = default;

    virtual Dialect dialect() const = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& LastError() const = 0;

    /// Runs one statement with bound parameters.
    virtual bool Exec(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    /// Runs a query and returns its rows; nullopt on failure.
    virtual std::optional<std::vector<Row>> Query(const std::string& sql,
                                                  const std::vector<Value>& params = {}) = 0;
    /// Rows the last statement changed.
    virtual int64_t Changes() const = 0;

    /// A write transaction; Commit returns only once the change is durable.
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;

    /// True when the last failure was a clash with a concurrent transaction, which succeeds
    /// when tried again.
    virtual bool LastFailureRetryable() const { return false; }

    static std::string AsText(const Value& v);
    static int64_t AsInt(const Value& v);
    static double AsReal(const Value& v);
};

/// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Store& store) : store_(store), open_(store.Begin()) {}
    ~Transaction() {
        if (open_) store_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool IsOpen() const { return open_; }
    bool Commit() {
        if (!open_) return false;
        open_ = false;
        if (store_.Commit()) return true;
        store_.Rollback();
        return false;
    }

private:
    Store& store_;
    bool open_;
};

/// Runs `attempt` (a whole transaction returning a Result) again while it fails only for
/// clashing with a concurrent one.
template <class F>
auto Retrying(Store& store, F&& attempt) {
    for (int tries = 1;; ++tries) {
        auto result = attempt();
        if (result.ok() || tries >= 10 || !store.LastFailureRetryable()) return result;
    }
}

}  // namespace kolvant::backend
