// Loading the game scene from the start-up flows.
#pragma once

namespace kolvant {

inline constexpr int kGameSceneIndex = 1;

/// Asks for the game scene at the end of this frame. Ignored once the game scene is the
/// active one: several start-up flows end here, and reloading mid-run would throw the run away.
/// Returns whether the load was asked for.
bool LoadGameSceneOnce();

}  // namespace kolvant
