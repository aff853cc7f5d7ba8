// Preferences in one SQLite file: WAL with synchronous=NORMAL, so each committed transaction
// survives a crash of the game, and a group of keys commits together or not at all.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/prefs/prefs_backend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kolvant {

class SqlitePrefsBackend final : public PrefsBackend {
public:
    /// Opens or creates the store at `file` (owner-only permissions; missing folders are
    /// created). A file that opens but fails its checks is moved aside to
    /// `<file>.corrupt-<UTC time>` and a fresh one is created, with one error line in the log.
    /// A file we may not write (permissions, a read-only file system) stays where it is: what
    /// can be read of it is copied into memory, and one line says progress is not saved.
    /// When no file can be used at all, the error is logged and an in-memory store is returned
    /// so the game goes on.
    static std::unique_ptr<PrefsBackend> Open(const std::filesystem::path& file);

    ~SqlitePrefsBackend() override;
    SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
    SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override;
    PrefsStatus Apply(const PrefsChanges& changes) override;
    PrefsStatus Flush() override;
    std::string Describe() const override { return file_.string(); }

    const std::filesystem::path& file() const { return file_; }

private:
    struct Opened;
    explicit SqlitePrefsBackend(std::filesystem::path file) : file_(std::move(file)) {}
    static Opened TryOpen(const std::filesystem::path& file);
    PrefsStatus ApplyInTransaction(const PrefsChanges& changes);
    void SetAsideForeignRows();
    void Close();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace kolvant
