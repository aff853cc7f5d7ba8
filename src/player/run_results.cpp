/*
 * Decides which numbers of a finished run are written, reading the stored bests from the database
 * manager and sending each accepted value through one helper that picks its destination.
 */
#include "player/run_results.h"

#include "player/db_manager.h"
#include "player/game_manager.h"

namespace kolvant {

namespace {
void UpdateStats(int value, UserStatsKey key) {
    GameManager* manager = GameManager::Instance();
    if (manager && manager->userProfile) {
        manager->userProfile->UpdateUserStats(value, key);
    } else if (DBManager* db = DBManager::Instance()) {
        db->SetUserStat(value, key);
    }
}
}  // namespace

void ReportRunResults(GameMode mode, int score, int bestMultiplier) {
    DBManager* db = DBManager::Instance();
    // Without the database there is no best to compare with, so nothing is reported, even when a
    // profile exists.
    if (!db) return;
    const bool color = mode == GameMode::Color;
    if (score > (color ? db->ColorScore : db->NormalScore))
        UpdateStats(score, color ? UserStatsKey::ColorScore : UserStatsKey::NormalScore);
    if (bestMultiplier >= db->Multiplier) UpdateStats(bestMultiplier, UserStatsKey::Multiplier);
}

}  // namespace kolvant
