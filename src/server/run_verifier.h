// Checks a run's record by playing it headless with the game's own simulation (no window, no
// sound): a score is taken only when the replay reaches it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvant::server {

struct RunVerdict {
    /// 200: the replay reaches the score; 400: not a record, or one holding values no run can
    /// have; 409: another version's record; 413: larger than a record can be; 422: the replay
    /// does not reach the record's ending or the claimed score.
    int status = 0;
    std::string message;
    /// What the replay came to.
    int score = 0;
    uint64_t steps = 0;
};

/// Replays `record` and compares it with `claimedScore`. Runs one replay at a time in a
/// process (the simulation has one engine per process); safe to call from any thread.
RunVerdict VerifyRun(std::string_view record, int64_t claimedScore,
                     const std::string& version = KOLVANT_VERSION);

}  // namespace kolvant::server
