// How a finished run's results reach the player's record.
#pragma once

#include "run/game_enums.h"

namespace kolvant {

/// A score strictly above the stored best of its mode, and a best multiplier at least equal to
/// the stored one, are new bests; each goes through the profile panel (which also submits the
/// boards), or straight to the record when the scene has no panel.
void ReportRunResults(GameMode mode, int score, int bestMultiplier);

}  // namespace kolvant
