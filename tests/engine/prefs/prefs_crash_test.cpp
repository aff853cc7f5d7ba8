// A writer killed at random moments: every reopen must read one whole batch, the last one the
// writer saw committed (or the one it was committing when it died).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

    static Record For(int32_t n) {
        return {"Id_" + std::to_string(n),
                "Player_" + std::to_string(n) + std::string(static_cast<size_t>(n % 3000), 'x'),
                n % 14, n, n * 2, n * 3, n % 50 + 1};
    }
    bool operator==(const Record&) const = default;
};

[[noreturn]] void WriteBatchesForever(const std::string& dataDir, int reportFd) {
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(options);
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
    auto money = get("Money");
    if (!money) {
        for (const char* key : {"UserId", "UserName", "ProfilePic", "NormalScore", "ColorScore",
                                "Multiplier"})
            EXPECT_FALSE(get(key)) << key << " without Money";
        return std::nullopt;
    }
    auto asInt = [&](const char* key) {
        auto v = get(key);
        return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
    };
    auto asString = [&](const char* key) {
        auto v = get(key);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "?";
    };
    return Record{asString("UserId"), asString("UserName"), asInt("ProfilePic"), asInt("Money"),
                  asInt("NormalScore"), asInt("ColorScore"), asInt("Multiplier")};
}

TEST(PrefsCrash, KilledWriterLeavesTheLastCommittedBatchWhole) {
    testing::TempDir dir;
    const std::string dataDir = (dir / "data").string();
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> killAfterUs(0, 8000);
    int32_t lastSeen = 0;
    int caughtMidCommit = 0;

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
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
            ~Reaper() {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
            }
        } reaper{child};
        // Most rounds wait for the first commit so the kill lands among writes however loaded
        // the machine is; every tenth kills during start-up, while the file may be new.
        int32_t reported = 0, n = 0;
        if (round % 10 != 0) {
            ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            reported = n;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        reaper.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the writer stopped on its own: " << wstatus;

        // Reports the writer got out before it died: the last is the newest batch it saw
        // committed.
        while (::read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        ::close(fds[0]);
        if (reported == 0) reported = lastSeen;

        auto backend = SqlitePrefsBackend::Open(fs::path(dataDir) / "prefs.db");
        ASSERT_NE(backend->Describe(), "memory") << "the file had to be replaced";
        const auto record = ReadRecord(*backend);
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
    EXPECT_GE(lastSeen, 180) << "the writer barely ran; the kills proved little";
    RecordProperty("caughtBetweenCommitAndReport", caughtMidCommit);
}

}  // namespace
}  // namespace kolvant
