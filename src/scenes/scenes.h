// The game's two scenes: the start-up scene (build index 0) brings the player in, the game
// scene (build index 1) holds the run and every screen around it.
#pragma once

#include "run/game_enums.h"

namespace kolvant {

class SceneManager;

inline constexpr int kStartupSceneIndex = 0;

struct SceneOptions {
    /// A bot plays runs from the menu: it starts them, takes the revive offers and starts the
    /// next run after the results.
    bool autoplay = false;
    GameMode autoplayMode = GameMode::Normal;
};

/// Registers both scenes; load kStartupSceneIndex to start the game.
void RegisterScenes(SceneManager& scenes, const SceneOptions& options = {});

/// The scenes' contents, for the registered builders (and tests that build one alone).
void BuildStartupScene();
void BuildGameScene(const SceneOptions& options);

}  // namespace kolvant
