/*
 * Runs the store's SQL on PostgreSQL through libpqxx. Statements come with question marks, are
 * renumbered for the server and sent with their values as text; result columns are turned back
 * into the store's value types. Query does the work for Exec too, inside the open transaction if
 * there is one and on its own otherwise. Library exceptions end here: callers see a failed result,
 * with the reason in lastError_ and retryable_ set when the server rolled the work back.
 */
#include "backend/postgres_store.h"

#include <cstdio>

#include <pqxx/pqxx>

namespace kolvant::backend {

namespace {

// Type oids of the columns read back as numbers.
constexpr unsigned kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
                   kNumeric = 1700;

// 17 significant digits bring a double back unchanged: 0.1 is sent as 0.10000000000000001. Null
// has to be handled by the caller, since the last line would throw on it.
std::string Text(const Store::Value& v) {
    if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", std::get<double>(v));
        return buffer;
    }
    return std::get<std::string>(v);
}

}  // namespace

// The transaction refers to the connection and is declared after it, so it is destroyed first.
struct PostgresStore::Connection {
    std::unique_ptr<pqxx::connection> connection;
    std::unique_ptr<pqxx::dbtransaction> transaction;
};

bool PostgresStore::IsOpen() const {
    return db_->connection != nullptr;
}

// "a = ? AND b = '?'" becomes "a = $1 AND b = '?'", as marks inside single quotes are left alone.
// A doubled quote within a literal flips the flag twice and so changes nothing.
std::string PostgresStore::Numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    bool quoted = false;
    for (char c : sql) {
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A failed connection does not throw; it leaves the pointer null, so IsOpen is false and Query and
// Begin refuse to work.
PostgresStore::PostgresStore(const std::string& address) : db_(std::make_unique<Connection>()) {
    try {
        db_->connection = std::make_unique<pqxx::connection>(address);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        db_->connection.reset();
    }
}

PostgresStore::~PostgresStore() {
    db_->transaction.reset();
    db_->connection.reset();
}

std::optional<std::vector<Store::Row>> PostgresStore::Query(const std::string& sql,
                                                            const std::vector<Value>& params) {
    if (!db_->connection) return std::nullopt;
    retryable_ = false;
    std::vector<std::string> texts;
    std::vector<const char*> args;
    // `args` points into these strings. Without the reserve, growth could move them and leave
    // earlier pointers dangling.
    texts.reserve(params.size());
    for (const auto& p : params) {
        if (std::holds_alternative<std::nullptr_t>(p)) {
            texts.emplace_back();
            args.push_back(nullptr);
        } else {
            texts.push_back(Text(p));
            args.push_back(texts.back().c_str());
        }
    }
    try {
        pqxx::result result;
        const std::string numbered = Numbered(sql);
        if (db_->transaction) {
            result =
                db_->transaction->exec_params(numbered, pqxx::prepare::make_dynamic_params(args));
        } else {
            // Without an open transaction the statement takes effect at once, with nothing to
            // commit.
            pqxx::nontransaction once(*db_->connection);
            result = once.exec_params(numbered, pqxx::prepare::make_dynamic_params(args));
        }
        changes_ = result.affected_rows();
        std::vector<Row> rows;
        rows.reserve(result.size());
        for (const auto& r : result) {
            Row row;
            for (const auto& field : r) {
                if (field.is_null()) {
                    row.emplace_back(nullptr);
                    continue;
                }
                // Integers of all widths become int64_t, booleans 0 or 1, and floats and NUMERIC
                // double, which can round a long NUMERIC. Other types come back as their text.
                switch (static_cast<unsigned>(field.type())) {
                    case kInt2:
                    case kInt4:
                    case kInt8:
                        row.emplace_back(field.as<int64_t>());
                        break;
                    case kBool:
                        row.emplace_back(static_cast<int64_t>(field.as<bool>()));
                        break;
                    case kFloat4:
                    case kFloat8:
                    case kNumeric:
                        row.emplace_back(field.as<double>());
                        break;
                    default:
                        row.emplace_back(field.as<std::string>());
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (const pqxx::transaction_rollback& e) {
        lastError_ = e.what();
        retryable_ = true;
        return std::nullopt;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return std::nullopt;
    }
}

bool PostgresStore::Exec(const std::string& sql, const std::vector<Value>& params) {
    return Query(sql, params).has_value();
}

bool PostgresStore::Begin() {
    // Transactions do not nest: a second Begin fails and leaves the first one open.
    if (!db_->connection || db_->transaction) return false;
    retryable_ = false;
    try {
        // Under repeatable read the server may refuse a write that conflicts with a concurrent
        // one; that arrives as a rollback and is marked retryable.
        db_->transaction =
            std::make_unique<pqxx::transaction<pqxx::repeatable_read>>(*db_->connection);
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

// The transaction object is dropped on success and on failure alike, because Begin refuses to
// start while one is held.
bool PostgresStore::Commit() {
    if (!db_->transaction) return false;
    try {
        db_->transaction->commit();
        db_->transaction.reset();
        return true;
    } catch (const pqxx::transaction_rollback& e) {
        lastError_ = e.what();
        retryable_ = true;
        db_->transaction.reset();
        return false;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        db_->transaction.reset();
        return false;
    }
}

void PostgresStore::Rollback() {
    if (!db_->transaction) return;
    // An abort that fails, for instance on a lost connection, is ignored: the transaction is
    // dropped either way.
    try {
        db_->transaction->abort();
    } catch (const std::exception&) {
    }
    db_->transaction.reset();
}

}  // namespace kolvant::backend
