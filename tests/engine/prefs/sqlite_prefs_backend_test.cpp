// The file store: what it keeps across reopening, the file it leaves, how it treats a file it
// cannot read, and where it lives.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/sqlite_prefs_backend.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The tests run the store against real files in temporary folders: write, close by destroying the
// backend, open again and compare. Raw bytes are planted before an open, or read after a close, so
// that the write-ahead log has been folded into the main file. Where an open should report
// something, a LogCapture is created before it, since it has to be listening by then. The later
// tests reach the same file through PrefsStore and PlayerPrefs.
std::optional<PrefsValue> Read(PrefsBackend& backend, const std::string& key) {
    PrefsStatus status;
    auto value = backend.Get(key, status);
    // A missing key is an empty result with an ok status, so an absent value and a failed lookup
    // stay apart.
    EXPECT_TRUE(status.ok) << status.error;
    return value;
}

// Applies a change set of one entry and hands the status back, so the caller decides whether a
// failure ends the test.
PrefsStatus Write(PrefsBackend& backend, const std::string& key, PrefsValue value) {
    PrefsChanges changes;
    changes.entries.emplace(key, std::move(value));
    return backend.Apply(changes);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line runs.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A moved store may have its log beside it; names ending in -wal are left out so that one store
// counts once.
std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.db.corrupt-") &&
            !e.path().string().ends_with("-wal"))
            found.push_back(e.path());
    return found;
}

TEST(SqlitePrefsBackend, ValuesOfEveryKindSurviveReopening) {
    TempDir dir;
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    // 4 << 20 is 4,194,304 bytes. The fill starts 0, 16, 32, 49, so neighbouring bytes differ and
    // a run of one repeated byte could not pass for it.
    std::string large(4 << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131) >> 3);

    // Strings with a NUL inside are built with an explicit length, because a plain literal would
    // end at the first NUL. The keys carry quotes, NUL and non-ASCII bytes as well, since they
    // have to survive as exactly as the values.
    const std::vector<std::pair<std::string, PrefsValue>> cases = {
        {"IntMax", std::numeric_limits<int32_t>::max()},
        {"IntMin", std::numeric_limits<int32_t>::min()},
        {"Float", 19.4f},
        {"FloatTiny", std::numeric_limits<float>::denorm_min()},
        {"FloatInf", -std::numeric_limits<float>::infinity()},
        {"Empty", std::string()},
        {"Nul", std::string("a\0b\0", 4)},
        {"AllBytes", allBytes},
        {"Large", large},
        {"Quote'); DROP TABLE prefs; --", std::string("still a plain key")},
        {std::string("k\0ey\xff", 5), 7},
        {"Ünïcode ключ", std::string("värde")},
    };
    {
        // The block ends this backend before the next one opens, so what is read below comes from
        // the file and not from a live connection.
        auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
        for (const auto& [key, value] : cases) ASSERT_TRUE(Write(*backend, key, value)) << key;
        // NaN is unequal to itself, so it stays out of the table, whose values are compared with
        // EXPECT_EQ, and is checked with isnan.
        ASSERT_TRUE(Write(*backend, "NaN", std::numeric_limits<float>::quiet_NaN()));
    }
    auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
    for (const auto& [key, value] : cases) EXPECT_EQ(Read(*backend, key), value) << key;
    auto nan = Read(*backend, "NaN");
    ASSERT_TRUE(nan && std::holds_alternative<float>(*nan));
    EXPECT_TRUE(std::isnan(std::get<float>(*nan)));
    // These four bytes are the stored five-byte key without its last byte. Finding it would mean
    // that keys are cut short or matched by prefix.
    EXPECT_FALSE(Read(*backend, std::string("k\0ey", 4))) << "keys compare by every byte";
}

