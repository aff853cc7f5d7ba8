// A writer killed at random moments: every reopen must read one whole batch, the last one the
// writer saw committed (or the one it was committing when it died).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/engine.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_prefs_backend.h"
#include "temp_dir.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;

// The player record as written for batch number n; sizes vary so pages split and merge.
struct Record {
    std::string userId, userName;
    int32_t profilePic, money, normal, color, multiplier;

    // Each field follows from n alone, so a reader who knows only the money can rebuild the whole
    // batch and compare. For n = 3001 the name ends in one x, the picture is 5 and the multiplier
    // 2.
    static Record For(int32_t n) {
        return {"Id_" + std::to_string(n),
                "Player_" + std::to_string(n) + std::string(static_cast<size_t>(n % 3000), 'x'),
                n % 14,
                n,
                n * 2,
                n * 3,
                n % 50 + 1};
    }
    bool operator==(const Record&) const = default;
};

// Runs in the forked child and never returns: it ends by a kill, or by exit code 3 when a report
// cannot be written. A number goes down the pipe only after its batch has closed, so a reported
// batch is one whose commit has returned.
[[noreturn]] void WriteBatchesForever(const std::string& dataDir, int reportFd) {
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(options);
    // Numbering goes on from what earlier rounds left on disk. An empty store starts at 1, which
    // leaves 0 free to mean that nothing was committed.
    for (int32_t n = PlayerPrefs::GetInt("Money", 0) + 1;; ++n) {
        const Record r = Record::For(n);
        {
            PlayerPrefs::Batch batch;
            PlayerPrefs::SetString("UserId", r.userId);
            PlayerPrefs::SetString("UserName", r.userName);
            PlayerPrefs::SetInt("ProfilePic", r.profilePic);
            PlayerPrefs::SetInt("Money", r.money);
            PlayerPrefs::SetInt("NormalScore", r.normal);
            PlayerPrefs::SetInt("ColorScore", r.color);
            PlayerPrefs::SetInt("Multiplier", r.multiplier);
        }
        // A write this small to a pipe is not split, so the reader gets whole numbers. Using _exit
        // skips the exit handlers and buffers the child inherited from the test process.
        if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(3);
    }
}

// The record on disk, or nothing when no batch was ever committed.
std::optional<Record> ReadRecord(PrefsBackend& backend) {
    PrefsStatus status;
    auto get = [&](const char* key) {
        auto v = backend.Get(key, status);
        EXPECT_TRUE(status.ok) << status.error;
        return v;
    };
    // Money is part of each batch, so its absence has to mean that no batch was committed, and
    // then none of the other keys may be there either.
    auto money = get("Money");
    if (!money) {
        for (const char* key :
             {"UserId", "UserName", "ProfilePic", "NormalScore", "ColorScore", "Multiplier"})
            EXPECT_FALSE(get(key)) << key << " without Money";
        return std::nullopt;
    }
    // A missing key or a wrong type becomes -1 here and "?" below. Record::For gives neither for
    // these fields, so the damage shows up as a mismatch in the caller's comparison.
    auto asInt = [&](const char* key) {
        auto v = get(key);
        return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
    };
    auto asString = [&](const char* key) {
        auto v = get(key);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "?";
    };
    return Record{asString("UserId"),   asString("UserName"), asInt("ProfilePic"), asInt("Money"),
                  asInt("NormalScore"), asInt("ColorScore"),  asInt("Multiplier")};
}

