// The embedded back end's SQLite file: the back end's store, plus a small key-value table
// for the device's own facts (player identity, session, flags). Failures are logged.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/sqlite_store.h"

namespace kolvant {

class ServiceStore : public backend::SqliteStore {
public:
    /// Opens (or creates) `path`; an empty path keeps everything in memory.
    explicit ServiceStore(const std::string& path);

    /// The store for `path` as the game keeps it: the file created owner-only (and made so if it
    /// was not); a file that opens but fails its checks moved aside to `<path>.corrupt-<UTC time>`
    /// for a fresh one; a file that may not be read or written left where it is, with the
    /// store in memory for this session, filled with what the file holds when it can be read.
    /// Each case says so in one line.
    static std::unique_ptr<ServiceStore> Open(const std::string& path);

    std::optional<std::string> GetMeta(const std::string& key);
    bool SetMeta(const std::string& key, const std::string& value);
    bool DeleteMeta(const std::string& key);

protected:
    void OnError(const std::string& message) override;

private:
    ServiceStore(const std::string& path, bool quiet);
    /// The tables this store needs; false (with `error`) when they could not be made.
    bool Prepare(std::string& error);
    /// A write that reaches the file and is undone: false when the file cannot take writes.
    bool CanWrite();
    static std::unique_ptr<ServiceStore> ReadIntoMemory(const std::string& path,
                                                        const std::string& why);

    bool quiet_ = false;
};

}  // namespace kolvant
