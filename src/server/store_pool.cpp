/*
 * Opens a fixed set of store connections and lends them out one at a time. `Open` validates the
 * address, connects and migrates; afterwards `Acquire` takes a store from the free list, and the
 * lease's destructor hands it back through `Return`. A lease refers to its pool, so the pool must
 * outlive it.
 */
#include "server/store_pool.h"

#include <filesystem>

#include "backend/postgres_store.h"
#include "backend/schema.h"
#include "backend/sqlite_store.h"

namespace kolvant::server {

std::unique_ptr<StorePool> StorePool::Open(const std::string& address, size_t connections,
                                           std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const std::string prefix = "sqlite:";
    const bool postgres =
        address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
    if (!postgres && (address.rfind(prefix, 0) != 0 || address.size() == prefix.size()))
        return fail("--db must be sqlite:PATH or postgresql://...");
    auto pool = std::unique_ptr<StorePool>(new StorePool());
    std::error_code ec;
    // A relative PATH counts from the working folder: started in /srv, "sqlite:data/game.db" gives
    // the home folder /srv/data.
    const std::filesystem::path file =
        postgres ? std::filesystem::path() : std::filesystem::path(address.substr(prefix.size()));
    // The server's own files sit beside a SQLite store, else in the working folder.
    pool->homeDir_ = postgres ? std::filesystem::current_path(ec).string()
                              : std::filesystem::absolute(file, ec).parent_path().string();
    // One mutex shared by the pool's SQLite connections; PostgreSQL stores don't use it.
    auto writeLock = std::make_shared<std::mutex>();
    // At least one connection is opened even when 0 is asked for, as `Acquire` on an empty pool
    // would never return.
    for (size_t i = 0; i < std::max<size_t>(connections, 1); ++i) {
        std::unique_ptr<backend::Store> store;
        if (postgres) {
            store = std::make_unique<backend::PostgresStore>(address);
        } else {
            auto sqlite = std::make_unique<backend::SqliteStore>(
                file.string(), backend::SqliteStore::Durability::Full);
            sqlite->ShareWriteLock(writeLock);
            store = std::move(sqlite);
        }
        if (!store->IsOpen()) return fail("cannot open the store: " + store->LastError());
        // The schema is migrated once, through the first connection, before the others are opened.
        if (i == 0) {
            std::string why;
            if (!backend::Migrate(*store, &why)) return fail(why);
        }
        pool->free_.push_back(std::move(store));
    }
    return pool;
}

StorePool::Lease StorePool::Acquire() {
    std::unique_lock lock(mutex_);
    // The predicate is checked again after each wake-up, since another thread may have taken the
    // store first.
    freed_.wait(lock, [this] { return !free_.empty(); });
    auto store = std::move(free_.back());
    free_.pop_back();
    return Lease(*this, std::move(store));
}

void StorePool::Return(std::unique_ptr<backend::Store> store) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(store));
    }
    // One returned store can serve one waiter. Notifying after the unlock lets that thread take
    // the mutex at once.
    freed_.notify_one();
}

}  // namespace kolvant::server