TEST(SqlitePrefsBackend, FileIsOwnerOnlyAndWriteAheadLogged) {
    TempDir dir;
    // TempDir's own folder already exists, so the extra level makes Open create one, and the
    // folder mode checked below is Open's doing.
    const fs::path file = dir / "nested" / "prefs.db";
    auto backend = SqlitePrefsBackend::Open(file);
    ASSERT_TRUE(Write(*backend, "Money", 500));

    // The mask 0777 keeps the nine permission bits and drops the file type, which stat returns in
    // the same field.
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(file), 0600u);
    // SQLite removes the log when the last connection closes, so its mode has to be read while the
    // backend is still open.
    EXPECT_EQ(mode(file.string() + "-wal"), 0600u);
    EXPECT_EQ(mode(file.parent_path()), 0700u);

    // Write-ahead mode is recorded in the database file, so a second, read-only connection sees it
    // too.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The text belongs to the statement, so it is compared before this call. The connection closes
    // properly only once its statements are finalized.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(SqlitePrefsBackend, ExistingFileWithLooseModeIsMadePrivate) {
    TempDir dir;
    WriteAll(dir / "prefs.db", "");
    // Open finds mode 0777 here and has to narrow it to 0600; creating new files with a tight mode
    // would not be enough.
    fs::permissions(dir / "prefs.db", fs::perms::all);
    auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
    EXPECT_EQ(fs::status(dir / "prefs.db").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// Files that are not a store we can read: each is moved aside whole and replaced.
TEST(SqlitePrefsBackend, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
    std::string validDb;
    {
        TempDir source;
        auto backend = SqlitePrefsBackend::Open(source / "prefs.db");
        ASSERT_TRUE(Write(*backend, "Money", 500));
        // Closing moves the logged rows into the main file. Read earlier, the copy could lack
        // them.
        backend.reset();
        validDb = ReadAll(source / "prefs.db");
    }
    std::string foreignTable;
    {
        TempDir source;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((source / "x.db").c_str(), &db), SQLITE_OK);
        // A sound SQLite file whose prefs table has columns a and b: a table of the right name
        // must not be enough to pass as a store.
        sqlite3_exec(db, "PRAGMA user_version=1; CREATE TABLE prefs(a, b);", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        foreignTable = ReadAll(source / "x.db");
    }
    // Both cuts below need more than one 4096-byte block. With a shorter file the unsigned
    // subtraction of 4096 would wrap to a huge count.
    ASSERT_GT(validDb.size(), 4096u);

    // The cases fail at different depths: no SQLite header at all, a bare 100-byte header, a good
    // first block followed by 0x5a bytes, and a valid database with the wrong table.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", std::string(5000, 'x')},
        {"truncated", validDb.substr(0, 100)},
        {"damaged pages", validDb.substr(0, 4096) + std::string(validDb.size() - 4096, '\x5a')},
        {"someone else's table", foreignTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteAll(dir / "prefs.db", c.bytes);
        LogCapture log;

        auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
        ASSERT_TRUE(Write(*backend, "Money", 700)) << "the fresh store takes writes";
        EXPECT_EQ(Read(*backend, "Money"), PrefsValue(700));
        EXPECT_EQ(backend->Describe(), (dir / "prefs.db").string()) << "not the memory fallback";

        const auto aside = MovedAside(dir.path());
        // An assertion rather than an expectation, because aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of raw bytes.
        EXPECT_TRUE(ReadAll(aside[0]) == c.bytes) << "the bad file is kept as it was";
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        // The single error line must name the new path, or the player could not find the old file.
        EXPECT_NE(log.Lines()[0].message.find(aside[0].string()), std::string::npos);
    }
}

TEST(SqlitePrefsBackend, EmptyFileIsAnEmptyStoreNotACorruptOneAndSaysSo) {
    TempDir dir;
    WriteAll(dir / "prefs.db", "");
    LogCapture log;
    auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
    EXPECT_TRUE(Write(*backend, "Money", 1));
    EXPECT_TRUE(MovedAside(dir.path()).empty());
    // The whole list is compared, so an additional line at any level fails as well.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "Preferences file " + (dir / "prefs.db").string() +
                                  " was empty (0 bytes): no earlier record was in it, and a new "
                                  "one starts there"});
    // After the first write the file is no longer empty, so the second open has nothing to report.
    backend.reset();
    LogCapture again;
    backend = SqlitePrefsBackend::Open(dir / "prefs.db");
    EXPECT_TRUE(again.Lines().empty()) << "a new store is no loss";
}

