/*
 * Reads the player's entry on the day's board first and uploads the score from that answer if it
 * is better.
 */
#include "social/daily_board.h"

#include "engine/core/log.h"
#include "player/db_manager.h"
#include "run/daily_run.h"
#include "services/services.h"
#include "social/leaderboard_manager.h"

namespace kolvant {

void SubmitDailyScore(const std::string& date, int score) {
    ServiceHub* hub = ServiceHub::Find();
    DBManager* db = DBManager::Instance();
    if (!hub || !db) return;
    const std::string key = daily::BoardKey(hub->settings().normalBoardKey, date);
    const std::string name = db->userName;
    const std::string extra = std::to_string(db->profilePictureIndex);
    // Serves both requests; a failed read skips the upload, so one call logs at most one warning.
    auto failed = [date](const ServiceError& error) {
        Log::Warning("The Daily score of {0} could not be sent: {1}", date, error.ToString());
    };
    hub->leaderboards().GetPersonalEntry(key).Then(
        [key, name, extra, score, failed](const LeaderboardEntry& mine) {
            // Rank 0 means no entry yet, so even a score of 0 goes up; against an entry of 300,
            // 300 stops here and 301 is sent.
            if (mine.Rank > 0 && mine.Score >= score) return;
            if (Leaderboards* client = LeaderboardClient())
                client->UploadNewEntry(key, name, score, extra).Then([](const bool&) {}, failed);
        },
        failed);
}

}  // namespace kolvant
