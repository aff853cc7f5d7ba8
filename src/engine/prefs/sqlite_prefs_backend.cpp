/*
 * Keeps preferences as typed key/value rows in one SQLite file and falls back to a memory store
 * when that file cannot be used. Opening follows a strict order: private permissions, checks that
 * write nothing, WAL, the table if the file is fresh, then the prepared statements. A failure on
 * the way is classed as unreadable, denied or neither, and Open uses that class to decide between
 * moving the file aside and leaving it in place to be read. Later reads and writes share one
 * connection and its statements, so each statement is reset after use. A group of changes runs in
 * one transaction.
 */
#include "engine/prefs/sqlite_prefs_backend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "engine/core/file_write.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/prefs/memory_prefs_backend.h"

namespace kolvant {

namespace fs = std::filesystem;

namespace {

// Stored in the `type` column; the numbers are part of the file format.
enum StoredType : int { kInt = 0, kFloat = 1, kString = 2 };

// Written to user_version together with the table. It must stay above 0, because TryOpen takes 0
// to mean that the table has yet to be made.
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 500;

// With a connection the text is its latest error message; without one, as when SQLite could not
// allocate it, only the generic text for the code is available.
std::string SqliteError(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return fmt::format("{} (code {})", message ? message : "unknown error", code);
}

bool IsUnreadable(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff gives 11, SQLITE_CORRUPT. Comparing the whole code would miss such variants.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The file may be fine but we may not write it (permissions, a read-only file system): it is
// kept where it is and read as far as it can be.
bool IsDenied(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH;
}

bool IsDeniedErrno(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// One stored row as the value it was written as; rows we did not write read as missing.
std::optional<PrefsValue> DecodeRow(sqlite3_stmt* s, int typeColumn, int valueColumn) {
    // The type column and SQLite's own storage class must agree; any other pairing falls through
    // to nullopt. SetAsideForeignRows states the same rule in SQL, so the two must change
    // together.
    const int type = sqlite3_column_int(s, typeColumn);
    const int column = sqlite3_column_type(s, valueColumn);
    if (type == kInt && column == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(s, valueColumn);
        // A wider integer is treated as missing rather than cut down: 3000000000 lies above
        // 2147483647, so it gives nullopt and not a negative number.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(v);
    } else if (type == kFloat && (column == SQLITE_FLOAT || column == SQLITE_INTEGER)) {
        return static_cast<float>(sqlite3_column_double(s, valueColumn));
    } else if (type == kFloat && column == SQLITE_NULL) {
        return std::numeric_limits<float>::quiet_NaN();  // SQLite stores NaN as NULL
    } else if (type == kString && (column == SQLITE_BLOB || column == SQLITE_NULL)) {
        // The blob is fetched before its size, the order SQLite advises, since fetching may
        // convert the value. A zero-length blob comes back as a null pointer, hence the separate
        // empty string.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, valueColumn));
        const int size = sqlite3_column_bytes(s, valueColumn);
        return bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
    }
    return std::nullopt;
}

// Every value of a store we may only read, into memory. A read-only folder leaves no room
// for the log's index, so the file is then read as it lies (without a log not yet folded in).
bool ReadInto(const fs::path& file, MemoryPrefsBackend& into, std::string& error) {
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2((SqliteFileUri(file) + mode).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_stmt* rows = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr);
        // Declared inside the loop so that rows gathered by a failed first attempt are dropped;
        // `into` is touched only after a complete read.
        PrefsChanges changes;
        // A row turns rc from SQLITE_ROW back to SQLITE_OK so the loop goes on. It ends with
        // SQLITE_DONE after the last row or with an error, and a failed open or prepare skips it
        // altogether.
        while (rc == SQLITE_OK && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            if (auto value = DecodeRow(rows, 1, 2); key && value) changes.entries[key] = *value;
        }
        if (rc == SQLITE_DONE) {
            sqlite3_finalize(rows);
            sqlite3_close(db);
            into.Apply(changes);
            return true;
        }
        // Built before the connection closes, as the message belongs to it. If both modes fail,
        // the caller sees the second one's error.
        error = SqliteError(db, rc);
        sqlite3_finalize(rows);
        sqlite3_close(db);
    }
    return false;
}

// Creates the file owner-only before SQLite sees it: SQLite gives its log files the database's
// permissions, so those stay private too.
bool PrepareFile(const fs::path& file, bool& denied, bool& wasEmpty, std::string& error) {
    std::error_code ec;
    const fs::path dir = file.parent_path();
    if (!dir.empty() && !CreatePrivateDirectories(dir, ec)) {
        error = fmt::format("could not create {}: {}", dir.string(), ec.message());
        return false;
    }
    // Must be asked before open(), whose O_CREAT would make the answer yes in every successful
    // case.
    const bool existed = fs::exists(file, ec);
    wasEmpty = existed && fs::file_size(file, ec) == 0 && !ec;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        // Denied needs a file that was already there. If a read-only folder merely stops a new one
        // from being created, there is nothing to keep or read.
        denied = existed && IsDeniedErrno(err);
        error = fmt::format("could not open: {}", std::strerror(err));
        return false;
    }
    struct stat st {};
    // The mode given to open() counts only for a file it creates. An existing file with 0644 is
    // narrowed to 0600 here, before SQLite copies the permissions to its log files.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

}  // namespace

// The outcome of one attempt. `backend` is set only on full success; when it is null and both
// `unreadable` and `denied` are false, the cause lies elsewhere, such as a lock, a full disk or a
// refused WAL mode.
struct SqlitePrefsBackend::Opened {
    std::unique_ptr<SqlitePrefsBackend> backend;
    bool unreadable = false;  // the file opens but is not a usable store
    bool denied = false;      // the file is there but we may not write it
    bool wasEmpty = false;    // the file was there with nothing in it
    std::string reason;
};

SqlitePrefsBackend::Opened SqlitePrefsBackend::TryOpen(const fs::path& file) {
    Opened result;
    if (!PrepareFile(file, result.denied, result.wasEmpty, result.reason)) return result;

    auto backend = std::unique_ptr<SqlitePrefsBackend>(new SqlitePrefsBackend(file));
    int rc = sqlite3_open_v2(file.c_str(), &backend->db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3* db = backend->db_;
    // Classifies the code and takes the message while the connection is still open. The half-built
    // backend is a local of TryOpen, so returning this result destroys it and closes the file.
    auto fail = [&](int code, std::string what) {
        result.unreadable = IsUnreadable(code);
        result.denied = IsDenied(code);
        result.reason = fmt::format("{}: {}", what, SqliteError(db, code));
        return std::move(result);
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for up to this long before a call gives
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Each pragma is read back so a file that only looks like a database is caught here,
    // before any write.
    auto single = [&](const char* sql, std::string& value) {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(stmt);
            if (code == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(stmt, 0);
                value = text ? reinterpret_cast<const char*>(text) : "";
                code = SQLITE_OK;
            } else if (code == SQLITE_DONE) {
                code = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return code;
    };
    // Everything is read and checked before the first write (the journal mode is one), so a
    // file we cannot use is moved aside exactly as we found it.
    std::string value;
    if ((rc = single("PRAGMA quick_check", value)) != SQLITE_OK) return fail(rc, "integrity check");
    // The check itself can run without an error and still report damage as text, so the result
    // code alone is not enough. The first problem found becomes the reason.
    if (value != "ok") {
        result.unreadable = true;
        result.reason = fmt::format("integrity check: {}", value);
        return result;
    }
    if ((rc = single("PRAGMA user_version", value)) != SQLITE_OK) return fail(rc, "schema version");
    // A new or zero-byte database reports version 0, so it passes the checks above and gets its
    // table further down.
    const bool fresh = value == "0";
    if (!fresh) {
        sqlite3_stmt* probe = nullptr;
        // LIMIT 0 and no step: compiling the query is enough to prove that the table and its three
        // columns exist.
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs LIMIT 0", -1, &probe,
                                nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            Opened bad = fail(rc, "not a preferences store");
            // A missing table or column is a plain SQLITE_ERROR, which IsUnreadable does not
            // match, so the class is set by hand to have the file moved aside.
            bad.unreadable = true;
            bad.denied = false;
            return bad;
        }
    }
    if ((rc = single("PRAGMA journal_mode=WAL", value)) != SQLITE_OK)
        return fail(rc, "journal mode");
    // SQLite answers with the mode in force instead of an error when it cannot switch. Neither
    // flag is set, so Open leaves the file in place and reads it into memory.
    if (value != "wal") {
        result.reason = fmt::format("journal mode is {}, not wal", value);
        return result;
    }
    if ((rc = single("PRAGMA synchronous=NORMAL", value)) != SQLITE_OK)
        return fail(rc, "synchronous");
    if (fresh) {
        char* message = nullptr;
        // Table and version commit together, so an interrupted start leaves version 0 and the next
        // start tries again. `value` has no declared type on purpose: SQLite then converts
        // nothing, and DecodeRow sees the storage class that was bound.
        const std::string create = fmt::format(
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS prefs("
            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
            "PRAGMA user_version={};"
            "COMMIT;",
            kSchemaVersion);
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, &message);
        sqlite3_free(message);
        if (rc != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, "create table");
        }
    }

    struct Statement {
        sqlite3_stmt** target;
        const char* sql;
    };
    // The targets are the backend's own members. If one prepare fails, the destructor finalizes
    // those already made and passes over the null ones.
    const Statement statements[] = {
        {&backend->get_, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&backend->put_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&backend->delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&backend->clear_, "DELETE FROM prefs"},
        {&backend->begin_, "BEGIN IMMEDIATE"},
        {&backend->commit_, "COMMIT"},
        {&backend->rollback_, "ROLLBACK"},
    };
    for (const auto& s : statements) {
        rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "prepare");
    }
    result.backend = std::move(backend);
    return result;
}

// Tries the file once and picks by outcome: a working store is returned, an undamaged or denied
// file is read into memory, and an unreadable one is moved aside before a second try. The result
// is never null, so callers need no check for it.
std::unique_ptr<PrefsBackend> SqlitePrefsBackend::Open(const fs::path& file) {
    // Past a file-size limit a write must fail like a full disk, not end the game.
    IgnoreFileSizeSignal();
    Opened first = TryOpen(file);
    if (first.backend) {
        if (first.wasEmpty)
            Log::Warning(
                "Preferences file {0} was empty (0 bytes): no earlier record was in it, "
                "and a new one starts there",
                file.string());
        // Done before the store is handed out, while no Apply can yet have replaced one of those
        // rows.
        first.backend->SetAsideForeignRows();
        return std::move(first.backend);
    }

    // A file that is not known to be damaged is never given up: whatever stopped us from
    // opening it for writing (permissions, a read-only or full disk), what it holds is read.
    if (first.denied || (!first.unreadable && fs::exists(file))) {
        first.backend.reset();
        auto memory = std::make_unique<MemoryPrefsBackend>(true);
        std::string readError;
        if (ReadInto(file, *memory, readError)) {
            Log::Error(
                "Preferences file {0} cannot be written ({1}); it is left as it is and "
                "read, and progress will not be saved",
                file.string(), first.reason);
        } else {
            Log::Error(
                "Preferences file {0} cannot be used ({1}; {2}); it is left as it is, "
                "and progress will not be saved",
                file.string(), first.reason, readError);
        }
        return memory;
    }
    if (first.unreadable) {
        first.backend.reset();  // closes the file before it moves
        fs::path movedTo;
        std::string moveError;
        if (MoveDatabaseAside(file, "corrupt", movedTo, moveError)) {
            // With the old file gone from this path, the second attempt creates a new one and
            // takes the fresh branch.
            Opened fresh = TryOpen(file);
            if (fresh.backend) {
                Log::Error(
                    "Preferences file {0} could not be read ({1}); moved it to {2} and "
                    "started a fresh store",
                    file.string(), first.reason, movedTo.string());
                return std::move(fresh.backend);
            }
            Log::Error(
                "Preferences file {0} could not be read ({1}); moved it to {2}, but a "
                "fresh store could not be created ({3}); preferences are kept in memory",
                file.string(), first.reason, movedTo.string(), fresh.reason);
            return std::make_unique<MemoryPrefsBackend>(true);
        }
        // The move failed, so the damaged file is still in place; both reasons go into the one log
        // line below.
        first.reason += "; " + moveError;
    }
    Log::Error(
        "Preferences file {0} could not be used ({1}); preferences are kept in memory "
        "and progress will not be saved",
        file.string(), first.reason);
    return std::make_unique<MemoryPrefsBackend>(true);
}

void SqlitePrefsBackend::SetAsideForeignRows() {
    // Rows this game never writes read as missing and would be overwritten unseen: a copy of
    // the file keeps them, then they go, so this is said once.
    static constexpr const char* kForeign =
        "NOT ((type = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND "
        "2147483647) OR (type = 1 AND typeof(value) IN ('real', 'integer', 'null')) OR "
        "(type = 2 AND typeof(value) IN ('blob', 'null')))";
    sqlite3_stmt* count = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, fmt::format("SELECT count(*) FROM prefs WHERE {}", kForeign).c_str(), -1, &count,
        nullptr);
    const sqlite3_int64 foreign =
        rc == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
    sqlite3_finalize(count);
    if (foreign <= 0) return;