TEST(SqlitePrefsBackend, RowsOfAnotherTypeAreCopiedAsideOnceAndReadAsMissing) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        auto backend = SqlitePrefsBackend::Open(file);
        ASSERT_TRUE(Write(*backend, "Money", 500));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Each row pairs its second column with a value that does not fit it: text, a number, and
    // 99999999999, which is past the int32_t limit of 2147483647. With Money that makes four rows,
    // three of them unreadable, which gives the 3 in the message and the 4 in the copy.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('NormalScore', 0, 'three thousand');"
                           "INSERT INTO prefs VALUES('UserName', 2, 42);"
                           "INSERT INTO prefs VALUES('ColorScore', 0, 99999999999);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    auto backend = SqlitePrefsBackend::Open(file);
    // One bad row must not cost the good ones, so Money is still read from the original file.
    EXPECT_EQ(Read(*backend, "Money"), PrefsValue(500));
    EXPECT_FALSE(Read(*backend, "NormalScore"));
    EXPECT_FALSE(Read(*backend, "UserName"));
    ASSERT_EQ(log.Messages().size(), 1u);
    const std::string line = log.Messages()[0];
    EXPECT_NE(line.find("held 3 values of a type this game does not write"), std::string::npos)
        << line;
    fs::path copy;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("prefs.db.foreign-")) copy = e.path();
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(line.find(copy.string()), std::string::npos);
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &rows, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(rows, 0), 4) << "the copy holds every row as it was";
    sqlite3_finalize(rows);
    sqlite3_close(db);

    backend.reset();
    LogCapture again;
    backend = SqlitePrefsBackend::Open(file);
    EXPECT_TRUE(again.Lines().empty()) << "said once";
}

TEST(SqlitePrefsBackend, UnusableFolderFallsBackToMemoryWithOneError) {
    TempDir dir;
    // A path below a regular file cannot be created even by root, so this case needs no change of
    // permissions or user.
    WriteAll(dir / "blocker", "a file where a folder should be");
    LogCapture log;
    auto backend = SqlitePrefsBackend::Open(dir / "blocker" / "kolvant" / "prefs.db");
    EXPECT_EQ(backend->Describe(), "memory");
    EXPECT_TRUE(Write(*backend, "Money", 1));
    EXPECT_EQ(Read(*backend, "Money"), PrefsValue(1));
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    EXPECT_EQ(ReadAll(dir / "blocker"), "a file where a folder should be");
}

