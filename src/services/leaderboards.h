// The leaderboard web service: boards addressed by public key, one entry per player and
// board (a new upload replaces the player's entry).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/boards.h"
#include "backend/run_records.h"
#include "services/task.h"

namespace kolvant {

struct LeaderboardEntry {
    std::string Username;
    int32_t Score = 0;
    int32_t Rank = 0;  // 1 for the top; 0 when the player has no entry
    std::string Extra;
    bool isMine = false;
    /// The board keeps the record of the run that made this score: it can be watched.
    bool hasRecord = false;

    bool IsMine() const { return isMine; }
    /// The rank with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 112th.
    std::string RankSuffix() const;
};

/// "st", "nd", "rd" or "th" for a rank.
const char* OrdinalSuffix(int64_t rank);

enum class LeaderboardTimePeriod { AllTime, Today, ThisWeek, ThisMonth, ThisYear };

struct LeaderboardSearchQuery {
    int Skip = 0;
    int Take = 0;  // 0: everything
    LeaderboardTimePeriod TimePeriod = LeaderboardTimePeriod::AllTime;
    std::string Username;  // empty: no filter
};

using LeaderboardLimits = backend::BoardLimits;
/// The largest run record a board gives out or takes.
inline constexpr size_t MaxRecordBytes = backend::RunRecords::MaxBytes;

class Leaderboards {
public:
    virtual ~Leaderboards() = default;
    static Leaderboards& DefaultInstance();

    virtual Task<bool> UploadNewEntry(const std::string& publicKey, const std::string& username,
                                      int64_t score, const std::string& extra) = 0;
    /// A best with the record of the run that made it. The hosted boards replay the record
    /// and refuse a score it does not reach (422) or a record of another version (409); the
    /// device's own boards take the score as an ordinary upload.
    virtual Task<bool> UploadVerifiedEntry(const std::string& publicKey,
                                           const std::string& username, int64_t score,
                                           const std::string& extra, std::string record) = 0;
    /// Best first; ranks count the whole board, whatever the filter.
    virtual Task<std::vector<LeaderboardEntry>> GetEntries(const std::string& publicKey,
                                                           const LeaderboardSearchQuery& query) = 0;
    /// The player's own entry, or an entry with Rank 0 when there is none.
    virtual Task<LeaderboardEntry> GetPersonalEntry(const std::string& publicKey) = 0;
    virtual Task<int> GetEntryCount(const std::string& publicKey) = 0;
    /// The record of the run behind `entry` (found by its name and score), as bytes of at most
    /// MaxRecordBytes; fails with 404 when the board keeps none for it.
    virtual Task<std::string> GetEntryRecord(const std::string& publicKey,
                                             const LeaderboardEntry& entry) = 0;
    virtual Task<bool> DeleteEntry(const std::string& publicKey) = 0;

    /// The identity this device uploads under, kept across starts.
    virtual std::string PlayerIdentity() = 0;
};

}  // namespace kolvant