    std::string base = file_.string() + ".foreign-" + UtcStamp();
    std::string copy = base;
    std::error_code ec;
    // Looks for a free name: the base first, then base-1, base-2 and so on, so an earlier copy
    // made within the same stamp is kept.
    for (int n = 1; fs::exists(copy, ec); ++n) copy = fmt::format("{}-{}", base, n);
    sqlite3_stmt* vacuum = nullptr;
    rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &vacuum, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(vacuum, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(vacuum);
    }
    sqlite3_finalize(vacuum);
    // Returning here keeps the rows: the DELETE below may run only once a copy holds them.
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        Log::Warning(
            "Preferences file {0} holds {1} values of a type this game does not write; "
            "they read as missing and are left in the file (no copy could be made: {2})",
            file_.string(), foreign, SqliteError(db_, rc));
        return;
    }
    ::chmod(copy.c_str(), 0600);
    rc = sqlite3_exec(db_, fmt::format("DELETE FROM prefs WHERE {}", kForeign).c_str(), nullptr,
                      nullptr, nullptr);
    Log::Warning(
        "Preferences file {0} held {1} values of a type this game does not write; they "
        "read as missing, and the file as it was is kept at {2}",
        file_.string(), foreign, copy);
}

SqlitePrefsBackend::~SqlitePrefsBackend() {
    Close();
}

