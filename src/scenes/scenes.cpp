#include "scenes/scenes.h"

#include "engine/core/scene.h"
#include "player/game_scene.h"

namespace kolvant {

void RegisterScenes(SceneManager& scenes, const SceneOptions& options) {
    scenes.Register(kStartupSceneIndex, "Startup", [](Scene&) { BuildStartupScene(); });
    scenes.Register(kGameSceneIndex, "Game", [options](Scene&) { BuildGameScene(options); });
}

}  // namespace kolvant
