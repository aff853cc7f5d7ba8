// The server's stores: one connection per worker, leased for a request and handed back.
// Opening checks the address and brings the schema up to date.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/store.h"

namespace kolvant::server {

class StorePool {
public:
    /// `address` is "sqlite:PATH" or a PostgreSQL URI; nullptr (with the reason) when it cannot be
    /// opened.
    static std::unique_ptr<StorePool> Open(const std::string& address, size_t connections,
                                           std::string* error);

    class Lease {
    public:
        Lease(StorePool& pool, std::unique_ptr<backend::Store> store)
            : pool_(pool), store_(std::move(store)) {}
        ~Lease() { pool_.Return(std::move(store_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        backend::Store& operator*() { return *store_; }
        backend::Store* operator->() { return store_.get(); }

    private:
        StorePool& pool_;
        std::unique_ptr<backend::Store> store_;
    };

    /// Waits for a free connection.
    Lease Acquire();

    /// The folder beside the store where the server keeps its own files (the signing key).
    const std::string& homeDir() const { return homeDir_; }

private:
    void Return(std::unique_ptr<backend::Store> store);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<backend::Store>> free_;
    std::string homeDir_;
};

}  // namespace kolvant::server