void SqlitePrefsBackend::Close() {
    // Statements go before the connection, because sqlite3_close refuses with SQLITE_BUSY while
    // one is left. Finalizing null does nothing, so a partly opened backend and a second call both
    // work.
    for (sqlite3_stmt** s : {&get_, &put_, &delete_, &clear_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

std::optional<PrefsValue> SqlitePrefsBackend::Get(const std::string& key, PrefsStatus& status) {
    status = PrefsStatus::Ok();
    sqlite3_stmt* s = get_;
    // SQLITE_STATIC means SQLite keeps the pointer without copying the key, so the binding has to
    // be cleared before this method returns.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<PrefsValue> value;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        // A row that DecodeRow rejects gives no value with an Ok status, just like a missing key;
        // only an SQLite error changes the status.
        value = DecodeRow(s, 0, 1);
    } else if (rc != SQLITE_DONE) {
        status = PrefsStatus::Fail(fmt::format("read {}: {}", key, SqliteError(db_, rc)));
    }
    // An unfinished SELECT would hold its read transaction open and could keep a checkpoint from
    // completing.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return value;
}

PrefsStatus SqlitePrefsBackend::Apply(const PrefsChanges& changes) {
    if (changes.empty()) return PrefsStatus::Ok();
    // BEGIN IMMEDIATE takes the write lock now, so a busy database fails here, before a single row
    // is changed.
    int rc = sqlite3_step(begin_);
    sqlite3_reset(begin_);
    if (rc != SQLITE_DONE) return PrefsStatus::Fail("begin: " + SqliteError(db_, rc));
    PrefsStatus status = ApplyInTransaction(changes);
    if (status) {
        rc = sqlite3_step(commit_);
        sqlite3_reset(commit_);
        if (rc == SQLITE_DONE) return status;
        status = PrefsStatus::Fail("commit: " + SqliteError(db_, rc));
    }
    // A failed COMMIT may leave the transaction open, while errors such as a full disk can make
    // SQLite roll back by itself. Autocommit is off only in the first case, and only then is there
    // something to roll back.
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_step(rollback_);
        sqlite3_reset(rollback_);
    }
    return status;
}

PrefsStatus SqlitePrefsBackend::ApplyInTransaction(const PrefsChanges& changes) {
    // Resetting and clearing after each step, failed or not, frees the statement for the next key
    // and drops its pointers into `changes`.
    auto run = [this](sqlite3_stmt* s, const std::string& key) -> PrefsStatus {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE) return PrefsStatus::Ok();
        return PrefsStatus::Fail(fmt::format("write {}: {}", key, SqliteError(db_, rc)));
    };
    // The clear has to come first, or it would delete the entries written below in the same
    // transaction.
    if (changes.clearFirst)
        if (PrefsStatus st = run(clear_, "all keys"); !st) return st;

    for (const auto& [key, value] : changes.entries) {
        if (key.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
            return PrefsStatus::Fail("key too long");
        const int keySize = static_cast<int>(key.size());
        // An entry without a value means removal. Deleting a key that is not stored also ends in
        // SQLITE_DONE, so it is no error.
        if (!value) {
            sqlite3_bind_text(delete_, 1, key.data(), keySize, SQLITE_STATIC);
            if (PrefsStatus st = run(delete_, key); !st) return st;
            continue;
        }
        sqlite3_stmt* s = put_;
        sqlite3_bind_text(s, 1, key.data(), keySize, SQLITE_STATIC);
        int bind = SQLITE_OK;
        if (const auto* i = std::get_if<int32_t>(&*value)) {
            sqlite3_bind_int(s, 2, kInt);
            bind = sqlite3_bind_int(s, 3, *i);
        } else if (const auto* f = std::get_if<float>(&*value)) {
            sqlite3_bind_int(s, 2, kFloat);
            // Each float fits a double exactly, so narrowing it again in DecodeRow returns the
            // same number. NaN is stored as NULL and comes back as a quiet NaN.
            bind = sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_int(s, 2, kString);
            // data() is never null, so an empty string stays an empty blob, not NULL.
            bind = sqlite3_bind_blob64(s, 3, text.data(), text.size(), SQLITE_STATIC);
        }
        // A value over SQLite's size limit fails at the bind. The early return makes Apply roll
        // back the keys already written.
        if (bind != SQLITE_OK) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            return PrefsStatus::Fail(fmt::format("write {}: {}", key, SqliteError(db_, bind)));
        }
        if (PrefsStatus st = run(s, key); !st) return st;
    }
    return PrefsStatus::Ok();
}

// In WAL mode with synchronous=NORMAL a commit does not sync the log, so a power cut may undo the
// latest ones until this has run. A reader or writer that outlasts the busy timeout makes it fail,
// but the commits stay in the log.
PrefsStatus SqlitePrefsBackend::Flush() {
    // A full checkpoint syncs the log and then the database file.
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc == SQLITE_OK) return PrefsStatus::Ok();
    return PrefsStatus::Fail("flush: " + SqliteError(db_, rc));
}

}  // namespace kolvant