TEST(SqlitePrefsBackend, AFileWeMayNotWriteIsKeptAndReadIntoMemory) {
    struct Case {
        const char* name;
        // The first pair can be read, but nothing can be written or created beside it. The second
        // sits in a folder that would allow a rename, yet must not be moved aside: a file without
        // access is not a damaged one.
        fs::perms file, folder;
        bool readable;
    } cases[] = {
        {"read-only file in a read-only folder", fs::perms(0444), fs::perms(0555), true},
        {"no permission at all", fs::perms(0), fs::perms(0777), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        {
            auto backend = SqlitePrefsBackend::Open(file);
            ASSERT_TRUE(Write(*backend, "Money", 500));
            ASSERT_TRUE(Write(*backend, "UserName", std::string("Ann")));
        }
        const std::string before = ReadAll(file);
        fs::permissions(file, c.file);
        fs::permissions(dir.path(), c.folder);
        // Permission bits do not bind root, so the checks run inside AsUnprivileged.
        AsUnprivileged([&] {
            LogCapture log;
            auto backend = SqlitePrefsBackend::Open(file);
            EXPECT_EQ(backend->Describe(), "memory");
            EXPECT_TRUE(backend->StandsInForAFile()) << "the player is told";
            if (c.readable) {
                EXPECT_EQ(Read(*backend, "Money"), PrefsValue(500));
                EXPECT_EQ(Read(*backend, "UserName"), PrefsValue(std::string("Ann")));
            }
            EXPECT_TRUE(Write(*backend, "Money", 9)) << "the game plays on in memory";
            // A failed assertion here returns from the lambda only, so the code that restores the
            // permissions is still reached.
            ASSERT_EQ(log.Messages(LogLevel::Error).size(), 1u);
            EXPECT_NE(log.Messages()[0].find("progress will not be saved"), std::string::npos)
                << log.Messages()[0];
        });
        // Access comes back before the file is compared and reopened, and TempDir could not empty
        // a 0555 folder as an ordinary user.
        fs::permissions(dir.path(), fs::perms::owner_all);
        fs::permissions(file, fs::perms(0600));
        EXPECT_TRUE(MovedAside(dir.path()).empty());
        EXPECT_TRUE(ReadAll(file) == before) << "the file is left as it was";
        auto back = SqlitePrefsBackend::Open(file);
        // 500 and not 9: what was written in memory never reached the file.
        EXPECT_EQ(Read(*back, "Money"), PrefsValue(500))
            << "the record is there when access returns";
    }
}

TEST(SqlitePrefsBackend, AFileSizeLimitFailsWritesOnceAndKeepsTheRecord) {
    struct Case {
        const char* name;
        // 64 KiB has room for the small Money writes but not for the 100,000-byte string. 4096
        // bytes is below the 32 KiB size of SQLite's shared index file, so there the trouble
        // begins at opening.
        rlim_t limit;
        const char* line;  // the one error line starts so
    } cases[] = {
        {"room for small writes only", 64 * 1024, "Preferences could not be saved"},
        {"no room even for the log's index", 4096, "Preferences file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        {
            auto backend = SqlitePrefsBackend::Open(file);
            ASSERT_TRUE(Write(*backend, "Money", 500));
        }
        // The limit holds for a whole process and an ordinary user cannot raise it again, so it is
        // set in a child.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Growing a file past the limit raises SIGXFSZ, which by default ends the process. The
            // parent checks below that the child was not killed by it.
            std::signal(SIGXFSZ, SIG_DFL);  // as a fresh process starts
            rlimit rl{c.limit, c.limit};
            // The child leaves through _exit, so no destructor runs there; TempDir's would delete
            // the folder the parent still uses. Code 2 is a failed limit, 3 a lost record, 4 a
            // lost session value and 5 the wrong log lines.
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(2);
            LogCapture log;
            {
                // The store is destroyed before the log is counted, so errors from closing are
                // included.
                PrefsStore store(SqlitePrefsBackend::Open(file));
                if (store.GetInt("Money", 0) != 500) ::_exit(3);  // the record is read
                for (int i = 0; i < 3; ++i) store.Set("Money", static_cast<int32_t>(600 + i));
                store.Set("UserName", std::string(100'000, 'a'));
                if (store.GetInt("Money", 0) != 602) ::_exit(4);  // the session keeps the values
            }
            const auto errors = log.Messages(LogLevel::Error);
            if (errors.size() == 1 && errors[0].starts_with(c.line)) ::_exit(0);
            for (const std::string& m : errors) std::fprintf(stderr, "child: %s\n", m.c_str());
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(MovedAside(dir.path()).empty());
        auto backend = SqlitePrefsBackend::Open(file);
        const auto money = Read(*backend, "Money");
        // Either the old value or the last of the three survives. 600 or 601 would be a state in
        // between and fails.
        EXPECT_TRUE(money == PrefsValue(500) || money == PrefsValue(602))
            << "the stored record is one whole record";
    }
}

// Environment variables set for one test and put back after it.
class ScopedEnv {
public:
    // The name is kept as a pointer and must outlive the object, as the literals used here do. A
    // null value unsets the variable, which differs from setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer from getenv may not survive the setenv
        // below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsDataDirectory, OptionThenXdgThenHome) {
    // The option is taken as it stands, while the XDG and home folders get kolvant added. An empty
    // or relative XDG path counts as unset, and with no source left the result is an empty path.
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/games/saves", "/xdg", "/home/p", "/games/saves"},
        {"", "/xdg", "/home/p", "/xdg/kolvant"},
        {"", nullptr, "/home/p", "/home/p/.local/share/kolvant"},
        {"", "relative/xdg", "/home/p", "/home/p/.local/share/kolvant"},
        {"", "", "/home/p", "/home/p/.local/share/kolvant"},
        {"", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Both variables are put back at the end of each round, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EngineOptions options;
        options.dataDir = c.dataDir;
        EXPECT_EQ(PrefsStore::DataDirectory(options), fs::path(c.expected))
            << c.dataDir << " " << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST(PlayerPrefsDefaultStore, OpensTheFileInTheDataFolderAndKeepsValuesForTheNextRun) {
    TempDir dir;
    EngineOptions options;
    options.dataDir = (dir / "data").string();
    {
        // The block ends the first engine before the second starts. Save is not called in it, so
        // the values must reach the file without that.
        Engine engine(options);
        PlayerPrefs::SetString("UserId", "Id_77");
        PlayerPrefs::SetFloat("Horizontal", 3.5f);
    }
    EXPECT_TRUE(fs::exists(dir / "data" / "prefs.db"));
    Engine engine(options);
    EXPECT_EQ(PlayerPrefs::GetString("UserId"), "Id_77");
    EXPECT_EQ(PlayerPrefs::GetFloat("Horizontal"), 3.5f);
    EXPECT_TRUE(PlayerPrefs::Save());
}

}  // namespace
}  // namespace kolvant
