#include "services/service_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "backend/schema.h"
#include "engine/core/file_write.h"
#include "engine/core/log.h"

namespace kolvant {

namespace {

namespace fs = std::filesystem;

bool IsDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Why the file is not a sound database, or empty when it is or when it could not be checked
// (a busy or unreadable file is never taken for a damaged one).
std::string Damage(const std::string& path) {
    sqlite3* db = nullptr;
    std::string why;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        rc != SQLITE_OK) {
        if (IsDamage(rc) && db) why = sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* check = nullptr;
        if (int prc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
            prc != SQLITE_OK) {
            if (IsDamage(prc)) why = sqlite3_errmsg(db);
        } else if (int src = sqlite3_step(check); src != SQLITE_ROW) {
            if (IsDamage(src)) why = sqlite3_errmsg(db);
        } else if (const auto* text = sqlite3_column_text(check, 0);
                   text && std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0) {
            why = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return why;
}

}  // namespace

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::string& path) {
    if (path.empty()) return std::make_unique<ServiceStore>(path);
    // Accounts and password hashes live here: owner-only before SQLite sees the file, so its
    // log files (which take the database's mode) are private too.
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (existed && (err == EACCES || err == EPERM || err == EROFS))
            return ReadIntoMemory(path, std::strerror(err));
        Log::Warning(
            "Service store {0} cannot be used ({1}); accounts and boards are kept in "
            "memory until the game ends",
            path, std::strerror(err));
        return std::make_unique<ServiceStore>("");
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    ::close(fd);
    // An empty file held a store once (the game never leaves one): whatever it had is gone.
    if (empty && existed) Log::Warning("Service store {0} was empty; starting a fresh store", path);
    if (!empty) {
        if (std::string why = Damage(path); !why.empty()) {
            fs::path movedTo;
            std::string moveError;
            if (!MoveDatabaseAside(path, "corrupt", movedTo, moveError)) {
                Log::Warning(
                    "Service store {0} is damaged ({1}) and could not be moved aside; "
                    "accounts and boards are kept in memory until the game ends",
                    path, why);
                return std::make_unique<ServiceStore>("");
            }
            Log::Warning("Service store {0} was damaged ({1}); kept as {2}, starting a fresh store",
                         path, why, movedTo.string());
            return Open(path);
        }
    }
    // A sound file we may not write (a read-only folder or disk, no room for its log) would
    // fail every write through the store's errors: found here, said once.
    std::unique_ptr<ServiceStore> store(new ServiceStore(path, true));
    std::string error;
    if (!store->IsOpen() || !store->Prepare(error) || !store->CanWrite()) {
        if (error.empty()) error = store->LastError();
        store.reset();
        return ReadIntoMemory(path, error);
    }
    store->quiet_ = false;
    return store;
}

std::unique_ptr<ServiceStore> ServiceStore::ReadIntoMemory(const std::string& path,
                                                           const std::string& why) {
    std::unique_ptr<ServiceStore> memory(new ServiceStore("", true));
    // A read-only folder leaves no room for the log's index: the file is then read as it lies.
    std::string readError, error;
    bool read = false;
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"})
        if ((read = memory->CopyFrom(SqliteFileUri(path) + mode, readError))) break;
    if (read && memory->Prepare(error)) {
        Log::Warning(
            "Service store {0} cannot be written ({1}); it is left as it is and read, and "
            "accounts and boards are kept in memory until the game ends",
            path, why);
    } else {
        memory.reset(new ServiceStore("", true));
        memory->Prepare(error);
        Log::Warning(
            "Service store {0} cannot be used ({1}; {2}); it is left as it is, and accounts "
            "and boards are kept in memory until the game ends",
            path, why, read ? error : readError);
    }
    memory->quiet_ = false;
    return memory;
}

ServiceStore::ServiceStore(const std::string& path) : ServiceStore(path, false) {
    std::string error;
    if (IsOpen() && !Prepare(error)) Log::Error("Service store: {0}", error);
}

ServiceStore::ServiceStore(const std::string& path, bool quiet)
    : backend::SqliteStore(path), quiet_(quiet) {
    if (!IsOpen() && !quiet_)
        Log::Error("Service store could not open {0}: {1}", path.empty() ? ":memory:" : path,
                   LastError());
}

bool ServiceStore::Prepare(std::string& error) {
    if (!Exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)")) {
        error = LastError();
        return false;
    }
    return backend::Migrate(*this, &error);
}

bool ServiceStore::CanWrite() {
    backend::Transaction tx(*this);
    return tx.IsOpen() && Exec("INSERT INTO meta(key, value) VALUES('write-check', '')") &&
           Exec("DELETE FROM meta WHERE key = 'write-check'") && tx.Commit();
}

void ServiceStore::OnError(const std::string& message) {
    if (!quiet_) Log::Error("Service store: {0}", message);
}

std::optional<std::string> ServiceStore::GetMeta(const std::string& key) {
    auto rows = Query("SELECT value FROM meta WHERE key = ?", {key});
    if (!rows || rows->empty()) return std::nullopt;
    return AsText((*rows)[0][0]);
}

bool ServiceStore::SetMeta(const std::string& key, const std::string& value) {
    return Exec(
        "INSERT INTO meta(key, value) VALUES(?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {key, value});
}

bool ServiceStore::DeleteMeta(const std::string& key) {
    return Exec("DELETE FROM meta WHERE key = ?", {key});
}

}  // namespace kolvant
