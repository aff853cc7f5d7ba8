// Leaderboards addressed by public key: one entry per player and board (a new upload
// replaces the player's entry), ranked by score, earlier uploads first among equal scores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

struct BoardLimits {
    static constexpr size_t MaxUsernameLength = 64;  // characters
    static constexpr size_t MaxExtraLength = 100;    // characters
    static constexpr int MaxTake = 100;
};

enum class TimePeriod { AllTime, Today, ThisWeek, ThisMonth, ThisYear };

struct BoardQuery {
    int skip = 0;
    int take = 0;  // 0: as many as one answer holds
    TimePeriod period = TimePeriod::AllTime;
    std::string username;  // empty: no filter
};

struct BoardEntry {
    std::string username;
    int32_t score = 0;
    int32_t rank = 0;  // 1 for the top; 0 when the player has no entry
    std::string extra;
    bool mine = false;
    bool hasRecord = false;  // the board keeps the record of the run that made this score
};

class Boards {
public:
    explicit Boards(Store& store) : store_(store) {}

    static bool IsValidKey(const std::string& key);
    /// Code points of valid UTF-8 without control characters; nullopt otherwise.
    static std::optional<size_t> TextLength(const std::string& s);

    Result<Done> Upload(const std::string& board, const std::string& player,
                        const std::string& username, int64_t score, const std::string& extra,
                        double now);
    /// Best first; ranks count the whole board, whatever the filter.
    Result<std::vector<BoardEntry>> Entries(const std::string& board, const std::string& player,
                                            const BoardQuery& query, double now);
    /// The player's own entry, or one with rank 0.
    Result<BoardEntry> Personal(const std::string& board, const std::string& player);
    Result<int64_t> Count(const std::string& board);
    Result<Done> Delete(const std::string& board, const std::string& player);

private:
    int32_t RankOf(const std::string& board, int64_t score, int64_t seq);

    Store& store_;
    std::vector<Store::Value> uploadParams_;  // kept: a game uploads at every game over
};

}  // namespace kolvant::backend