TEST(PrefsCrash, KilledWriterLeavesTheLastCommittedBatchWhole) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no processes to kill in the browser build";
#endif
    testing::TempDir dir;
    const std::string dataDir = (dir / "data").string();
    // The fixed seed repeats the same delays in each run, though where a kill lands still depends
    // on the machine.
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> killAfterUs(0, 8000);
    int32_t lastSeen = 0;
    int caughtMidCommit = 0;

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // The child inherits both ends of the pipe. The parent has to close its own write end
        // afterwards, or its read loop would never see end of file once the writer is dead.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            WriteBatchesForever(dataDir, fds[1]);
        }
        ::close(fds[1]);
        // A failed assertion below must not leave the writer running.
        struct Reaper {
            pid_t pid;
            // The test for pid > 0 matters: zero marks a child already collected, and kill with
            // pid 0 would signal the whole process group, this test included.
            ~Reaper() {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
            }
        } reaper{child};
        // Most rounds wait for the first commit so the kill lands among writes however loaded
        // the machine is; every tenth kills during start-up, while the file may be new.
        int32_t reported = 0, n = 0;
        if (round % 10 != 0) {
            // Blocks until the first report, so at least one new batch is committed in this round
            // before the delay starts.
            ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            reported = n;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        // Once waited for, the pid may be given to another process, so the reaper must let go of
        // it.
        reaper.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the writer stopped on its own: " << wstatus;

        // Reports the writer got out before it died: the last is the newest batch it saw
        // committed.
        while (::read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        ::close(fds[0]);
        // A writer killed before its first report added no number, so the batch found in the
        // previous rounds is the one that must still be there.
        if (reported == 0) reported = lastSeen;

        auto backend = SqlitePrefsBackend::Open(fs::path(dataDir) / "prefs.db");
        ASSERT_NE(backend->Describe(), "memory") << "the file had to be replaced";
        const auto record = ReadRecord(*backend);
        if (!record) {
            // The fallback above leaves zero only if no round so far has found a batch, so an
            // empty store is accepted only then.
            ASSERT_EQ(reported, 0) << "a committed batch was lost";
            continue;
        }
        const int32_t onDisk = record->money;
        ASSERT_EQ(*record, Record::For(onDisk)) << "keys of two batches mixed";
        // One more than reported is allowed because the kill can land after the commit and before
        // the report. With 41 reported, 41 and 42 pass, while 40 is a lost batch and 43 cannot be
        // explained.
        ASSERT_TRUE(onDisk == reported || onDisk == reported + 1)
            << "on disk " << onDisk << ", last reported committed " << reported;
        if (onDisk == reported + 1) ++caughtMidCommit;
        lastSeen = onDisk;
    }
    // Of the 200 rounds, 180 wait for a commit and so add at least one batch each.
    EXPECT_GE(lastSeen, 180) << "the writer barely ran; the kills proved little";
    RecordProperty("caughtBetweenCommitAndReport", caughtMidCommit);
}

