// The Daily run's board: one per UTC date, keeping each player's best score of that day.
#pragma once

#include <string>

namespace kolvant {

/// Sends `score` to the board of `date` when it beats the player's entry there (a board keeps
/// the last upload, so a lower score must not replace a better one). A failure is logged once.
void SubmitDailyScore(const std::string& date, int score);

}  // namespace kolvant
