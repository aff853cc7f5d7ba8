/*
 * Asks for the game scene unless it is already active; DBManager calls this at the end of its
 * start-up delay.
 */
#include "player/game_scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace kolvant {

bool LoadGameSceneOnce() {
    SceneManager& scenes = Engine::Current().scenes();
    if (scenes.activeBuildIndex() == kGameSceneIndex) {
        Log::Info("Game scene already loaded; request ignored");
        return false;
    }
    scenes.LoadScene(kGameSceneIndex);
    return true;
}

}  // namespace kolvant
