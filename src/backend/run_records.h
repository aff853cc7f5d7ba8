// The records of the runs behind board entries: kept with a best, given to anyone who wants to
// watch that entry. A record answers for its player's entry only while the entry holds the
// record's score, so a later plain upload or a reset never shows another run under it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

class RunRecords {
public:
    /// The largest record kept, in bytes (as the game keeps its own).
    static constexpr size_t MaxBytes = 8u << 20;

    explicit RunRecords(Store& store) : store_(store) {}

    /// Replaces the player's record on `board`.
    Result<Done> Keep(const std::string& board, const std::string& player,
                      const std::string& username, int64_t score, const std::string& bytes);
    /// The record of the best entry named `username` (of `score`, when given) that has its
    /// run's record; nullopt when there is none.
    Result<std::optional<std::string>> Find(const std::string& board, const std::string& username,
                                            std::optional<int64_t> score);
    Result<Done> Forget(const std::string& board, const std::string& player);

    /// SQL true when the entry row `entries` (of leaderboard_entries) has its run's record.
    static std::string HasRecordSql(const std::string& entries);

private:
    Store& store_;
};

}  // namespace kolvant::backend