// Kills timed at the store's own writes and syncs: a file system shim in the writer counts
// them and ends the process just before or just after the chosen one.
namespace killshim {

// One count for all files the store opens, so a target picks a moment in the store's whole run and
// not in one file.
std::atomic<long> points{0};
long target = 0;
bool syncsOnly = false;
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;

// SQLite allocates one block per open file. This header sits at its start, where SQLite looks for
// the method table, and the real file system's own file object follows directly behind it.
struct File {
    sqlite3_file base;
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
sqlite3_file* Inner(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner();
}

void Point() {
    // Equality makes the kill happen at one point only, and SIGKILL cannot be caught, so no
    // cleanup runs in the writer.
    if (++points == target) ::raise(SIGKILL);
}

// Each counted call uses two points, one before the real work and one after. An odd target
// therefore dies with the call not yet done and an even one just after it: 47 is before the 24th
// call, 48 after it.
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (!syncsOnly) Point();
    const int rc = Inner(f)->pMethods->xWrite(Inner(f), b, n, o);
    if (!syncsOnly) Point();
    return rc;
}
int Sync(sqlite3_file* f, int flags) {
    Point();
    const int rc = Inner(f)->pMethods->xSync(Inner(f), flags);
    Point();
    return rc;
}
// From here on the calls pass straight through to the inner file and are not counted.
int Close(sqlite3_file* f) {
    return Inner(f)->pMethods->xClose(Inner(f));
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return Inner(f)->pMethods->xRead(Inner(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Inner(f)->pMethods->xTruncate(Inner(f), size);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Inner(f)->pMethods->xFileSize(Inner(f), size);
}
int Lock(sqlite3_file* f, int l) {
    return Inner(f)->pMethods->xLock(Inner(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return Inner(f)->pMethods->xUnlock(Inner(f), l);
}
int CheckReserved(sqlite3_file* f, int* out) {
    return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Inner(f)->pMethods->xFileControl(Inner(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Inner(f)->pMethods->xSectorSize(Inner(f));
}
int Device(sqlite3_file* f) {
    return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f));
}
// Write-ahead logging keeps its index in shared memory, so these calls have to be forwarded too.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Inner(f)->pMethods->xShmMap(Inner(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Inner(f)->pMethods->xShmBarrier(Inner(f));
}
int ShmUnmap(sqlite3_file* f, int del) {
    return Inner(f)->pMethods->xShmUnmap(Inner(f), del);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return Inner(f)->pMethods->xFetch(Inner(f), o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return Inner(f)->pMethods->xUnfetch(Inner(f), o, p);
}

// The order must match SQLite's struct. Version 3 tells SQLite that the shared memory and fetch
// entries at the end are present.
const sqlite3_io_methods methods = {3,           Close,      Read,   Write,  Truncate,
                                    Sync,        FileSize,   Lock,   Unlock, CheckReserved,
                                    FileControl, SectorSize, Device, ShmMap, ShmLock,
                                    ShmBarrier,  ShmUnmap,   Fetch,  Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose whenever the method table is set, even after a failed open. The shim's
    // table is therefore installed only if the real open set its own, whatever rc says.
    file->base.pMethods = nullptr;
    const int rc = real->xOpen(real, name, file->inner(), flags, outFlags);
    if (file->inner()->pMethods) file->base.pMethods = &methods;
    return rc;
}

/// In the writer only: every store it opens from here on goes through the shim.
void Install(long killAt, bool onlySyncs) {
    target = killAt;
    syncsOnly = onlySyncs;
    // The lookup must come before the registration below; afterwards the default would be the shim
    // itself and opening would call itself without end.
    real = sqlite3_vfs_find(nullptr);
    // Copying keeps the real functions for deleting, path names, time and the rest; only opening
    // is replaced.
    vfs = *real;
    vfs.zName = "killshim";
    // Room for the header and the real file object together; anything smaller would let the real
    // open write past the block.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    // Registered as the default, the shim is picked up by the engine without the engine knowing of
    // it.
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace killshim

TEST(PrefsCrash, KillsAtTheStoresWritesAndSyncsLeaveTheLastCommittedBatchWhole) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no processes to kill in the browser build";
#endif
    testing::TempDir dir;
    const std::string dataDir = (dir / "data").string();
    int32_t lastSeen = 0;
    int caughtMidCommit = 0;
    constexpr int kRounds = 240;
    for (int round = 0; round < kRounds; ++round) {
        // Every third round counts syncs only (they come with checkpoints, far apart); the
        // others step through each write and sync, before and after, from the file's creation.
        const bool syncs = round % 3 == 2;
        // Sync rounds use targets 1 to 4, for example 3 in round 2. The others start at 1 and grow
        // by 23 a round, reaching 24 in round 1; the odd stride mixes points before and after a
        // call.
        const long target = syncs ? 1 + round % 4 : 1 + round * 23;
        SCOPED_TRACE("round " + std::to_string(round) + (syncs ? ", sync point " : ", point ") +
                     std::to_string(target));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Installed after the fork, so the parent reopens the store through the ordinary file
            // system. It must come before the engine opens its file.
            killshim::Install(target, syncs);
            WriteBatchesForever(dataDir, fds[1]);
        }
        ::close(fds[1]);
        int32_t reported = 0, n = 0;
        // The writer kills itself; its last report is the newest batch it saw committed.
        while (::read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        ::close(fds[0]);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        // The signal is checked as well, so a crash or the exit code for a failed report does not
        // pass for the planned kill.
        ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL)
            << "the writer did not die at its point: " << wstatus;
        if (reported == 0) reported = lastSeen;

        auto backend = SqlitePrefsBackend::Open(fs::path(dataDir) / "prefs.db");
        ASSERT_NE(backend->Describe(), "memory") << "the file had to be replaced";
        const auto record = ReadRecord(*backend);
        // Round 0 dies before its first write, so at least that round finds no record.
        if (!record) {
            ASSERT_EQ(reported, 0) << "a committed batch was lost";
            continue;
        }
        const int32_t onDisk = record->money;
        ASSERT_EQ(*record, Record::For(onDisk)) << "keys of two batches mixed";
        ASSERT_TRUE(onDisk == reported || onDisk == reported + 1)
            << "on disk " << onDisk << ", last reported committed " << reported;
        if (onDisk == reported + 1) ++caughtMidCommit;
        lastSeen = onDisk;
    }
    EXPECT_GT(lastSeen, 1000) << "the kills stayed near the start; they proved little";
    RecordProperty("kills", kRounds);
    RecordProperty("caughtBetweenCommitAndReport", caughtMidCommit);
    RecordProperty("batchesCommitted", lastSeen);
}

}  // namespace
}  // namespace kolvant
